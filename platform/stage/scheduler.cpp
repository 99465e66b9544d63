/*
 * Runs per-frame update callbacks and keyed interval timers for opaque targets, plus a
 * mutex-guarded queue of functions posted from other threads. Nothing is erased while a frame
 * runs: removal only sets a removed flag, and entries added during update() wait in side lists.
 * compact() later drops flagged entries, appends the side lists and re-sorts updates by priority.
 * It runs when update() ends, and at once for some calls made outside a frame.
 */
#include "platform/stage/scheduler.h"

#include <algorithm>
#include <cmath>

#include "platform/stage/internal/scope_exit.h"
#include "platform/stage/log.h"

namespace stage {
namespace {

std::int64_t toMicros(float seconds)
{
    // Zero and negative times become 0; rounding absorbs float error, so 0.25 gives 250000 and
    // 0.016f gives 16000.
    return seconds <= 0 ? 0 : std::llround(double(seconds) * 1e6);
}
float toSeconds(std::int64_t micros)
{
    return float(double(micros) / 1e6);
}

}  // namespace

// elapsedMicros is the time gathered since the last run, or since scheduling while
// waitingForDelay; timesRun counts calls against the repeat limit.
struct Scheduler::Timer {
    SchedulerCallback callback;
    const void* target = nullptr;
    std::string key;
    std::int64_t intervalMicros = 0;
    std::int64_t delayMicros = 0;
    std::int64_t elapsedMicros = 0;
    unsigned int repeat = 0;
    unsigned int timesRun = 0;
    bool waitingForDelay = false;
    bool removed = false;
};

struct Scheduler::Update {
    std::function<void(float)> callback;
    const void* target = nullptr;
    int priority = 0;
    bool removed = false;
};

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

void Scheduler::schedule(SchedulerCallback callback, const void* target, float interval, unsigned int repeat,
                         float delay, bool paused, const std::string& key)
{
    // Timers are found by the key and target pair, so a timer without a key is refused.
    if (!callback || key.empty()) {
        log("stage: Scheduler::schedule needs a callback and a key");
        return;
    }
    // Pausing is applied before the duplicate check, so it pauses the target as a whole: every
    // timer and update of that target, the existing one included.
    if (paused)
        pausedTargets_.insert(target);
    // A key already live for this target keeps its callback, delay state, repeat count and elapsed
    // time; only the interval changes.
    if (Timer* existing = findTimer(key, target)) {
        existing->intervalMicros = toMicros(interval);
        return;
    }
    auto timer = std::make_unique<Timer>();
    timer->callback = std::move(callback);
    timer->target = target;
    timer->key = key;
    timer->intervalMicros = toMicros(interval);
    timer->delayMicros = toMicros(delay);
    timer->waitingForDelay = timer->delayMicros > 0;
    // While a frame runs, the new timer waits in addedDuringFrame_, so update() cannot reach it
    // before compact().
    timer->repeat = repeat;
    (inFrame_ ? addedDuringFrame_ : timers_).push_back(std::move(timer));
}

void Scheduler::schedule(SchedulerCallback callback, const void* target, float interval, bool paused,
                         const std::string& key)
{
    // Never-ending, with no delay.
    schedule(std::move(callback), target, interval, kRepeatForever, 0, paused, key);
}

Scheduler::Timer* Scheduler::findTimer(const std::string& key, const void* target) const
{
    // Both lists are searched so a timer added earlier in the same frame is found; removed entries
    // are skipped, so an unscheduled key can be scheduled again as a new timer.
    for (const auto* list : {&timers_, &addedDuringFrame_}) {
        for (const auto& timer : *list) {
            if (!timer->removed && timer->target == target && timer->key == key)
                return timer.get();
        }
    }
    return nullptr;
}

void Scheduler::unschedule(const std::string& key, const void* target)
{
    if (Timer* timer = findTimer(key, target))
        timer->removed = true;
}

void Scheduler::unscheduleTimersForTarget(const void* target)
{
    for (auto* list : {&timers_, &addedDuringFrame_}) {
        for (auto& timer : *list) {
            // Only flags; the entries are erased by the next compact().
            if (timer->target == target)
                timer->removed = true;
        }
    }
}

void Scheduler::unscheduleAllForTarget(const void* target)
{
    unscheduleTimersForTarget(target);
    unscheduleUpdate(target);
    pausedTargets_.erase(target);
}

void Scheduler::unscheduleAll()
{
    for (auto* list : {&timers_, &addedDuringFrame_}) {
        for (auto& timer : *list)
            timer->removed = true;
    }
    for (auto* list : {&updates_, &updatesAddedDuringFrame_}) {
        for (auto& update : *list)
            update->removed = true;
    }
    pausedTargets_.clear();
    // Inside a frame the flags suffice, since update() compacts when it ends.
    if (!inFrame_)
        compact();
}

bool Scheduler::hasTimersOrUpdates() const
{
    return !timers_.empty() || !addedDuringFrame_.empty() || !updates_.empty() ||
        !updatesAddedDuringFrame_.empty();
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const
{
    return findTimer(key, target) != nullptr;
}

void Scheduler::scheduleUpdate(std::function<void(float)> update, const void* target, int priority,
                               bool paused)
{
    // Replaces any earlier update of this target, so each target has at most one live update.
    unscheduleUpdate(target);
    if (paused)
        pausedTargets_.insert(target);
    auto entry = std::make_unique<Update>();
    entry->callback = std::move(update);
    entry->target = target;
    entry->priority = priority;
    (inFrame_ ? updatesAddedDuringFrame_ : updates_).push_back(std::move(entry));
    // Outside a frame the list is cleaned and sorted by priority at once.
    if (!inFrame_)
        compact();
}

void Scheduler::unscheduleUpdate(const void* target)
{
    for (auto* list : {&updates_, &updatesAddedDuringFrame_}) {
        for (auto& update : *list) {
            if (update->target == target)
                update->removed = true;
        }
    }
}

void Scheduler::pauseTarget(const void* target)
{
    pausedTargets_.insert(target);
}

void Scheduler::resumeTarget(const void* target)
{
    pausedTargets_.erase(target);
}

bool Scheduler::isTargetPaused(const void* target) const
{
    return pausedTargets_.count(target) != 0;
}

void Scheduler::performFunctionInMainThread(std::function<void()> function)
{
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(function));
}

void Scheduler::discardPostedFunctions()
{
    // Declared before the lock, so the swapped-out functions are destroyed after the mutex is
    // released.
    std::vector<std::function<void()>> functions;
    std::lock_guard lock(postedMutex_);
    functions.swap(posted_);
}

void Scheduler::runPostedFunctions()
{
    // Swapping under the lock and calling outside it lets a running function post more without
    // deadlock.
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard lock(postedMutex_);
        functions.swap(posted_);
    }
    // Functions posted while these run wait for the next frame.
    for (auto& function : functions)
        function();
}

