// Throughput of the helpers on the update chain's and the sign-in pages' hot paths: MD5 over
// package-sized data, and the child-list parse of a large account.
#include <benchmark/benchmark.h>

#include <string>

#include "shell/child_list.h"
#include "shell/md5.h"

static void Md5OfBytes(benchmark::State& state)
{
    const std::string bytes(static_cast<std::size_t>(state.range(0)), 'k');
    for (auto _ : state) {
        benchmark::DoNotOptimize(md5Hex(bytes));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(Md5OfBytes)->Arg(64)->Arg(1 << 20);

static void ParseChildListOfFortyChildren(benchmark::State& state)
{
    std::string answer = R"({"code":0,"returnData":{"data":[)";
    for (int index = 0; index < 40; ++index) {
        answer += std::string(index > 0 ? "," : "") + R"({"_id":"c)" + std::to_string(index) +
            R"(","realName":"\u5c0f\u660e","grade":2,"book":1,"lesson":4,"rhythm":0.5,)"
            R"("progress":{"KVPK-BT-JR":{"book":1,"lesson":1,"grade":1,"courseIndex":3}},)"
            R"("rankingList":{"win":3,"odds":0.5,"ranking":12}})";
    }
    answer += "]}}";
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseChildList(answer));
    }
}
BENCHMARK(ParseChildListOfFortyChildren);
