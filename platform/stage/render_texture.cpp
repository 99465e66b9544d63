/*
 * Keeps an off-screen Canvas that the shared renderer draws into. begin() pushes it as the
 * renderer's target, and end() pops it so that the recorded draws are replayed into its pixels.
 * updateTexture() then copies those pixels, rows reversed, into the texture that a vertically
 * flipped sprite shows. Saving and screen capture turn canvas pixels into an Image and write it to
 * a path resolved against the writable path.
 */
#include "platform/stage/render_texture.h"

#include <memory>

#include "platform/stage/director.h"
#include "platform/stage/file_utils.h"
#include "platform/stage/log.h"
#include "platform/stage/scene.h"
#include "platform/stage/scheduler.h"

namespace stage {
namespace {

// A name beginning with '/' is taken as absolute; any other name, e.g. "shot.png", is appended to
// the writable path as it stands.
std::string fullSavePath(const std::string& fileName)
{
    if (!fileName.empty() && fileName.front() == '/')
        return fileName;
    return FileUtils::getInstance()->getWritablePath() + fileName;
}

Color4B colorOf(float r, float g, float b, float a)
{
    return Color4F{r, g, b, a}.toColor4B();
}

}  // namespace

RenderTexture::RenderTexture() = default;

RenderTexture::~RenderTexture()
{
    // A texture destroyed between begin() and end() ends its target, so the renderer's target
    // stack no longer refers to this canvas.
    if (drawing_)
        Director::getInstance()->getRenderer().endTarget();
}

RenderTexture* RenderTexture::create(int width, int height, Texture2D::PixelFormat format)
{
    // Held in a unique_ptr so that a failed init deletes the object; on success its initial
    // reference goes to the pool.
    auto texture = std::make_unique<RenderTexture>();
    if (!texture->initWithWidthAndHeight(width, height, format))
        return nullptr;
    texture->autorelease();
    return texture.release();
}

bool RenderTexture::initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat)
{
    if (width <= 0 || height <= 0) {
        log("stage: render texture of %dx%d refused", width, height);
        return false;
    }
    if (!Node::init())
        return false;
    // The canvas starts transparent, and updateTexture runs before the sprite is made, so the
    // sprite is created from a texture that already has the canvas's pixels and size.
    canvas_.resize(width, height);
    texture_ = makeRef<Texture2D>();
    updateTexture();
    sprite_ = Sprite::createWithTexture(texture_.get());
    // The texture stores rows bottom-up, so the flip shows the picture upright.
    sprite_->setFlippedY(true);
    return true;
}

void RenderTexture::begin()
{
    // A second begin() without end() is ignored, so only one target is pushed for this texture.
    if (drawing_)
        return;
    Director::getInstance()->getRenderer().beginTarget(&canvas_);
    drawing_ = true;
}

void RenderTexture::beginWithClear(float r, float g, float b, float a)
{
    // The clear goes straight to the pixels before recording starts, so everything drawn
    // afterwards lies over it.
    canvas_.clear(colorOf(r, g, b, a));
    begin();
}

void RenderTexture::end()
{
    if (!drawing_)
        return;
    // endTarget replays the recorded draws into canvas_; only after that are the pixels complete
    // enough to copy into the texture.
    Director::getInstance()->getRenderer().endTarget();
    drawing_ = false;
    updateTexture();
}

void RenderTexture::clear(float r, float g, float b, float a)
{
    if (drawing_)
        Director::getInstance()->getRenderer().flush();  // what was drawn before the clear goes first
    // flush also empties the recorded list, so the draws made before the clear are not replayed
    // over the cleared pixels at end().
    canvas_.clear(colorOf(r, g, b, a));
    // While drawing, end() refreshes the texture; otherwise it is refreshed here.
    if (!drawing_)
        updateTexture();
}

void RenderTexture::updateTexture()
{
    const int width = canvas_.getWidth();
    const int height = canvas_.getHeight();
    // Canvas rows run top to bottom, so texture row y takes canvas row height - 1 - y: with height
    // 4, texture row 0 is canvas row 3. The pixels stay premultiplied.
    std::vector<std::uint32_t> rows(canvas_.getPixelVector().size());
    for (int y = 0; y < height; ++y) {
        std::copy_n(canvas_.getPixels() + std::ptrdiff_t(height - 1 - y) * width, width,
                    rows.data() + std::ptrdiff_t(y) * width);
    }
    texture_->initWithPremultipliedPixels(std::move(rows), width, height);
}

Image* RenderTexture::newImage() const
{
    return canvas_.newImage();
}

bool RenderTexture::saveToFile(const std::string& fileName, bool isRGBA,
                               std::function<void(RenderTexture*, const std::string&)> callback)
{
    const std::string path = fullSavePath(fileName);
    RefPtr<Image> image = canvas_.newImage();
    const bool saved = image && image->saveToFile(path, !isRGBA);
    if (saved && callback) {
        // The RefPtr keeps this texture alive until the deferred callback has run on the main
        // thread.
        RefPtr<RenderTexture> self(this);
        Director::getInstance()->getScheduler()->performFunctionInMainThread(
            [self, path, callback = std::move(callback)] { callback(self.get(), path); });
    }
    return saved;
}

std::string RenderTexture::getDescription() const
{
    return describeAs("RenderTexture") + " " + std::to_string(canvas_.getWidth()) + "x" +
        std::to_string(canvas_.getHeight());
}

void RenderTexture::draw(Renderer& renderer, const AffineTransform& transform)
{
    if (sprite_)
        sprite_->visit(renderer, transform);
}

namespace utils {

Image* captureFrame()
{
    Director* director = Director::getInstance();
    // Without a view or a running scene the result is null. Otherwise the scene is rendered into
    // the renderer's screen at the window size and read back as an image.
    if (!director->getOpenGLView() || !director->getRunningScene())
        return nullptr;
    return director->getRenderer()
        .renderScene(director->getRunningScene(), director->getWinSize())
        .newImage();
}

void captureScreen(std::function<void(bool succeeded, const std::string& outputFile)> afterCaptured,
                   const std::string& fileName)
{
    Director* director = Director::getInstance();
    // The id lives in a shared_ptr because the callback needs it, but it is only known after
    // addFrameService returns; it has been stored by the time the callback runs.
    auto id = std::make_shared<FrameServiceId>(0);
    *id = director->addFrameService(FramePhase::Render,
                                    [id, fileName, afterCaptured = std::move(afterCaptured)](float) {
                                        // Removing itself first makes the service run once.
                                        Director::getInstance()->removeFrameService(*id);
                                        const std::string path = fullSavePath(fileName);
                                        RefPtr<Image> frame = captureFrame();
                                        const bool saved = frame && frame->saveToFile(path);
                                        if (afterCaptured)
                                            afterCaptured(saved, path);
                                    });
}

}  // namespace utils
}  // namespace stage