void Scheduler::update(float dt)
{
    const std::int64_t elapsedMicros = toMicros(dt);
    inFrame_ = true;
    // The guard clears inFrame_ and compacts even when a callback throws.
    const ScopeExit finish([this] {
        inFrame_ = false;
        compact();
    });
    // Updates run first, in the priority order compact() left them in.
    for (std::size_t index = 0; index < updates_.size(); ++index) {
        Update& update = *updates_[index];
        if (!update.removed && !isTargetPaused(update.target))
            update.callback(dt);
    }
    for (std::size_t index = 0; index < timers_.size(); ++index) {
        Timer& timer = *timers_[index];
        if (!timer.removed && !isTargetPaused(timer.target))
            runTimer(timer, dt, elapsedMicros);
    }
}

void Scheduler::runTimer(Timer& timer, float frameSeconds, std::int64_t elapsedMicros)
{
    timer.elapsedMicros += elapsedMicros;
    // The last run is unscheduled before its call: the callback may schedule the key afresh,
    // and a callback that throws is not called again.
    const auto run = [&timer](float seconds) {
        ++timer.timesRun;
        // With repeat 2, runs 1 and 2 keep the timer and run 3 flags it before its call: three
        // calls in all.
        if (timer.repeat != kRepeatForever && timer.timesRun > timer.repeat)
            timer.removed = true;
        timer.callback(seconds);
    };
    if (timer.waitingForDelay) {
        if (timer.elapsedMicros < timer.delayMicros)
            return;
        timer.waitingForDelay = false;
        // The leftover after the delay stays: a 1 s delay on a 1.5 s frame runs with 1.0 and keeps
        // 500000 microseconds.
        timer.elapsedMicros -= timer.delayMicros;
        run(toSeconds(timer.delayMicros));
    }
    // The delay's run may have been the last, or the callback may have unscheduled the timer.
    if (timer.removed)
        return;
    if (timer.intervalMicros == 0) {
        // Every frame: one call with the frame's own dt (after a delay: the time left over).
        const bool wholeFrame = timer.elapsedMicros == elapsedMicros;
        const std::int64_t sinceLast = timer.elapsedMicros;
        timer.elapsedMicros = 0;
        run(wholeFrame ? frameSeconds : toSeconds(sinceLast));
        return;
    }
    // Interval 0.5 s and a 1.2 s frame give two runs of 0.5 and keep 200000 microseconds for the
    // next frame; the loop also stops once a callback unschedules the timer or pauses its target.
    while (!timer.removed && timer.elapsedMicros >= timer.intervalMicros && !isTargetPaused(timer.target)) {
        timer.elapsedMicros -= timer.intervalMicros;
        run(toSeconds(timer.intervalMicros));
    }
}

void Scheduler::compact()
{
    // Flagged entries go first; entries added during the frame are appended after the old ones
    // unless flagged before the frame ended.
    std::erase_if(timers_, [](const auto& timer) { return timer->removed; });
    for (auto& timer : addedDuringFrame_) {
        if (!timer->removed)
            timers_.push_back(std::move(timer));
    }
    addedDuringFrame_.clear();
    std::erase_if(updates_, [](const auto& update) { return update->removed; });
    for (auto& update : updatesAddedDuringFrame_) {
        if (!update->removed)
            updates_.push_back(std::move(update));
    }
    updatesAddedDuringFrame_.clear();
    // stable_sort keeps scheduling order among equal priorities.
    std::stable_sort(updates_.begin(), updates_.end(),
                     [](const auto& left, const auto& right) { return left->priority < right->priority; });
}

}  // namespace stage
