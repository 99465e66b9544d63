/*
 * Drives the scheduler through a node in a running scene, ticking frames of the fixture's step and
 * counting callback calls. It covers catch-up when one frame spans several intervals, repeat
 * counts and delays, scheduleOnce, and unscheduling or rescheduling from inside a callback. It
 * also covers duplicate keys, pausing of nodes outside the scene, per-frame update order, a node
 * that removes itself while its timer runs, and functions posted from other threads. SetUp runs a
 * fresh scene and ticks once before adding the node, so timers count from a scene that is already
 * running.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/stage/node.h"
#include "platform/stage/scene.h"
#include "platform/stage/scheduler.h"
#include "stage_fixture.h"

namespace {

using stage::Node;

class SchedulerTest : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        scene = stage::Scene::create();
        director->runWithScene(scene);
        tickFrames(1);
        node = Node::create();
        scene->addChild(node);
    }

    stage::Scene* scene = nullptr;
    Node* node = nullptr;
};

struct CatchUpCase {
    float interval;
    unsigned int repeat;
    float delay;
    int frames;
    int expectedCalls;
};

TEST_F(SchedulerTest, TimersCatchUpAndHonourRepeatAndDelay)
{
    // Frames are 1/60 s each, so 60 frames make one second: 100 intervals of 0.01 s or 10 of 0.1
    // s. 63 frames are the 1.05 s noted below, and 59 frames fall short of the one-second delay
    // while 61 pass it.
    const CatchUpCase cases[] = {
        {0.01f, stage::kRepeatForever, 0, 1, 1},  // 16.7 ms: one whole interval
        {0.01f, stage::kRepeatForever, 0, 3, 5},  // 50 ms: five intervals
        {0.01f, stage::kRepeatForever, 0, 60, 100},
        {0.01f, 20, 0, 60, 21},                      // repeat n runs n + 1 times
        {0.1f, stage::kRepeatForever, 0, 63, 10},    // 1.05 s of 0.1 s ticks
        {0.1f, stage::kRepeatForever, 0.5f, 60, 6},  // first after 0.5 s, then 5 more in the next 0.5 s
        {0, stage::kRepeatForever, 0, 7, 7},         // every frame
        {0, 0, 1.0f, 59, 0},                         // scheduleOnce after 1 s: not yet
        {0, 0, 1.0f, 61, 1},
    };
    // Each case resets the director and reruns SetUp, so no timer from the previous case survives.
    for (const CatchUpCase& testCase : cases) {
        director->reset();
        SetUp();
        int calls = 0;
        node->schedule([&calls](float) { ++calls; }, testCase.interval, testCase.repeat, testCase.delay,
                       "timer");
        tickFrames(testCase.frames);
        EXPECT_EQ(calls, testCase.expectedCalls)
            << "interval " << testCase.interval << " repeat " << testCase.repeat << " delay "
            << testCase.delay << " frames " << testCase.frames;
    }
}

TEST_F(SchedulerTest, CatchUpPassesTheIntervalToEachCall)
{
    std::vector<float> times;
    node->schedule([&times](float dt) { times.push_back(dt); }, 0.01f, "fast");
    // One 35 ms frame covers three whole 0.01 s intervals, so the callback runs three times, each
    // given 0.01 rather than the frame's length.
    tickFrames(1, 0.035f);
    ASSERT_EQ(times.size(), 3u);
    for (float dt : times)
        EXPECT_FLOAT_EQ(dt, 0.01f);
}

TEST_F(SchedulerTest, ScheduleOnceRunsOnceWithItsDelay)
{
    std::vector<float> times;
    node->scheduleOnce([&times](float dt) { times.push_back(dt); }, 0.5f, "resume");
    tickFrames(120);
    ASSERT_EQ(times.size(), 1u);
    // The single call receives the delay as its time.
    EXPECT_FLOAT_EQ(times[0], 0.5f);
    // A finished once-timer is no longer scheduled under its key.
    EXPECT_FALSE(node->isScheduled("resume"));
}

TEST_F(SchedulerTest, UnscheduleInsideItsOwnCallbackStopsCatchUp)
{
    int calls = 0;
    node->schedule(
        [&](float) {
            if (++calls == 2)
                node->unschedule("combo");
        },
        0.01f, "combo");
    tickFrames(1, 0.1f);  // ten intervals due, but the second call ends it
    tickFrames(5);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(node->isScheduled("combo"));
}

TEST_F(SchedulerTest, RescheduleUnderTheSameKeyInsideTheCallbackStartsAFreshTimer)
{
    std::vector<std::string> calls;
    node->schedule(
        [&](float) {
            calls.push_back("old");
            node->unschedule("combo");
            node->schedule([&](float) { calls.push_back("new"); }, 0.01f, 0, 0, "combo");
        },
        0.01f, "combo");
    tickFrames(1);
    EXPECT_EQ(calls, std::vector<std::string>{"old"}) << "the new timer counts from the next frame";
    tickFrames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"old", "new"}));
}

TEST_F(SchedulerTest, OnceCallbackMayScheduleItsOwnKeyAgain)
{
    int runs = 0;
    // The std::function is captured by reference so the callback can pass itself to scheduleOnce.
    // Over 200 frames, about 3.3 s, it runs three times 0.5 s apart and then stops rescheduling.
    std::function<void(float)> again = [&](float) {
        if (++runs < 3)
            node->scheduleOnce(again, 0.5f, "delayupdate");
    };
    node->scheduleOnce(again, 0.5f, "delayupdate");
    tickFrames(200);
    EXPECT_EQ(runs, 3);
}

TEST_F(SchedulerTest, SchedulingAnExistingKeyKeepsTheRunningCallback)
{
    int first = 0;
    int second = 0;
    node->schedule([&first](float) { ++first; }, 0.1f, "slowUpdate");
    // The second schedule under the same key is ignored. The first callback makes its 10 calls in
    // 60 frames and the second never runs.
    node->schedule([&second](float) { ++second; }, 0.1f, "slowUpdate");
    tickFrames(60);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(second, 0);
}

TEST_F(SchedulerTest, UnscheduleAllRemovesEveryKeyOfTheNodeOnly)
{
    Node* other = Node::create();
    scene->addChild(other);
    int mine = 0;
    int theirs = 0;
    node->schedule([&mine](float) { ++mine; }, "a");
    node->schedule([&mine](float) { ++mine; }, 0.5f, "b");
    other->schedule([&theirs](float) { ++theirs; }, "a");
    // Only this node's keys go; the other node's "a" still runs once per frame for all 60 frames.
    node->unscheduleAllCallbacks();
    tickFrames(60);
    EXPECT_EQ(mine, 0);
    EXPECT_EQ(theirs, 60);
}

TEST_F(SchedulerTest, TimersOfNodesOutsideTheRunningSceneWait)
{
    Node* detached = Node::create();
    // Retained so it outlives the frame's drain while it has no parent, and released at the end.
    detached->retain();
    int calls = 0;
    detached->schedule([&calls](float) { ++calls; }, "tick");
    tickFrames(3);
    EXPECT_EQ(calls, 0);
    scene->addChild(detached);
    tickFrames(3);
    EXPECT_EQ(calls, 3);
    // With false its timers stay registered, but they pause again while the node is outside the
    // scene.
    detached->removeFromParentAndCleanup(false);
    tickFrames(3);
    EXPECT_EQ(calls, 3) << "paused while outside the scene";
    detached->release();
}

TEST_F(SchedulerTest, UpdateRunsEveryFrameBeforeTimers)
{
    struct Updating : Node {
        std::vector<std::string>* log = nullptr;
        void update(float) override { log->push_back("update"); }
    };
    std::vector<std::string> order;
    auto* updating = stage::createObject<Updating>();
    updating->log = &order;
    scene->addChild(updating);
    updating->schedule([&order](float) { order.push_back("timer"); }, "timer");
    updating->scheduleUpdate();
    tickFrames(2);
    // In each frame the per-frame update comes before the node's timers.
    EXPECT_EQ(order, (std::vector<std::string>{"update", "timer", "update", "timer"}));
    updating->unscheduleAllCallbacks();
    tickFrames(1);
    EXPECT_EQ(order.back(), "update") << "the per-frame update survives unscheduleAllCallbacks";
}

TEST_F(SchedulerTest, NodeThatRemovesItselfInItsTimerLivesUntilTheCallbackReturns)
{
    struct Countdown : Node {
        int counter = 3;
        void start()
        {
            schedule(
                [this](float) {
                    if (--counter == 0)
                        removeFromParent();  // drops the last reference
                    counter += 0;            // still our own memory (checked by the sanitizer)
                },
                1.0f, "countdown");
        }
    };
    auto* countdown = stage::createObject<Countdown>();
    scene->addChild(countdown);
    countdown->start();
    // 240 frames are four seconds, and the counter reaches zero on the third one-second call.
    tickFrames(240);
    EXPECT_EQ(scene->getChildrenCount(), 1u) << "only the fixture's node is left";
}

TEST_F(SchedulerTest, FunctionsPostedFromOtherThreadsRunOnTheMainThreadNextFrame)
{
    std::atomic<int> posted{0};
    std::vector<int> ran;
    const std::thread::id mainThread = std::this_thread::get_id();
    bool allOnMainThread = true;
    std::vector<std::thread> threads;
    for (int worker = 0; worker < 4; ++worker) {
        threads.emplace_back([&, worker] {
            for (int item = 0; item < 100; ++item) {
                // Workers post while the main thread waits in join, so nothing runs until the next
                // tick.
                director->getScheduler()->performFunctionInMainThread([&, worker] {
                    allOnMainThread = allOnMainThread && std::this_thread::get_id() == mainThread;
                    ran.push_back(worker);
                });
                ++posted;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // No tick has happened yet, so none of the 400 functions has run.
    EXPECT_TRUE(ran.empty());
    tickFrames(1);
    // All 4 times 100 posts run in the single next frame, on the main thread.
    EXPECT_EQ(ran.size(), 400u);
    EXPECT_TRUE(allOnMainThread);
}

}  // namespace
