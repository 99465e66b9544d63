/*
 * Creates the view around a back end and keeps the design-to-frame scale up to date.
 * createWithRect, setFrameSize and setDesignResolutionSize each end in updateScale, whose scales
 * feed the visible-area, viewport and pixel-conversion methods. The view owns the back end and
 * releases it in end(), which the destructor also calls. Context attributes are kept in one static
 * shared by all views, which only stores and returns them.
 */
#include "platform/stage/gl_view.h"

#include <algorithm>

#include "platform/stage/log.h"

namespace stage {

GLView* GLView::createWithRect(const std::string& title, const Rect& rect, float frameZoomFactor,
                               const std::string& backendName)
{
    bool fromDisplay = false;
    const std::string chosen = backendName.empty() ? defaultBackendName(&fromDisplay) : backendName;
    std::unique_ptr<Backend> backend = createBackend(chosen);
    if (!backend)
        return nullptr;
    // backend is replaced by the headless one before that open is tried; if creating it fails,
    // null is returned without another open.
    if (!backend->open(title, rect.size)) {
        log("stage: the %s back end could not open the window \"%s\"", backend->getName().c_str(),
            title.c_str());
        // A display that was only guessed from the environment: the program runs on without a window.
        if (!fromDisplay || !(backend = createBackend("headless")) || !backend->open(title, rect.size))
            return nullptr;
    }
    std::unique_ptr<GLView> view(new GLView());
    view->title_ = title;
    view->frameSize_ = rect.size;
    view->frameZoomFactor_ = frameZoomFactor;
    // The design size starts as the frame size, so both scales are 1 until setDesignResolutionSize
    // is called.
    view->designSize_ = rect.size;
    view->backend_ = std::move(backend);
    view->updateScale();
    view->autorelease();
    return view.release();
}

namespace {

GLContextAttrs& contextAttributes()
{
    static GLContextAttrs attributes;
    return attributes;
}

}  // namespace

void GLView::setGLContextAttrs(const GLContextAttrs& attributes)
{
    contextAttributes() = attributes;
}

GLContextAttrs GLView::getGLContextAttrs()
{
    return contextAttributes();
}

GLView::~GLView()
{
    end();
}

void GLView::setFrameSize(float width, float height)
{
    frameSize_ = Size(width, height);
    if (backend_)
        backend_->setFrameSize(frameSize_);
    updateScale();
}

void GLView::end()
{
    if (!backend_)
        return;
    backend_->close();
    backend_.reset();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy)
{
    if (width <= 0 || height <= 0) {
        log("stage: design resolution %gx%g ignored: both sides must be positive", double(width),
            double(height));
        return;
    }
    designSize_ = Size(width, height);
    policy_ = policy;
    updateScale();
}

void GLView::updateScale()
{
    // This guards the divisions below: a zero design size comes from an empty rect given to
    // createWithRect.
    if (designSize_.width <= 0 || designSize_.height <= 0)
        return;
    scaleX_ = frameSize_.width / designSize_.width;
    scaleY_ = frameSize_.height / designSize_.height;
    switch (policy_) {
    case ResolutionPolicy::EXACT_FIT:
        break;
    case ResolutionPolicy::NO_BORDER:
        // For a frame of 1280×720 and a design of 960×640, the scales are 1.333 and 1.125.
        // NO_BORDER takes 1.333 and crops the top and bottom, while SHOW_ALL takes 1.125 and
        // leaves bars at the sides.
        scaleX_ = scaleY_ = std::max(scaleX_, scaleY_);
        break;
    case ResolutionPolicy::SHOW_ALL:
        scaleX_ = scaleY_ = std::min(scaleX_, scaleY_);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        scaleX_ = scaleY_;
        // The design width is rewritten to fill the frame, so later calls start from the adjusted
        // size; in the example above it becomes 1280/1.125 ≈ 1137.8.
        designSize_.width = frameSize_.width / scaleX_;
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        scaleY_ = scaleX_;
        designSize_.height = frameSize_.height / scaleY_;
        break;
    }
}

Size GLView::getVisibleSize() const
{
    if (policy_ == ResolutionPolicy::NO_BORDER) {
        // Only NO_BORDER shows less than the design area. In the example above it shows 1280/1.333
        // × 720/1.333 = 960 × 540, and the origin below is 50 points up.
        return {frameSize_.width / scaleX_, frameSize_.height / scaleY_};
    }
    return designSize_;
}

Vec2 GLView::getVisibleOrigin() const
{
    if (policy_ == ResolutionPolicy::NO_BORDER) {
        return {(designSize_.width - frameSize_.width / scaleX_) / 2,
                (designSize_.height - frameSize_.height / scaleY_) / 2};
    }
    return Vec2::ZERO;
}

Rect GLView::getViewPortRect() const
{
    const float width = designSize_.width * scaleX_;
    const float height = designSize_.height * scaleY_;
    // The scaled design area is centred in the frame; with SHOW_ALL in the example above it is
    // 1080×720 at x = 100.
    return {(frameSize_.width - width) / 2, (frameSize_.height - height) / 2, width, height};
}

Vec2 GLView::convertFramePixelToPoint(const Vec2& pixel) const
{
    const Rect viewPort = getViewPortRect();
    // Windows count y down from the top while design points count up from the bottom, so y is
    // flipped against the frame height before the viewport offset and scale are removed.
    const float fromBottom = frameSize_.height - pixel.y;
    return {(pixel.x - viewPort.origin.x) / scaleX_, (fromBottom - viewPort.origin.y) / scaleY_};
}

}  // namespace stage
