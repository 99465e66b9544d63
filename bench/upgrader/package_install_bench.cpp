// The install of a 100 MB package: decrypting the ".kv" file (with its MAC check), unpacking
// the archive beside the install and swapping it in.
#include "standin/update_package.h"
#include "upgrader/package_cipher.h"
#include "upgrader/install_swap.h"
#include "upgrader/package_signature.h"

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

// The install as the engine runs it, without the launcher's per-entry pause: decrypt with the
// MAC check, check and unpack into the staging folder, rename into place (over the files of
// the previous iteration, which go aside) and commit.
void Install100MBPackage(benchmark::State& state)
{
    static const BigPackage big;
    const std::string installFolder = big.output() + "/";
    std::filesystem::create_directories(installFolder);
    for (auto _ : state) {
        if (!decryptPackageFile(big.package(), big.zip(), kPassphrase)) {
            state.SkipWithError("decryption failed");
            return;
        }
        InstallSwap swap(installFolder, installFolder, "1.0.2", installFolder + "version.json");
        const bool installed = swap.stage(big.zip(), [](double) {}) == InstallSwap::StageResult::Staged &&
            swap.swap({}) == InstallSwap::SwapResult::Swapped && swap.commit([] { return true; });
        std::filesystem::remove(big.zip());
        if (!installed) {
            state.SkipWithError("install failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kPackageBytes);
}
BENCHMARK(Install100MBPackage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The publisher check that an install with a key set adds: SHA-256 of the package and one
// Ed25519 verification.
void VerifySignatureOf100MBPackage(benchmark::State& state)
{
    static const BigPackage big;
    static const SigningKeys keys = makeSigningKeys();
    const std::string signedPackage = big.output() + ".signed.kv";
    std::filesystem::copy_file(big.package(), signedPackage,
                               std::filesystem::copy_options::overwrite_existing);
    if (!signPackageFile(signedPackage, "KV_Keyplay", "1.0.2", keys.privateKeyHex)) {
        state.SkipWithError("signing failed");
        return;
    }
    for (auto _ : state) {
        if (checkPackageSignature(signedPackage, "KV_Keyplay", "1.0.2", keys.publicKeyHex) !=
            SignatureCheck::Valid) {
            state.SkipWithError("the signature does not verify");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kPackageBytes);
}
BENCHMARK(VerifySignatureOf100MBPackage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
