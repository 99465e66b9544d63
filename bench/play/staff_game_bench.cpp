// One frame of the staff game without drawing, on the largest demo song and on a song whose
// staff file is about 1 MB: p99 per frame.
#include "bench/play/bench_songs.h"
#include "play/staff_layer.h"

#include "platform/stage/director.h"
#include "platform/stage/gl_view.h"
#include "platform/stage/scene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

// This is the same scratch folder the falling-notes benchmark writes to; songs there are told
// apart by name.
const std::string kScratch = (std::filesystem::temp_directory_path() / "kv_play_bench").string();
constexpr float kFrame = 1.0f / 60;

// Runs during static initialization, before any benchmark opens a device. The last argument, 1,
// replaces any value already set.
[[maybe_unused]] const bool kOnlyVirtualMidi = [] { return setenv("KV_MIDI_BACKENDS", "virtual", 1) == 0; }();

// The demo song whose staff file is the largest.
SongRecord largestDemoSong()
{
    std::string largest;
    std::size_t largestSize = 0;
    for (const char* name : {"morning", "lullaby", "march"}) {
        const std::string text = benchsongs::readText(std::string(KV_DEMO_SCORES) + "/" + name + ".score");
        const std::size_t size = staffFileOfScore(parseScore(text)).size();
        // Strict comparison keeps the first of equally large songs.
        if (size > largestSize) {
            largestSize = size;
            largest = text;
        }
    }
    return benchsongs::writeSong(kScratch, "largest", largest);
}

SongRecord megabyteSong()
{
    const std::string march = benchsongs::readText(std::string(KV_DEMO_SCORES) + "/march.score");
    std::string text = march;
    // The march is grown 1,000 notes at a time and reparsed from scratch each round. If 12,000
    // notes are needed, the loop takes 12 rounds, and text keeps the first version that is large
    // enough.
    std::size_t notes = 1000;
    while (staffFileOfScore(parseScore(text = benchsongs::repeatedScore(march, notes))).size() < 1'000'000)
        notes += 1000;
    return benchsongs::writeSong(kScratch, "megabyte", text);
}

void StaffFrameWithoutDrawing(benchmark::State& state)
{
    // Both songs are written once, on the first run. Arg 0 selects the largest demo song, and Arg
    // 1 selects the megabyte song.
    static const SongRecord songs[] = {largestDemoSong(), megabyteSong()};
    const SongRecord& song = songs[state.range(0)];
    stage::Director* director = stage::Director::getInstance();
    director->reset();
    director->setOpenGLView(
        stage::GLView::createWithRect("bench", stage::Rect(0, 0, 1920, 1080), 1, "headless"));
    benchsongs::useBuildResources();
    StaffLayer* game = StaffLayer::create(song);
    if (!game) {
        state.SkipWithError("the song did not load");
        return;
    }
    stage::Scene* scene = stage::Scene::create();
    scene->addChild(game);
    director->runWithScene(scene);
    director->tick(0);
    // No warm-up frames run before measuring, so the first frames after play starts are included.
    game->togglePlay();
    std::vector<double> frames;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        director->tick(kFrame);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
        // With UseManualTime, only the tick is reported; pushing to the vector is left out.
        state.SetIterationTime(took.count());
        frames.push_back(took.count() * 1e3);
    }
    std::sort(frames.begin(), frames.end());
    state.counters["p99_ms"] =
        frames.empty() ? 0 : frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
    state.counters["notes"] = static_cast<double>(game->staffNotes().size());
    state.counters["phrases"] = static_cast<double>(game->staffScore().phrases().size());
    // Where the measured frames ended in the song: frames past its end would measure nothing.
    state.counters["song_s"] = static_cast<double>(game->now()) / 1e6;
    state.counters["bar"] = game->currentBar();
    // Reset so that the next argument starts with a fresh director.
    director->reset();
}
// 900 frames at 1/60 s cover 15 seconds of song.
BENCHMARK(StaffFrameWithoutDrawing)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(900);

}  // namespace
