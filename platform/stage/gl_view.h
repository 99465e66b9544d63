// The view: the window of the director, with its frame size, the design resolution and its
// policy, and the back end that shows frames and delivers input. Named after what the
// system's start-up code calls (GLView, GLViewImpl::createWithRect).
#pragma once

#include <memory>
#include <string>

#include "platform/stage/backend.h"
#include "platform/stage/geometry.h"
#include "platform/stage/gl_state.h"
#include "platform/stage/ref.h"

namespace stage {

enum class ResolutionPolicy {
    EXACT_FIT,     // the design area fills the frame, stretched
    NO_BORDER,     // the design area covers the frame, cut at two sides
    SHOW_ALL,      // the whole design area stays visible, with bars at two sides
    FIXED_HEIGHT,  // the design height fills the frame; the width follows
    FIXED_WIDTH,   // the design width fills the frame; the height follows
};

class GLView : public Ref {
public:
    // backendName "" takes defaultBackendName(): $KV_STAGE_BACKEND, else a window when a display
    // is there (headless when that window cannot open), else headless. Null when the back end
    // is unknown or cannot open the window.
    static GLView* createWithRect(const std::string& title, const Rect& rect, float frameZoomFactor = 1.0f,
                                  const std::string& backendName = "");
    ~GLView() override;

    // Kept for start-up code that sets them before the window exists; frames here are always
    // 8-bit RGBA drawn by the software renderer.
    static void setGLContextAttrs(const GLContextAttrs& attributes);
    static GLContextAttrs getGLContextAttrs();

    // Window
    const std::string& getTitle() const { return title_; }
    const Size& getFrameSize() const { return frameSize_; }
    void setFrameSize(float width, float height);
    float getFrameZoomFactor() const { return frameZoomFactor_; }
    void end();
    bool isOpen() const { return backend_ != nullptr; }
    Backend* getBackend() const { return backend_.get(); }  // null after end()

    // Design resolution
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const { return designSize_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }
    // The part of the design area that the frame shows, and where it starts.
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Where the design area lies in the frame, in frame pixels (origin bottom left).
    Rect getViewPortRect() const;
    // A frame pixel with the origin at the top left (as windows report them) to design points.
    Vec2 convertFramePixelToPoint(const Vec2& pixel) const;

private:
    GLView() = default;
    void updateScale();

    std::string title_;
    Size frameSize_;
    float frameZoomFactor_ = 1;
    Size designSize_;
    ResolutionPolicy policy_ = ResolutionPolicy::SHOW_ALL;
    float scaleX_ = 1;
    float scaleY_ = 1;
    std::unique_ptr<Backend> backend_;
};

using GLViewImpl = GLView;

}  // namespace stage
