// Replays fuzz inputs without libFuzzer: every file named on the command line, or every file of
// a named folder, is passed once to LLVMFuzzerTestOneInput. Lets the compilers without libFuzzer
// keep the seed corpus and the past findings as a regression test.
//
//   <target> CORPUS... [--findings FOLDER]
//
// A corpus path that does not exist is an error (a mistyped path would otherwise replay
// nothing); the findings folder may be missing while a target has no findings yet.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void replayFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::size_t replayPath(const std::filesystem::path& path)
{
    if (!std::filesystem::is_directory(path)) {
        replayFile(path);
        return 1;
    }
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
        if (entry.is_regular_file()) {
            replayFile(entry.path());
            ++count;
        }
    }
    return count;
}

}  // namespace

int main(int argc, char** argv)
{
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        const bool findings = std::string_view(argv[i]) == "--findings" && i + 1 < argc;
        const std::filesystem::path path(argv[findings ? ++i : i]);
        if (!std::filesystem::exists(path)) {
            if (findings) {
                continue;
            }
            std::fprintf(stderr, "no such corpus: %s\n", path.c_str());
            return 1;
        }
        count += replayPath(path);
    }
    // The empty input is always worth one run.
    LLVMFuzzerTestOneInput(nullptr, 0);
    std::printf("replayed %zu inputs\n", count);
    return 0;
}
