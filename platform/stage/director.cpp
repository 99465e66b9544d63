/*
 * Drives the game as a singleton that owns the scheduler, action manager, event dispatcher,
 * renderer, texture cache and the view. mainLoop paces frames and calls tick. Each tick runs in a
 * fixed order: backend events, input services, posted functions, network and media services,
 * timers, actions, scene swap, render services, presenting, then draining the autorelease pool.
 * Scene changes and end requests made during a frame are deferred: replaceScene only records the
 * next scene, and end inside a frame sets endRequested_, so the frame finishes before purge. purge
 * tears down the scene and all services and sets ended_, which stops mainLoop. inFrame_ guards
 * against reentrant ticks and delays erasing removed frame services.
 */
#include "platform/stage/director.h"

#include <chrono>
#include <thread>

#include "platform/stage/internal/scope_exit.h"
#include "platform/stage/action_manager.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/log.h"
#include "platform/stage/renderer.h"
#include "platform/stage/scene.h"
#include "platform/stage/scheduler.h"
#include "platform/stage/sprite_frame_cache.h"
#include "platform/stage/texture_cache.h"

namespace stage {

Director* Director::getInstance()
{
    // Never destroyed: nodes released during process exit still reach their services.
    static Director* instance = new Director();
    return instance;
}

Director::Director()
    : scheduler_(makeRef<Scheduler>())
    , actionManager_(makeRef<ActionManager>())
    , eventDispatcher_(makeRef<EventDispatcher>())
    , renderer_(std::make_unique<Renderer>())
    , textureCache_(makeRef<TextureCache>())
{
}

void Director::purgeCachedData()
{
    SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
    textureCache_->removeUnusedTextures();
}

// ---- Scenes

void Director::runWithScene(Scene* scene)
{
    // Only logs a warning; the scene still replaces the current one.
    if (runningScene_ || nextScene_) {
        log("stage: runWithScene while a scene runs; use replaceScene");
    }
    replaceScene(scene);
}

void Director::replaceScene(Scene* scene)
{
    // A null scene is ignored and the current scene keeps running.
    if (!scene) {
        log("stage: replaceScene with a null scene");
        return;
    }
    // Clearing ended_ lets mainLoop run again after an earlier end. A second call before the next
    // swap overwrites the first scene.
    ended_ = false;
    nextScene_ = scene;
}

void Director::swapScene()
{
    if (!nextScene_)
        return;
    // The local RefPtr keeps the old scene alive through its exit callbacks. The new scene becomes
    // running before the old one exits.
    RefPtr<Scene> outgoing = std::move(runningScene_);
    runningScene_ = std::move(nextScene_);
    nextScene_.reset();
    if (outgoing) {
        outgoing->onExitTransitionDidStart();
        outgoing->onExit();
        outgoing->cleanup();
    }
    runningScene_->onEnter();
    runningScene_->onEnterTransitionDidFinish();
}

void Director::end()
{
    // Inside a frame, teardown waits until tick finishes its remaining steps.
    if (inFrame_) {
        endRequested_ = true;
    } else {
        purge();
    }
}

void Director::reset()
{
    // Called inside a frame, this only requests the end; the frame counter and ended_ are left as
    // they are.
    end();
    if (inFrame_)
        return;
    ended_ = false;
    totalFrames_ = 0;
}

// The scene gets its exit callbacks first, while its timers, actions and listeners are still
// registered. Those are then removed wholesale, the pool is drained and the view is ended.
void Director::purge()
{
    endRequested_ = false;
    ended_ = true;
    nextScene_.reset();
    if (runningScene_) {
        RefPtr<Scene> outgoing = std::move(runningScene_);
        runningScene_.reset();
        outgoing->onExitTransitionDidStart();
        outgoing->onExit();
        outgoing->cleanup();
    }
    scheduler_->unscheduleAll();
    scheduler_->discardPostedFunctions();
    actionManager_->removeAllActions();
    eventDispatcher_->removeAllEventListeners();
    AutoreleasePool::getInstance()->clear();
    if (view_)
        view_->end();
    view_.reset();
}

// ---- Frame

void Director::tick(float dt)
{
    // A reentrant tick does nothing.
    if (inFrame_) {
        log("stage: tick from inside a frame ignored");
        return;
    }
    inFrame_ = true;
    // Clears inFrame_ however the frame exits.
    const ScopeExit finish([this] { inFrame_ = false; });
    deltaTime_ = dt;
    if (view_ && view_->getBackend())
        view_->getBackend()->pollEvents();
    runServices(FramePhase::Input, dt);
    scheduler_->runPostedFunctions();
    runServices(FramePhase::Network, dt);
    runServices(FramePhase::Media, dt);
    scheduler_->update(dt);
    actionManager_->update(dt);
    // The swap comes after the updates and before rendering, so a scene set during this frame's
    // updates is the one presented.
    swapScene();
    runServices(FramePhase::Render, dt);
    if (view_ && view_->getBackend())
        view_->getBackend()->present(runningScene_.get());
    ++totalFrames_;
    AutoreleasePool::getInstance()->clear();
    if (endRequested_) {
        // Cleared before purge, so calls made during teardown, such as removeFrameService, behave
        // as they do outside a frame.
        inFrame_ = false;
        purge();
    }
}

namespace {

// Seconds of idle wait for a window whose picture does not change.
constexpr double kStillFrameWait = 0.1;

}  // namespace

int Director::mainLoop()
{
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (!ended_) {
        Backend* backend = view_ ? view_->getBackend() : nullptr;
        if (backend && backend->isCloseRequested()) {
            end();
            break;
        }
        // Frames keep to the frame rate on either clock: the manual one only fixes dt. A window
        // whose scene stands still (no timer, update or action, the same picture twice) waits for
        // input up to a tenth of a second instead: posted functions and service answers may come
        // that much later, input comes at once.
        const bool realClock = backend && backend->hasRealClock();
        // The first frames are always ticked normally; waiting starts only once totalFrames_ is
        // above 2.
        const bool standsStill = realClock && animating_ && totalFrames_ > 2 &&
            !renderer_->hasScreenChanged() && !scheduler_->hasTimersOrUpdates() &&
            !actionManager_->hasActions();
        if (standsStill) {
            backend->waitForInput(kStillFrameWait);
        } else {
            // The wait is measured from the last frame, so the time spent working is subtracted.
            // If the work overran, sleep_until returns at once.
            const auto due = last +
                std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(animationInterval_));
            std::this_thread::sleep_until(due);
        }
        const auto now = Clock::now();
        // On the manual clock, dt is always the interval, e.g. 1/60 s no matter how long the frame
        // really took.
        const float dt =
            realClock ? std::chrono::duration<float>(now - last).count() : float(animationInterval_);
        last = now;
        if (animating_) {
            tick(dt);
        } else if (backend) {
            backend->pollEvents();
        }
    }
    return 0;
}

