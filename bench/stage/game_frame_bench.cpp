// The falling-notes game's frame at 1920x1080, side by side: drawn headless on 1 to 8 threads,
// shown through the SDL2 window (needs a display: run under xvfb-run), and an unchanged window
// left alone, measured in share of one core.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/stage/director.h"
#include "platform/stage/internal/text_layout.h"
#include "platform/stage/label.h"
#include "platform/stage/particle_system.h"
#include "platform/stage/renderer.h"
#include "platform/stage/scene.h"
#include "platform/stage/scheduler.h"
#include "platform/stage/sprite.h"

namespace {

using namespace stage;

// A picture of width x height: colour inside, a darker rim, corners cut round when rounded.
RefPtr<Texture2D> makePicture(int width, int height, Color3B colour, bool rounded)
{
    // Pixels go in row by row, four bytes each (red, green, blue, alpha), so the buffer ends at
    // width * height * 4 bytes, matching RGBA8888 below.
    std::vector<std::uint8_t> bytes;
    // The corner radius is a third of the shorter side: 40 / 3 ≈ 13.3 for a 40x160 note. Zero
    // switches corner shaping off.
    const float radius = rounded ? float(std::min(width, height)) / 3 : 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Positive only within radius of the left or right edge, and zero elsewhere: with
            // radius 13.3, x = 0 gives 13.3 and the middle columns give 0.
            const float dx = std::max({radius - float(x), float(x) - float(width - 1) + radius, 0.0f});
            const float dy = std::max({radius - float(y), float(y) - float(height - 1) + radius, 0.0f});
            // The distance outside the corner circle. Without rounding it is fixed at -1, which
            // the clamp below turns into full opacity.
            const float outside = radius > 0 ? std::hypot(dx, dy) - radius : -1;
            // This gives a one-pixel soft edge. A pixel on the circle (outside 0) gets 0.5 * 255 =
            // 127, one half a pixel beyond gets 0, and anything at -0.5 or less is opaque.
            const auto alpha = std::uint8_t(std::clamp(0.5f - outside, 0.0f, 1.0f) * 255);
            // The two outermost pixels on each side are darkened to 0.6. Inside, brightness falls
            // from 1.0 at the top toward 0.8 at the bottom.
            const bool rim = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
            const float shade = rim ? 0.6f : 1.0f - 0.2f * float(y) / float(height);
            bytes.insert(bytes.end(),
                         {std::uint8_t(float(colour.r) * shade), std::uint8_t(float(colour.g) * shade),
                          std::uint8_t(float(colour.b) * shade), alpha});
        }
    }
    RefPtr<Texture2D> texture = makeRef<Texture2D>();
    // The content size equals the pixel size, so sprites show the picture one texel per unit.
    texture->initWithData(bytes.data(), bytes.size(), Texture2D::PixelFormat::RGBA8888, width, height,
                          Size(float(width), float(height)));
    return texture;
}

