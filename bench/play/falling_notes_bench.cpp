// The falling-notes game frame by frame on the manual clock: the frame without drawing on songs
// of 3,000 and 20,000 notes (p99 per frame), the frame drawn at 1920x1080 with about 300 notes
// on screen (frames a second), and how soon a key from a virtual keyboard is judged.
#include "bench/play/bench_songs.h"
#include "play/game_layer.h"

#include "platform/midiport/virtual_device.h"
#include "platform/stage/director.h"
#include "platform/stage/gl_view.h"
#include "platform/stage/renderer.h"
#include "platform/stage/scene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

const std::string kScratch = (std::filesystem::temp_directory_path() / "kv_play_bench").string();
constexpr float kFrame = 1.0f / 60;

[[maybe_unused]] const bool kOnlyVirtualMidi = [] { return setenv("KV_MIDI_BACKENDS", "virtual", 1) == 0; }();

const SongRecord& songOfNotes(std::size_t notes)
{
    static std::map<std::size_t, SongRecord> songs;
    auto& song = songs[notes];
    if (song.midiPath.empty()) {
        const std::string march = benchsongs::readText(std::string(KV_DEMO_SCORES) + "/march.score");
        song = benchsongs::writeSong(kScratch, "notes" + std::to_string(notes),
                                     benchsongs::repeatedScore(march, notes));
    }
    return song;
}

// A director with a 1920x1080 headless window and the game playing in its scene.
class RunningGame {
public:
    explicit RunningGame(const SongRecord& song)
    {
        director_->reset();
        director_->setOpenGLView(
            stage::GLView::createWithRect("bench", stage::Rect(0, 0, 1920, 1080), 1, "headless"));
        benchsongs::useBuildResources();
        game_ = GameLayer::create(song);
        if (!game_)
            return;
        scene_ = stage::Scene::create();
        scene_->addChild(game_);
        director_->runWithScene(scene_);
        director_->tick(0);
        game_->togglePlay();
        director_->tick(kFrame);
    }
    ~RunningGame() { director_->reset(); }

    GameLayer* game() const { return game_; }
    stage::Scene* scene() const { return scene_; }
    stage::Director* director() const { return director_; }

private:
    stage::Director* director_ = stage::Director::getInstance();
    GameLayer* game_ = nullptr;
    stage::Scene* scene_ = nullptr;
};

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<std::size_t>(fraction * static_cast<double>(values.size())))];
}

void FrameWithoutDrawing(benchmark::State& state)
{
    const RunningGame running(songOfNotes(static_cast<std::size_t>(state.range(0))));
    if (!running.game()) {
        state.SkipWithError("the song did not load");
        return;
    }
    // Ten seconds of play first: the texts' fonts and the stage's caches are warm, as they are
    // after the first seconds of a game.
    for (int frame = 0; frame < 600; ++frame)
        running.director()->tick(kFrame);
    std::vector<double> frames;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        running.director()->tick(kFrame);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
        state.SetIterationTime(took.count());
        frames.push_back(took.count() * 1e3);
    }
    state.counters["p99_ms"] = percentile(frames, 0.99);
    state.counters["notes"] = static_cast<double>(running.game()->waitingNotes().size());
    state.counters["song_s"] = static_cast<double>(running.game()->now()) / 1e6;
}
BENCHMARK(FrameWithoutDrawing)
    ->Arg(3000)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2000);

void FrameDrawnWithThreeHundredNotesOnScreen(benchmark::State& state)
{
    static const SongRecord dense = benchsongs::writeSong(kScratch, "dense", benchsongs::denseScore(35, 12));
    const RunningGame running(dense);
    if (!running.game()) {
        state.SkipWithError("the song did not load");
        return;
    }
    for (int frame = 0; frame < 120; ++frame)  // two seconds in: the screen is full
        running.director()->tick(kFrame);
    std::size_t visible = 0;
    for (auto _ : state) {
        running.director()->tick(kFrame);
        running.director()->getRenderer().renderScene(running.scene(), running.director()->getWinSize());
        state.PauseTiming();
        visible = static_cast<std::size_t>(std::count_if(
            running.game()->waitingNotes().begin(), running.game()->waitingNotes().end(),
            [](const auto& note) {
                return note->isVisible() && note->getPositionY() >= 230 && note->getPositionY() <= 830;
            }));
        state.ResumeTiming();
    }
    state.counters["visible_notes"] = static_cast<double>(visible);
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(FrameDrawnWithThreeHundredNotesOnScreen)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(120);

// A key pressed on the virtual keyboard the moment a note starts: the frames until it is
// judged and how far the judged time lies from the note's start.
void KeyToJudgement(benchmark::State& state)
{
    midiport::VirtualInput keyboard("Bench Keyboard");
    const RunningGame running(songOfNotes(3000));
    if (!running.game()) {
        state.SkipWithError("the song did not load");
        return;
    }
    GameLayer* game = running.game();
    std::vector<double> frames;
    std::vector<double> offsets;
    for (auto _ : state) {
        state.PauseTiming();
        // The next waiting note of the player, and the frames up to its start.
        const auto next =
            std::find_if(game->waitingNotes().begin(), game->waitingNotes().end(), [&](const auto& note) {
                return note->state() == PianoNote::State::Waiting &&
                    note->getStartTick() > game->now() + 200000;
            });
        if (next == game->waitingNotes().end())
            break;
        const std::int64_t start = (*next)->getStartTick();
        const auto pitch = static_cast<std::uint8_t>((*next)->getPitch());
        while (game->now() < start)
            running.director()->tick(kFrame);
        const int judgedBefore = game->result().perfectCount + game->result().goodCount;
        state.ResumeTiming();
        keyboard.inject({0x90, pitch, 90}, 0);
        keyboard.flush();
        int waited = 0;
        while (game->result().perfectCount + game->result().goodCount == judgedBefore && waited < 10) {
            running.director()->tick(kFrame);
            ++waited;
        }
        state.PauseTiming();
        frames.push_back(waited);
        offsets.push_back(static_cast<double>(game->now() - start) / 1000);
        keyboard.inject({0x80, pitch, 0}, 0);
        keyboard.flush();
        state.ResumeTiming();
    }
    state.counters["frames_to_judge_max"] =
        frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
    state.counters["offset_ms_max"] = offsets.empty() ? 0 : *std::max_element(offsets.begin(), offsets.end());
    state.counters["frame_ms"] = 1000.0 / 60;
}
BENCHMARK(KeyToJudgement)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
