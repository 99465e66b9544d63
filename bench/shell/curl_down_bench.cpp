// A song package's download over loopback from scratch: the length query, one transfer
// through the status check and the file writes, with the progress log silenced.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/os/log.h"
#include "shell/curl_down.h"
#include "tests/support/package_server/package_server.h"
#include "tests/support/temp_folder/temp_folder.h"

static void CurlDownPackageOverLoopback(benchmark::State& state)
{
    const os::LogSink previous = os::setLogSink([](std::string_view) {});
    PackageServer server;
    server.setPackage(std::string(static_cast<std::size_t>(state.range(0)), 'p'));
    const TempFolder folder;
    const std::string path = folder.path() + "song.zip";
    for (auto _ : state) {
        std::remove(path.c_str());
        CurlDown down;
        if (!down.download(path, server.downloadUrl(), R"({"tokenId":"t","path":"p"})")) {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    os::setLogSink(previous);
}
BENCHMARK(CurlDownPackageOverLoopback)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