// The game screen: background, 49 keys, 300 notes, 200 labels, 3 particle systems of 200.
class GameFrame {
public:
    // The four textures stay alive in RefPtr members for as long as the GameFrame lives; the
    // sprites only receive their raw pointers.
    GameFrame()
        : scene_(Scene::create())
        , background_(makePicture(1920, 1080, Color3B{40, 60, 110}, false))
        , whiteKey_(makePicture(66, 230, Color3B{250, 250, 250}, false))
        , blackKey_(makePicture(40, 143, Color3B{30, 30, 30}, false))
        , note_(makePicture(40, 160, Color3B{255, 120, 180}, true))
    {
        Sprite* background = Sprite::createWithTexture(background_.get());
        background->setPosition(960, 540);
        scene_->addChild(background);
        int white = 0;
        for (int key = 0; key < 49; ++key) {
            // Within each 12-key octave, positions 1, 3, 6, 8 and 10 are black. Over 49 keys that
            // makes 20 black and 29 white, and 29 * 66 = 1914 fits the 1920 width.
            const bool black =
                (key % 12 == 1 || key % 12 == 3 || key % 12 == 6 || key % 12 == 8 || key % 12 == 10);
            Sprite* sprite = Sprite::createWithTexture(black ? blackKey_.get() : whiteKey_.get());
            if (black) {
                // A black key is placed on the boundary after the white keys counted so far,
                // higher up, and at z 2 so it covers the whites at z 1. A white key is centred in
                // its 66-wide slot at half its 230 height.
                sprite->setPosition(float(white) * 66.0f, 230 - 72);
                scene_->addChild(sprite, 2);
            } else {
                sprite->setPosition(float(white) * 66.0f + 33, 115);
                scene_->addChild(sprite, 1);
                ++white;
            }
        }
        // All 300 notes share one texture. Their positions are set only by step.
        for (int index = 0; index < 300; ++index) {
            Sprite* sprite = Sprite::createWithTexture(note_.get());
            scene_->addChild(sprite, 3);
            notes_.push_back(sprite);
        }
        for (int index = 0; index < 200; ++index) {
            // The labels show "1" to "5". Their positions are scattered as x = 40 + index * 97 %
            // 1840, which runs from 40 to 1879, and y = 300 + index * 53 % 700, which runs from
            // 300 to 999.
            Label* label = Label::createWithTTF(std::to_string(index % 5 + 1), kFallbackFontPath, 28);
            label->setPosition(float(40 + index * 97 % 1840), float(300 + index * 53 % 700));
            scene_->addChild(label, 4);
        }
        for (int index = 0; index < 3; ++index) {
            ParticleSystemQuad* system = ParticleSystemQuad::create();
            ParticleSystemQuad::Look look;
            look.life = {1, 0.2f};
            look.speed = {160, 40};
            look.angle = {90, 40};
            look.startSize = {24, 6};
            look.endSize = {6, 2};
            look.startColor = {1, 0.8f, 0.3f, 1};
            look.endColor = {1, 0.2f, 0, 0};
            system->setLook(look);
            system->setTotalParticles(200);
            // 200 / 0.8 is 250 emissions a second, against the 200 particles allowed by
            // setTotalParticles.
            system->setEmissionRate(200 / 0.8f);
            system->setBlendAdditive(true);
            system->setPosition(480.0f + 480.0f * float(index), 240);
            scene_->addChild(system, 5);
            particles_.push_back(system);
        }
        // Two seconds of play (120 steps at 1/60 s) fill the particle systems and place the notes
        // before any frame is measured.
        for (int frame = 0; frame < 120; ++frame)
            step();
    }

    Scene* getScene() const { return scene_.get(); }
    // Sums the live particles of the three systems, reported as a counter after the run.
    std::size_t getParticleCount() const
    {
        std::size_t count = 0;
        for (const ParticleSystemQuad* system : particles_)
            count += system->getParticleCount();
        return count;
    }

    // One frame of play: the notes fall, the particles live on.
    void step()
    {
        // Time advances a fixed 1/60 s a step whatever the wall clock does, so every run sees the
        // same sequence of frames.
        time_ += 1.0f / 60;
        for (std::size_t index = 0; index < notes_.size(); ++index) {
            // There are 48 lanes 40 apart, centred from x 20 to 1900.
            const float lane = float(index % 48) * 40 + 20;
            // Notes fall at 300 per second and wrap every 1300, offset by index * 37. For example,
            // note 0 at time 1 s has fall 300 and sits at y 900. The 1200 - fall position spans
            // 1200 down to -100, so notes enter and leave beyond the 1080-high frame.
            const float fall = std::fmod(float(index) * 37 + time_ * 300, 1300.0f);
            notes_[index]->setPosition(lane, 1200 - fall);
        }
        for (ParticleSystemQuad* system : particles_)
            system->update(1.0f / 60);
    }

private:
    RefPtr<Scene> scene_;
    RefPtr<Texture2D> background_, whiteKey_, blackKey_, note_;
    std::vector<Sprite*> notes_;
    std::vector<ParticleSystemQuad*> particles_;
    float time_ = 0;
};

// Reports user plus system CPU of the whole process, across all its threads, in seconds.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Resets the Director singleton, then installs a view of the given backend only if one could be
// created. Callers detect failure through getOpenGLView.
void useView(const char* backend, const Size& size)
{
    Director* director = Director::getInstance();
    director->reset();
    if (GLView* view = GLView::createWithRect("bench", Rect(Vec2::ZERO, size), 1.0f, backend))
        director->setOpenGLView(view);
}

