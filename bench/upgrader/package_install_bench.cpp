// The install's two byte-heavy steps on a 100 MB package: decrypting the ".kv" file (with its
// MAC check) and unpacking the archive into a folder.
#include "platform/os/text_encoding.h"
#include "standin/update_package.h"
#include "upgrader/package_cipher.h"
#include "platform/os/zip_front.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

constexpr std::int64_t kPackageBytes = 100LL << 20;
constexpr const char* kPassphrase = "0123456789abcdef0123456789abcdef";

// Ten 10 MiB files, half text-like and half random, zipped and encrypted once.
class BigPackage {
public:
    BigPackage()
        : mFolder(std::filesystem::temp_directory_path() / ("kv_install_bench_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(mFolder / "source" / "res");
        std::mt19937 random(7);
        std::string block(kPackageBytes / 10, '\0');
        for (int file = 0; file < 10; ++file) {
            for (std::size_t i = 0; i < block.size(); ++i) {
                block[i] = static_cast<char>(i % 64 < 32 ? 'a' + i % 13 : static_cast<int>(random() & 0xFF));
            }
            std::ofstream(mFolder / "source" / "res" / ("part" + std::to_string(file) + ".bin"),
                          std::ios::binary)
                .write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        const std::string zip = (mFolder / "package.zip").string();
        if (!zipFolder((mFolder / "source").string(), zip) ||
            !encryptPackageFile(zip, package(), kPassphrase)) {
            std::abort();
        }
        std::filesystem::remove(zip);
    }
    ~BigPackage() { std::filesystem::remove_all(mFolder); }
    BigPackage(const BigPackage&) = delete;
    BigPackage& operator=(const BigPackage&) = delete;

    std::string package() const { return (mFolder / "1.0.2.kv").string(); }
    std::string zip() const { return (mFolder / "1.0.2.zip").string(); }
    std::string output() const { return (mFolder / "install").string(); }

private:
    std::filesystem::path mFolder;
};

void DecryptAndUnpack100MBPackage(benchmark::State& state)
{
    static const BigPackage big;
    for (auto _ : state) {
        if (!decryptPackageFile(big.package(), big.zip(), kPassphrase)) {
            state.SkipWithError("decryption failed");
            return;
        }
        auto archive = zipfront::zipOpen(os::utf8ToWide(big.zip()));
        zipfront::zipSetBaseFolder(archive.get(), os::utf8ToWide(big.output()));
        zipfront::ZipItem count;
        zipfront::zipGetItem(archive.get(), -1, count);
        for (int i = 0; i < count.index; ++i) {
            zipfront::ZipItem item;
            zipfront::zipGetItem(archive.get(), i, item);
            zipfront::zipExtractItem(archive.get(), i, item.name);
        }
        zipfront::zipClose(std::move(archive));
        std::filesystem::remove(big.zip());
    }
    state.SetBytesProcessed(state.iterations() * kPackageBytes);
}
BENCHMARK(DecryptAndUnpack100MBPackage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
