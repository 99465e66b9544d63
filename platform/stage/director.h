// The director: the one running scene, the frame loop and the services every node uses
// (scheduler, action manager, event dispatcher). One frame, in this order:
//   Input (back-end events, input services) -> functions posted from other threads ->
//   Network services (HTTP answers) -> Media services (audio clocks) -> timers -> actions ->
//   scene swap -> Render services and present -> autorelease pool.
// tick(dt) runs exactly one frame; mainLoop() runs frames on the back end's clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/stage/geometry.h"
#include "platform/stage/gl_view.h"
#include "platform/stage/ref.h"

namespace stage {

class ActionManager;
class EventDispatcher;
class Renderer;
class TextureCache;
class Scene;
class Scheduler;

// Where a frame service runs within the frame (see the order above).
enum class FramePhase {
    Input,    // after the back end's events
    Network,  // after posted functions: HTTP answers
    Media,    // before timers: audio clocks advance and finish callbacks run
    Render,   // after the scene swap, before the frame is presented
};

using FrameServiceId = std::uint64_t;

class Director {
public:
    static Director* getInstance();

    // Scenes
    // The first scene; like replaceScene, it runs from the scene swap of the next frame.
    void runWithScene(Scene* scene);
    // The new scene becomes the running one at the scene swap of the frame being run, or of the
    // next frame when called between frames; the old one then exits and is released. The last
    // call before a swap wins.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return runningScene_.get(); }
    // Ends the application: after the current frame (at once between frames) the scenes exit,
    // timers, actions and the view are dropped and mainLoop() returns.
    void end();
    bool isEnded() const { return ended_; }
    // For tests: as end(), then ready for a new runWithScene; frame services stay registered.
    void reset();

    // Frame
    // Runs exactly one frame with dt seconds of frame time.
    void tick(float dt);
    // Runs frames until end() or until the back end's window closes; returns 0.
    int mainLoop();
    double getAnimationInterval() const { return animationInterval_; }
    void setAnimationInterval(double seconds);  // Fails (logged) unless positive.
    // Frames of mainLoop stop and go on again (the window went to the background and back).
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    float getDeltaTime() const { return deltaTime_; }  // dt of the frame being run or last run
    std::uint64_t getTotalFrames() const { return totalFrames_; }
    bool isInFrame() const { return inFrame_; }

    // Services run at their place in every frame, in the order they were added within a phase.
    FrameServiceId addFrameService(FramePhase phase, std::function<void(float dt)> service);
    void removeFrameService(FrameServiceId id);  // safe from inside a service

    // View
    GLView* getOpenGLView() const { return view_.get(); }
    void setOpenGLView(GLView* view);
    // The design size (the window size in points), the visible part of it and its origin; all
    // zero before a view is set.
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    // Services
    Scheduler* getScheduler() const { return scheduler_.get(); }
    ActionManager* getActionManager() const { return actionManager_.get(); }
    EventDispatcher* getEventDispatcher() const { return eventDispatcher_.get(); }
    // The software renderer that draws frames, captures and render textures.
    Renderer& getRenderer() const { return *renderer_; }
    TextureCache* getTextureCache() const { return textureCache_.get(); }
    // Drops textures and sprite frames that nothing but their caches holds.
    void purgeCachedData();

private:
    Director();
    ~Director() = delete;  // lives to process end

    struct FrameService {
        FrameServiceId id = 0;
        FramePhase phase = FramePhase::Input;
        std::function<void(float)> run;
    };

    void runServices(FramePhase phase, float dt);
    void swapScene();
    void purge();

    RefPtr<Scheduler> scheduler_;
    RefPtr<ActionManager> actionManager_;
    RefPtr<EventDispatcher> eventDispatcher_;
    std::unique_ptr<Renderer> renderer_;
    RefPtr<TextureCache> textureCache_;
    RefPtr<GLView> view_;
    RefPtr<Scene> runningScene_;
    RefPtr<Scene> nextScene_;
    std::vector<FrameService> services_;
    FrameServiceId nextServiceId_ = 1;
    double animationInterval_ = 1.0 / 60;
    float deltaTime_ = 0;
    std::uint64_t totalFrames_ = 0;
    bool inFrame_ = false;
    bool ended_ = false;
    bool endRequested_ = false;
    bool animating_ = true;
};

}  // namespace stage
