/*
 * Drives the director frame by frame through the StageTest fixture. The tests cover when a queued
 * scene takes over, the fixed order of steps in one frame, frame services that remove themselves,
 * ending from inside a frame, and the paced main loop. They also cover design-resolution policies,
 * the Application run loop, recovery after a timer throws, idle waiting on a backend with a real
 * clock, and the choice of backend from environment variables. A global counter, raised and
 * lowered by ProbeScene's constructor and destructor, shows how many scenes are still alive after
 * each swap.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/stage/action.h"
#include "platform/stage/actions.h"
#include "platform/stage/application.h"
#include "platform/stage/backend.h"
#include "platform/stage/director.h"
#include "platform/stage/renderer.h"
#include "platform/stage/scene.h"
#include "platform/stage/scheduler.h"
#include "stage_fixture.h"

namespace {

using stage::Director;
using stage::FramePhase;
using stage::Scene;

// Set to zero in DirectorTest::SetUp. After a swap, the count proves the old scene was freed and
// did not merely exit.
int scenesAlive = 0;

class ProbeScene : public Scene {
public:
    static ProbeScene* create() { return stage::createObject<ProbeScene>(); }
    ProbeScene() { ++scenesAlive; }
    ~ProbeScene() override { --scenesAlive; }
    // Records that the director called onExit before letting go of the scene; the base onExit
    // still runs so the scene leaves the stage normally.
    void onExit() override
    {
        exited = true;
        Scene::onExit();
    }
    bool exited = false;
};

// An action that records the frame phase it runs in.
class RecordingAction : public stage::ActionInterval {
public:
    // The long duration keeps the action running over the few frames a test ticks, so it logs once
    // in every frame it runs in.
    explicit RecordingAction(std::vector<std::string>* log)
        : log_(log)
    {
        initWithDuration(10);
    }
    void update(float) override { log_->push_back("action"); }
    RecordingAction* clone() const override { return stage::createObject<RecordingAction>(log_); }
    RecordingAction() = default;
    bool init(std::vector<std::string>* log)
    {
        log_ = log;
        return initWithDuration(10);
    }

private:
    // Borrowed: the vector belongs to the test and must outlive the action and any of its clones.
    std::vector<std::string>* log_ = nullptr;
};

class DirectorTest : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        // The counter is global, so it is cleared after the fixture's own setup, before each test
        // makes scenes.
        scenesAlive = 0;
    }
};

TEST_F(DirectorTest, ReplaceSceneTakesEffectAtTheNextFrameAndReleasesTheOldScene)
{
    ProbeScene* first = ProbeScene::create();
    director->runWithScene(first);
    // runWithScene only queues the scene; nothing runs until a frame has been ticked.
    EXPECT_EQ(director->getRunningScene(), nullptr);
    tickFrames(1);
    EXPECT_EQ(director->getRunningScene(), first);

    ProbeScene* second = ProbeScene::create();
    director->replaceScene(second);
    EXPECT_EQ(director->getRunningScene(), first) << "the old scene runs until the next frame";
    EXPECT_FALSE(first->exited);
    // An extra reference keeps the old scene alive after the director lets go, so its exited flag
    // and reference count can still be read.
    first->retain();
    tickFrames(1);
    EXPECT_EQ(director->getRunningScene(), second);
    EXPECT_TRUE(first->exited);
    // A count of 1 means the director kept no reference of its own after the swap.
    EXPECT_EQ(first->getReferenceCount(), 1u) << "only our own reference is left";
    first->release();
    // Releasing our reference frees first, leaving only second alive.
    EXPECT_EQ(scenesAlive, 1);
}

TEST_F(DirectorTest, ReplaceFromATimerSwapsAfterTheTimersOfThatFrame)
{
    ProbeScene* first = ProbeScene::create();
    director->runWithScene(first);
    tickFrames(1);
    ProbeScene* second = ProbeScene::create();
    second->retain();
    // With zero delay the timer fires in the next tick; the swap it asks for is done later in that
    // same frame, so the old scene is already freed when tick returns.
    first->scheduleOnce([second](float) { Director::getInstance()->replaceScene(second); }, 0, "swap");
    tickFrames(1);
    EXPECT_EQ(director->getRunningScene(), second);
    EXPECT_EQ(scenesAlive, 1) << "the first scene was released in the same frame";
    second->release();
}

TEST_F(DirectorTest, LastReplacementBeforeTheSwapWins)
{
    director->runWithScene(ProbeScene::create());
    // Each replaceScene before a frame overwrites the pending scene; the ones passed over are
    // freed too, so only last survives.
    director->replaceScene(ProbeScene::create());
    ProbeScene* last = ProbeScene::create();
    director->replaceScene(last);
    tickFrames(1);
    EXPECT_EQ(director->getRunningScene(), last);
    EXPECT_EQ(scenesAlive, 1);
}

TEST_F(DirectorTest, FrameRunsItsStepsInOrder)
{
    std::vector<std::string> order;
    director->runWithScene(ProbeScene::create());
    tickFrames(1);
    Scene* scene = director->getRunningScene();
    // The services are added out of order on purpose, so the logged order comes from their phases
    // and not from the order they were added in.
    const auto render =
        director->addFrameService(FramePhase::Render, [&](float) { order.push_back("render"); });
    const auto media = director->addFrameService(FramePhase::Media, [&](float) { order.push_back("media"); });
    const auto network =
        director->addFrameService(FramePhase::Network, [&](float) { order.push_back("network"); });
    const auto input = director->addFrameService(FramePhase::Input, [&](float) { order.push_back("input"); });
    director->getScheduler()->performFunctionInMainThread([&] { order.push_back("posted"); });
    scene->schedule([&](float) { order.push_back("timer"); }, "timer");
    scene->runAction(stage::makeRef<RecordingAction>(&order).get());
    ProbeScene* next = ProbeScene::create();
    next->schedule([&](float) { order.push_back("next scene timer"); }, "timer");
    director->replaceScene(next);

    // The old scene's timer and action still run in this frame; the swap to next comes after them,
    // so next's timer waits for the following frame.
    tickFrames(1);
    EXPECT_EQ(order,
              (std::vector<std::string>{"input", "posted", "network", "media", "timer", "action", "render"}));
    EXPECT_EQ(director->getRunningScene(), next);
    order.clear();
    tickFrames(1);
    // The posted function ran once and is gone; the old scene's timer and action went with that
    // scene.
    EXPECT_EQ(order, (std::vector<std::string>{"input", "network", "media", "next scene timer", "render"}));
    // The services capture the local vector by reference, so they are removed before it goes out
    // of scope.
    for (auto id : {render, media, network, input})
        director->removeFrameService(id);
}

TEST_F(DirectorTest, FrameServiceMayRemoveItself)
{
    int calls = 0;
    // Captured by reference, so the lambda sees the id assigned after addFrameService returns.
    stage::FrameServiceId id = 0;
    id = director->addFrameService(FramePhase::Network, [&](float) {
        ++calls;
        director->removeFrameService(id);
    });
    // Three frames but one call: a service that removes itself from inside its own callback is not
    // called again.
    tickFrames(3);
    EXPECT_EQ(calls, 1);
}

TEST_F(DirectorTest, EndInsideAFrameDropsTheSceneAfterThatFrame)
{
    ProbeScene* scene = ProbeScene::create();
    director->runWithScene(scene);
    tickFrames(1);
    int calls = 0;
    scene->schedule(
        [&](float) {
            ++calls;
            // end is called in the middle of a frame; the director finishes that frame before
            // dropping the scene and the view.
            director->end();
        },
        "quit");
    tickFrames(1);
    EXPECT_TRUE(director->isEnded());
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(scenesAlive, 0);
    EXPECT_EQ(director->getOpenGLView(), nullptr);
    // Ticks after end run no timers, so the count stays at one.
    tickFrames(2);
    EXPECT_EQ(calls, 1);
}

TEST_F(DirectorTest, MainLoopOnTheManualClockRunsUntilEnd)
{
    ProbeScene* scene = ProbeScene::create();
    director->runWithScene(scene);
    int frames = 0;
    scene->schedule(
        [&](float dt) {
            // The manual clock hands each timer a fixed step of 1/60 s.
            EXPECT_FLOAT_EQ(dt, 1.0f / 60);
            if (++frames == 10)
                director->end();
        },
        "count");
    // Ten frames at 60 a second take roughly 150 to 167 ms, so 140 ms leaves slack while still
    // ruling out an unpaced loop.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(director->mainLoop(), 0);
    EXPECT_EQ(frames, 10);
    // Paced at the frame rate, not as fast as the machine goes.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
}

// One design-resolution case: the frame size, the policy, the expected uniform scale and the
// expected visible size in design points.
struct ResolutionCase {
    float frameWidth, frameHeight;
    stage::ResolutionPolicy policy;
    float scale;
    stage::Size visible;
};

TEST_F(DirectorTest, DesignResolutionPolicies)
{
    using stage::ResolutionPolicy;
    // With a 1920x1080 design, SHOW_ALL scales by the smaller ratio: for 1281x720, 720/1080 is
    // below 1281/1920, and for 1280x1024 the smaller ratio is 1280/1920. NO_BORDER takes the
    // larger ratio, 1024/1080, so the visible width drops to 1280 divided by that scale while the
    // height stays at 1080.
    const ResolutionCase cases[] = {
        {1920, 1080, ResolutionPolicy::SHOW_ALL, 1.0f, {1920, 1080}},
        {1281, 720, ResolutionPolicy::SHOW_ALL, 720.0f / 1080, {1920, 1080}},
        {1280, 1024, ResolutionPolicy::SHOW_ALL, 1280.0f / 1920, {1920, 1080}},
        {1280, 1024, ResolutionPolicy::NO_BORDER, 1024.0f / 1080, {1280 / (1024.0f / 1080), 1080}},
    };
    for (const ResolutionCase& testCase : cases) {
        stage::GLView* view = director->getOpenGLView();
        view->setFrameSize(testCase.frameWidth, testCase.frameHeight);
        view->setDesignResolutionSize(1920, 1080, testCase.policy);
        EXPECT_FLOAT_EQ(view->getScaleX(), testCase.scale);
        EXPECT_FLOAT_EQ(view->getScaleY(), testCase.scale);
        EXPECT_FLOAT_EQ(director->getVisibleSize().width, testCase.visible.width);
        EXPECT_FLOAT_EQ(director->getVisibleSize().height, testCase.visible.height);
        // In every case the win size stays the design size; only the scale and the visible size
        // change.
        EXPECT_EQ(director->getWinSize(), stage::Size(1920, 1080));
    }
    // Show-all on a wider frame: bars left and right, a window pixel maps into the design area.
    stage::GLView* view = director->getOpenGLView();
    view->setFrameSize(1281, 720);
    view->setDesignResolutionSize(1920, 1080, ResolutionPolicy::SHOW_ALL);
    // Frame pixel (640.5, 360) is the centre of the 1281x720 frame, and it maps to the design
    // centre (960, 540) despite the bars.
    const stage::Vec2 centre = view->convertFramePixelToPoint(stage::Vec2(640.5f, 360));
    EXPECT_FLOAT_EQ(centre.x, 960);
    EXPECT_FLOAT_EQ(centre.y, 540);
}

TEST_F(DirectorTest, UnknownBackEndGivesNoView)
{
    // An unknown backend name yields null instead of a view.
    EXPECT_EQ(stage::GLView::createWithRect("x", stage::Rect(0, 0, 10, 10), 1.0f, "no-such-backend"),
              nullptr);
}

}  // namespace

namespace {

// Either fails its launch, or runs a scene that ends the director after half a second of game
// time.
class QuickApp : public stage::Application {
public:
    explicit QuickApp(bool launches)
        : launches_(launches)
    {
    }
    bool applicationDidFinishLaunching() override
    {
        if (!launches_)
            return false;
        auto* scene = stage::Scene::create();
        // At 1/60 s a frame, half a second is about 30 frames, which matches the lower bound the
        // test puts on total frames.
        scene->scheduleOnce([](float) { stage::Director::getInstance()->end(); }, 0.5f, "quit");
        stage::Director::getInstance()->runWithScene(scene);
        return true;
    }

private:
    bool launches_;
};

TEST_F(DirectorTest, ApplicationRunsFramesUntilTheDirectorEnds)
{
    QuickApp app(true);
    // Constructing an Application makes it the instance that getInstance returns.
    EXPECT_EQ(stage::Application::getInstance(), &app);
    EXPECT_EQ(app.run(), 0);
    EXPECT_GE(director->getTotalFrames(), 30u);
    EXPECT_TRUE(director->isEnded());
    QuickApp failing(false);
    // run returns 1 when applicationDidFinishLaunching returns false, without running frames.
    EXPECT_EQ(failing.run(), 1);
}

}  // namespace

namespace {

TEST_F(DirectorTest, CallbackThatThrowsLeavesTheLoopUsable)
{
    auto* scene = stage::Scene::create();
    director->runWithScene(scene);
    tickFrames(1);
    int calls = 0;
    scene->scheduleOnce([](float) { throw std::runtime_error("unreadable song"); }, 0, "load");
    scene->schedule([&calls](float) { ++calls; }, "count");
    // The exception leaves tick, yet the director no longer reports being inside a frame, so later
    // ticks are accepted.
    EXPECT_THROW(tickFrames(1), std::runtime_error);
    EXPECT_FALSE(director->isInFrame());
    tickFrames(3);
    // Three calls in three frames: the counting timer did not run in the frame that threw, and
    // runs once in each frame after it.
    EXPECT_EQ(calls, 3) << "the throwing timer ran once and is gone; the other goes on";
    EXPECT_FALSE(scene->isScheduled("load"));
}

// A window on the wall clock that draws like the real one, counts how the loop waits and
// closes itself after a number of frames.
class CountingWindow : public stage::Backend {
public:
    // Static, because the backend instance comes from the registered factory and is out of the
    // test's reach.
    static inline int waits = 0;
    static inline int frames = 0;
    std::string getName() const override { return "counting"; }
    bool open(const std::string&, const stage::Size&) override { return true; }
    void close() override { }
    void setFrameSize(const stage::Size&) override { }
    // Asks to close after 30 polls of events, which ends mainLoop.
    bool isCloseRequested() const override { return frames >= 30; }
    void pollEvents() override { ++frames; }
    void present(stage::Scene* scene) override
    {
        Director::getInstance()->getRenderer().renderScene(scene, stage::Size(40, 30));
    }
    bool hasRealClock() const override { return true; }
    void waitForInput(double seconds) override
    {
        // Any wait the loop asks for is bounded to a tenth of a second.
        EXPECT_LE(seconds, 0.1);
        ++waits;
    }
    void showMessageBox(const std::string&, const std::string&) override { }
};

TEST(StillWindow, WaitsForInputOnlyWhileNothingCanChangeItsPicture)
{
    stage::registerBackend("counting", [] { return std::make_unique<CountingWindow>(); });
    Director* director = Director::getInstance();
    // A still scene should let the loop wait on most of its 30 frames, while an endless rotation
    // changes the picture in every frame and must never wait.
    for (const bool moving : {false, true}) {
        director->reset();
        director->setOpenGLView(
            stage::GLView::createWithRect("still", stage::Rect(0, 0, 40, 30), 1.0f, "counting"));
        Scene* scene = Scene::create();
        if (moving)
            scene->runAction(stage::RepeatForever::create(stage::RotateBy::create(1, 90)));
        director->runWithScene(scene);
        // Cleared after setup, so only mainLoop's own polls and waits are counted.
        CountingWindow::waits = 0;
        CountingWindow::frames = 0;
        EXPECT_EQ(director->mainLoop(), 0);
        if (moving) {
            EXPECT_EQ(CountingWindow::waits, 0);
        } else {
            EXPECT_GT(CountingWindow::waits, 20);
        }
    }
    // The director is a singleton, so the counting view is dropped before later tests use it.
    director->reset();
}

TEST(BackendChoice, AWindowWhenADisplayIsThereUnlessTheEnvironmentNamesTheBackEnd)
{
    // The values are saved here and restored at the end, leaving the process environment as it was
    // found.
    const char* names[] = {"KV_STAGE_BACKEND", "DISPLAY", "WAYLAND_DISPLAY"};
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    // An empty KV_STAGE_BACKEND counts as unset. With no display the choice is headless, while
    // DISPLAY or WAYLAND_DISPLAY picks sdl2 and reports it through fromDisplay. A named backend
    // wins over any display.
    const struct {
        const char* backend;
        const char* display;
        const char* wayland;
        const char* chosen;
        bool fromDisplay;
    } cases[] = {
        {"", "", "", "headless", false},     {"", ":5", "", "sdl2", true},
        {"", "", "wayland-0", "sdl2", true}, {"headless", ":5", "", "headless", false},
        {"sdl2", "", "", "sdl2", false},
    };
    for (const auto& c : cases) {
        setenv("KV_STAGE_BACKEND", c.backend, 1);
        setenv("DISPLAY", c.display, 1);
        setenv("WAYLAND_DISPLAY", c.wayland, 1);
        // Starts opposite to the expected value, so the check proves defaultBackendName writes it.
        bool fromDisplay = !c.fromDisplay;
        EXPECT_EQ(stage::defaultBackendName(&fromDisplay), c.chosen) << c.backend << c.display << c.wayland;
        EXPECT_EQ(fromDisplay, c.fromDisplay) << c.backend << c.display << c.wayland;
    }
    for (std::size_t index = 0; index < saved.size(); ++index) {
        if (saved[index])
            setenv(names[index], saved[index]->c_str(), 1);
        else
            unsetenv(names[index]);
    }
}

}  // namespace
