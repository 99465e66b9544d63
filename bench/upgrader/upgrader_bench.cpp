// Unpacking a song-sized package, and decoding course-page frames: the two paths here that
// touch every byte they are given.
#include "platform/os/text_encoding.h"
#include "shell/websocket.h"
#include "shell/websocket_messages.h"
#include "platform/os/zip_front.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

// A package of eight 1 MiB files of mixed content, made once with the system's zip tool and
// removed when the program ends.
class Package {
public:
    // The folder name carries the process id, so benchmark processes running at the same time do
    // not share files.
    Package()
        : mFolder(std::filesystem::temp_directory_path() /
                  ("kv_upgrader_bench_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(mFolder / "song");
        std::mt19937 random(1);
        for (int file = 0; file < 8; ++file) {
            std::ofstream out(mFolder / "song" / ("part" + std::to_string(file) + ".bin"), std::ios::binary);
            for (int i = 0; i < (1 << 20); ++i) {
                // In each file, half of every 64 bytes is a cycle of seven letters and the other
                // half is random from a fixed seed. Every run therefore zips the same compressible
                // but not trivial content.
                out.put(static_cast<char>(i % 64 < 32 ? 'a' + i % 7 : static_cast<int>(random() & 0xFF)));
            }
        }
        // Needs a zip command on the path. Any failure aborts the whole program, since no
        // benchmark could run without the archive.
        const std::string command = "cd '" + mFolder.string() + "' && zip -q -r package.zip song";
        if (std::system(command.c_str()) != 0) {
            std::abort();
        }
    }
    ~Package() { std::filesystem::remove_all(mFolder); }
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    std::string archive() const { return (mFolder / "package.zip").string(); }
    std::string output() const { return (mFolder / "out").string(); }

private:
    std::filesystem::path mFolder;
};

void UnpackPackage(benchmark::State& state)
{
    // Made on the first run and removed by its destructor when the program ends.
    static const Package package;
    for (auto _ : state) {
        zipfront::ZipHandle archive = zipfront::zipOpen(os::utf8ToWide(package.archive()));
        if (!archive) {
            state.SkipWithError("the package does not open");
            return;
        }
        zipfront::zipSetBaseFolder(archive.get(), os::utf8ToWide(package.output()));
        zipfront::ZipItem count;
        // Asked for index -1, zipGetItem fills count, whose index field is then used as the number
        // of entries.
        zipfront::zipGetItem(archive.get(), -1, count);
        for (int i = 0; i < count.index; ++i) {
            zipfront::ZipItem item;
            zipfront::zipGetItem(archive.get(), i, item);
            // Each iteration extracts over the files left by the previous one.
            zipfront::zipExtractItem(archive.get(), i, item.name);
        }
        zipfront::zipClose(std::move(archive));
    }
    // The reported bytes are the 8 MiB of unpacked content, not the archive's size.
    state.SetBytesProcessed(state.iterations() * 8 * (1 << 20));
}
BENCHMARK(UnpackPackage)->Unit(benchmark::kMillisecond);

void DecodeFrames(benchmark::State& state)
{
    std::string stream;
    const std::string payload =
        R"({"state":"3","page":"lesson-12","pad":")" + std::string(200, 'p') + R"("})";
    const std::array<std::uint8_t, 4> key{0x37, 0xFA, 0x21, 0x3D};
    for (int i = 0; i < 16; ++i) {
        // Each frame starts with 0x81, a final text frame. The next byte sets the mask bit with
        // length code 126, so the payload length follows as two big-endian bytes.
        stream += static_cast<char>(0x81);
        stream += static_cast<char>(0x80 | 126);
        stream += static_cast<char>(payload.size() >> 8);
        stream += static_cast<char>(payload.size() & 0xFF);
        stream.append(reinterpret_cast<const char*>(key.data()), key.size());
        for (size_t j = 0; j < payload.size(); ++j) {
            // The payload is masked by XOR with the four key bytes in turn, as a client frame must
            // be.
            stream += static_cast<char>(payload[j] ^ static_cast<char>(key[j % 4]));
        }
    }
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size());
    Websocket_Request request;
    for (auto _ : state) {
        // A new reader each iteration, so no buffered bytes carry over and all 16 frames are
        // decoded every time.
        WebsocketMessageReader reader;
        reader.append(bytes);
        // Reading stops at the first step that is not a Message, which comes after the last frame
        // is used up.
        while (reader.next(request).kind == WebsocketStep::Kind::Message) {
            benchmark::DoNotOptimize(request.getText());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(DecodeFrames);

void AcceptValue(benchmark::State& state)
{
    for (auto _ : state) {
        // Measures the accept value computed from one fixed client key.
        benchmark::DoNotOptimize(websocketAcceptValue("dGhlIHNhbXBsZSBub25jZQ=="));
    }
}
BENCHMARK(AcceptValue);

}  // namespace
