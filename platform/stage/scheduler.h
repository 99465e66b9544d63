// The scheduler: per-frame updates, keyed timers with interval, repeat count, delay and
// catch-up, pausing by target, and the thread-safe queue of functions for the main thread.
// Time is kept in whole microseconds so that repeated intervals add up exactly.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/stage/ref.h"

namespace stage {

using SchedulerCallback = std::function<void(float dt)>;

// The repeat count that never ends; a repeat count n otherwise runs the callback n + 1 times.
inline constexpr unsigned int kRepeatForever = UINT_MAX - 1;

class Scheduler : public Ref {
public:
    Scheduler();
    ~Scheduler() override;

    // Timers (target is a key, not retained: an object that is not a Node must unschedule
    // itself before it goes; nodes do it in their destructor)
    // Runs callback every interval seconds (0: every frame) under key for target, first after
    // delay seconds. A frame longer than the interval runs the callback once per elapsed interval.
    // Scheduling a key that target already has keeps the running timer and its callback and only
    // takes the new interval. Timers scheduled during a frame start counting with the next frame.
    void schedule(SchedulerCallback callback, const void* target, float interval, unsigned int repeat,
                  float delay, bool paused, const std::string& key);
    void schedule(SchedulerCallback callback, const void* target, float interval, bool paused,
                  const std::string& key);
    // Safe from inside the timer's own callback: it is never called again. During its last
    // run a timer counts as unscheduled already, so the callback may schedule its key anew.
    void unschedule(const std::string& key, const void* target);
    // Timers, update and pause state of target: for targets that go away.
    void unscheduleAllForTarget(const void* target);
    // The keyed timers of target only.
    void unscheduleTimersForTarget(const void* target);
    void unscheduleAll();
    bool isScheduled(const std::string& key, const void* target) const;
    // Any timer or per-frame update at all, paused ones included.
    bool hasTimersOrUpdates() const;

    // Per-frame updates run before the timers, lowest priority first.
    void scheduleUpdate(std::function<void(float)> update, const void* target, int priority, bool paused);
    void unscheduleUpdate(const void* target);

    // Pausing: timers and updates of a paused target keep their state and do not advance.
    void pauseTarget(const void* target);
    void resumeTarget(const void* target);
    bool isTargetPaused(const void* target) const;

    // Main thread
    // Safe from any thread: the function runs on the main thread at the start of the next frame.
    void performFunctionInMainThread(std::function<void()> function);

    void discardPostedFunctions();

    // Frame steps, called by the director in frame order.
    void runPostedFunctions();
    void update(float dt);

private:
    struct Timer;
    struct Update;

    Timer* findTimer(const std::string& key, const void* target) const;
    void runTimer(Timer& timer, float frameSeconds, std::int64_t elapsedMicros);
    void compact();

    std::vector<std::unique_ptr<Timer>> timers_;
    std::vector<std::unique_ptr<Timer>> addedDuringFrame_;
    std::vector<std::unique_ptr<Update>> updates_;
    std::vector<std::unique_ptr<Update>> updatesAddedDuringFrame_;
    std::unordered_set<const void*> pausedTargets_;
    bool inFrame_ = false;

    std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
};

}  // namespace stage