void Director::setAnimationInterval(double seconds)
{
    // Zero and negative intervals are rejected, and the previous interval stays.
    if (seconds <= 0) {
        log("stage: animation interval %f ignored: it must be positive", seconds);
        return;
    }
    animationInterval_ = seconds;
}

FrameServiceId Director::addFrameService(FramePhase phase, std::function<void(float dt)> service)
{
    // Ids only increase, so a removed id is not handed out again.
    const FrameServiceId id = nextServiceId_++;
    services_.push_back({id, phase, std::move(service)});
    return id;
}

void Director::removeFrameService(FrameServiceId id)
{
    // The entry is only emptied, because runServices may be iterating by index. It is erased at
    // once outside a frame, or otherwise after the Render phase.
    for (FrameService& service : services_) {
        if (service.id == id)
            service.run = nullptr;
    }
    if (!inFrame_)
        std::erase_if(services_, [](const FrameService& service) { return !service.run; });
}

void Director::runServices(FramePhase phase, float dt)
{
    // By index and by a copy of the function: a service may add or remove services.
    for (std::size_t index = 0; index < services_.size(); ++index) {
        if (services_[index].phase != phase || !services_[index].run)
            continue;
        const auto run = services_[index].run;
        run(dt);
    }
    // Render is the last phase in tick, so entries removed during the frame are swept here.
    if (phase == FramePhase::Render) {
        std::erase_if(services_, [](const FrameService& service) { return !service.run; });
    }
}

// ---- View

void Director::setOpenGLView(GLView* view)
{
    view_ = view;
}

Size Director::getWinSize() const
{
    return view_ ? view_->getDesignResolutionSize() : Size::ZERO;
}

Size Director::getVisibleSize() const
{
    return view_ ? view_->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const
{
    return view_ ? view_->getVisibleOrigin() : Vec2::ZERO;
}

}  // namespace stage