void BM_GameFrameDrawing(benchmark::State& state)
{
    useView("headless", Size(1920, 1080));
    Director* director = Director::getInstance();
    Renderer& renderer = director->getRenderer();
    // The thread count comes from the benchmark argument, 1 to 8, and is set back at the end so
    // later benchmarks start from the same renderer state.
    renderer.setThreadCount(int(state.range(0)));
    GameFrame game;
    // The first frame renders the labels' text once.
    renderer.renderScene(game.getScene(), Size(1920, 1080));
    // The work of all threads a frame: on a machine shared with other builds the wall time
    // waits for cores, this does not.
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        // Only the rendering is timed; the game step runs with the timer paused.
        state.PauseTiming();
        game.step();
        state.ResumeTiming();
        // Reading the pixels keeps the render from being discarded as unused.
        benchmark::DoNotOptimize(renderer.renderScene(game.getScene(), Size(1920, 1080)).getPixels());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // This is CPU time per frame across all threads. Four threads each busy 5 ms give 20 ms even
    // when the frame took 5 ms of wall time. It also includes the game steps that the paused timer
    // leaves out.
    state.counters["all_threads_ms"] = 1000 * (processCpuSeconds() - cpuBefore) / double(state.iterations());
    state.counters["particles"] = double(game.getParticleCount());
    renderer.setThreadCount(0);
    director->reset();
}
BENCHMARK(BM_GameFrameDrawing)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->MinTime(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_GameFrameThroughTheWindow(benchmark::State& state)
{
    useView("sdl2", Size(1920, 1080));
    Director* director = Director::getInstance();
    // When the sdl2 view could not be created there is no view, and the run is skipped.
    if (!director->getOpenGLView()) {
        state.SkipWithError("no window: run under xvfb-run");
        return;
    }
    GameFrame game;
    director->runWithScene(game.getScene());
    // Measured once the window shows the game: the first frames map the window and render
    // the labels' text.
    for (int frame = 0; frame < 10; ++frame) {
        game.step();
        director->tick(1.0f / 60);
    }
    // Each iteration is one step plus one full Director tick, timed on the wall clock.
    for (auto _ : state) {
        game.step();
        director->tick(1.0f / 60);  // input, frame, drawing, upload and present
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    director->reset();
}
BENCHMARK(BM_GameFrameThroughTheWindow)->MinTime(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A launcher-sized window whose scene does not change, run by the main loop on the wall clock.
void BM_UnchangedWindow(benchmark::State& state)
{
    useView("sdl2", Size(700, 529));
    Director* director = Director::getInstance();
    if (!director->getOpenGLView()) {
        state.SkipWithError("no window: run under xvfb-run");
        return;
    }
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Texture2D> board = makePicture(700, 529, Color3B{70, 90, 140}, false);
    Sprite* background = Sprite::createWithTexture(board.get());
    // The background is centred at half the 700x529 window.
    background->setPosition(350, 264.5f);
    scene->addChild(background);
    for (int index = 0; index < 6; ++index) {
        Label* label = Label::createWithTTF("Checking for updates", kFallbackFontPath, 24);
        label->setPosition(350, 100 + 60.0f * float(index));
        scene->addChild(label);
    }
    director->runWithScene(scene.get());
    double busy = 0;
    double wall = 0;
    std::uint64_t frames = 0;
    // Runs once (Iterations(1)). mainLoop blocks until the posted director->end() runs, and only
    // then is the clock thread joined.
    for (auto _ : state) {
        // Measured from one second in, once the window is up and shown; the
        // measurement itself must not keep a timer in the scene, so a thread posts its steps.
        double cpuStart = 0;
        std::uint64_t framesStart = 0;
        auto wallStart = std::chrono::steady_clock::now();
        // The helper thread only sleeps and posts work. Both posted lambdas run on the main thread
        // inside mainLoop, so the captured counters are touched only there.
        std::thread clock([&] {
            Scheduler* scheduler = director->getScheduler();
            std::this_thread::sleep_for(std::chrono::seconds(1));
            // Marks the start one second in; the second post, three seconds later, closes the
            // window of measurement and ends the loop.
            scheduler->performFunctionInMainThread([&] {
                framesStart = director->getTotalFrames();
                cpuStart = processCpuSeconds();
                wallStart = std::chrono::steady_clock::now();
            });
            std::this_thread::sleep_for(std::chrono::seconds(3));
            scheduler->performFunctionInMainThread([&] {
                busy += processCpuSeconds() - cpuStart;
                frames += director->getTotalFrames() - framesStart;
                wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
                director->end();
            });
        });
        director->mainLoop();
        clock.join();
    }
    // CPU seconds over wall seconds: 0.06 s of CPU across a 3 s window gives 2.
    state.counters["core_percent"] = 100 * busy / wall;
    state.counters["frames_a_second"] = double(frames) / wall;
    director->reset();
}
BENCHMARK(BM_UnchangedWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
