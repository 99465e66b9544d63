// Archives come from servers (song packages, update packages): whatever the bytes, unpacking
// must neither crash nor write outside its folder nor past the size it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/os/zip_front.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace fs = std::filesystem;
    struct Scratch {
        const fs::path folder = fs::temp_directory_path() / ("kv_zip_fuzz_" + std::to_string(::getpid()));
        ~Scratch() { fs::remove_all(folder); }
    };
    static const Scratch scratch;
    const fs::path& folder = scratch.folder;
    constexpr std::uint64_t kLimit = 1 << 20;
    fs::create_directories(folder / "out");
    const fs::path zip = folder / "input.zip";
    std::ofstream(zip, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const zipfront::UnpackReport report = zipfront::zipUnpackAll(
        zip.string(), (folder / "out").string(), [](int, int) {}, kLimit);
    std::uintmax_t written = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder / "out")) {
        if (entry.is_symlink()) {
            std::abort();  // links are never unpacked
        }
        if (entry.is_regular_file()) {
            written += entry.file_size();
        }
    }
    if (written > kLimit ||
        (report.outcome != zipfront::UnpackOutcome::Unpacked &&
         report.outcome != zipfront::UnpackOutcome::EntryFailed && written != 0)) {
        std::abort();  // past the limit, or written although refused before writing
    }
    if (fs::exists(folder / "escape")) {
        std::abort();
    }
    fs::remove_all(folder / "out");
    return 0;
}
