/*
 * Builds sprites from picture files, textures or sprite frames and draws them, falling back to a
 * labelled placeholder box when a picture is missing. Loading by file name or by frame goes
 * through usePictureFile. That call loads via the texture cache and either sets the texture
 * rectangle, which sets the content size, or switches to placeholder state with a requested or
 * default size. Drawing maps a unit region of the node onto the matching part of the texture
 * rectangle. Placeholders are drawn instead by drawPlaceholder, which caches the rendered name
 * label in the sprite.
 */
#include "platform/stage/sprite.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/stage/director.h"
#include "platform/stage/file_utils.h"
#include "platform/stage/internal/text_layout.h"
#include "platform/stage/log.h"
#include "platform/stage/renderer.h"
#include "platform/stage/sprite_frame_cache.h"
#include "platform/stage/texture_cache.h"

namespace stage {
namespace {

// The sprite is held by unique_ptr until init succeeds, so a failed init destroys it and yields
// null; only a ready sprite reaches autoreleased.
template <typename Init> Sprite* makeSprite(Init&& init)
{
    auto sprite = std::make_unique<Sprite>();
    if (!init(*sprite))
        return nullptr;
    return autoreleased(std::move(sprite));
}

Rect wholeTexture(const Texture2D* texture)
{
    // A null texture gives a zero rectangle and thus zero content size.
    return texture ? Rect(0, 0, float(texture->getPixelsWide()), float(texture->getPixelsHigh()))
                   : Rect::ZERO;
}

}  // namespace

Sprite::Sprite() = default;

Sprite* Sprite::create()
{
    return createObject<Sprite>();
}

Sprite* Sprite::create(const std::string& fileName)
{
    // usePictureFile returns false when it leaves a placeholder; accepting isPlaceholder here
    // turns that into a returned sprite.
    return makeSprite(
        [&](Sprite& sprite) { return sprite.initWithFile(fileName) || sprite.isPlaceholder(); });
}

Sprite* Sprite::create(const std::string& fileName, const Rect& rect)
{
    return makeSprite(
        [&](Sprite& sprite) { return sprite.initWithFile(fileName, rect) || sprite.isPlaceholder(); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture)
{
    return makeSprite([&](Sprite& sprite) { return sprite.initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect)
{
    return makeSprite([&](Sprite& sprite) { return sprite.initWithTexture(texture, rect); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame)
{
    return makeSprite([&](Sprite& sprite) { return sprite.initWithSpriteFrame(frame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName)
{
    return makeSprite([&](Sprite& sprite) {
        if (!sprite.init())
            return false;
        // Always succeeds after init, since a missing name ends in showPlaceholder inside
        // setSpriteFrame.
        sprite.setSpriteFrame(frameName);
        return true;
    });
}

Sprite* Sprite::createInstalledOrPlaceholder(const std::string& name, PictureKind kind)
{
    // Existence is checked first, so a missing frame or file goes straight to showPlaceholder and
    // skips the logging paths.
    if (kind == PictureKind::SheetFrame) {
        if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) {
            return createWithSpriteFrame(frame);
        }
    } else if (FileUtils::getInstance()->isFileExist(name)) {
        return create(name);  // an unreadable file is logged and shows a placeholder
    }
    return makeSprite([&](Sprite& sprite) {
        if (!sprite.init())
            return false;
        sprite.showPlaceholder(name);
        return true;
    });
}

bool Sprite::init()
{
    if (!Node::init())
        return false;
    // Sprites are anchored at their centre.
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return true;
}

bool Sprite::initWithFile(const std::string& fileName)
{
    return init() && usePictureFile(fileName, nullptr);
}

bool Sprite::initWithFile(const std::string& fileName, const Rect& rect)
{
    return init() && usePictureFile(fileName, &rect);
}

bool Sprite::initWithTexture(Texture2D* texture)
{
    return initWithTexture(texture, wholeTexture(texture));
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect)
{
    // A null texture fails before init runs.
    if (!texture || !init())
        return false;
    texture_ = texture;
    // Clearing these means the description shows no file and drawRegion draws the texture rather
    // than a placeholder.
    fileName_.clear();
    placeholder_ = false;
    setTextureRect(rect);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame)
{
    if (!frame || !init())
        return false;
    setSpriteFrame(frame);
    return true;
}

bool Sprite::usePictureFile(const std::string& fileName, const Rect* rect)
{
    // The name is kept even on failure so the placeholder can show and describe it.
    fileName_ = fileName;
    texture_ = Director::getInstance()->getTextureCache()->addImage(fileName);
    placeholder_ = !texture_;
    if (placeholder_) {
        textureRect_ = Rect::ZERO;
        const Size size =
            rect && rect->size.width > 0 ? rect->size : Size(kPlaceholderSide, kPlaceholderSide);
        setContentSize(size);
        return false;
    }
    // Without a rectangle the whole texture is used: a 128 by 32 image gives rect (0,0,128,32) and
    // content size 128 by 32.
    setTextureRect(rect ? *rect : wholeTexture(texture_.get()));
    return true;
}

// ---- Picture

void Sprite::setTexture(Texture2D* texture)
{
    texture_ = texture;
    placeholder_ = false;
    fileName_.clear();
    setTextureRect(wholeTexture(texture));
}

void Sprite::setTexture(const std::string& fileName)
{
    usePictureFile(fileName, nullptr);
}

void Sprite::setTextureRect(const Rect& rect)
{
    textureRect_ = rect;
    // Replaces any size set earlier; a content size set after this is what stretches the picture.
    setContentSize(rect.size);
}

void Sprite::setSpriteFrame(SpriteFrame* frame)
{
    if (!frame)
        return;
    // Held so getSpriteFrame returns this frame.
    frame_ = frame;
    const Rect& rect = frame->getRect();
    // A frame rectangle with zero width or height shows its whole texture.
    usePictureFile(frame->getTextureFileName(),
                   rect.size.width > 0 && rect.size.height > 0 ? &rect : nullptr);
}

void Sprite::setSpriteFrame(const std::string& frameName)
{
    if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName)) {
        setSpriteFrame(frame);
        return;
    }
    log("stage: no sprite frame named %s", frameName.c_str());
    // The frame name doubles as the placeholder label.
    showPlaceholder(frameName);
}

void Sprite::showPlaceholder(const std::string& name)
{
    // Dropping frame and texture leaves getSpriteFrame and drawRegion only the placeholder state
    // to go by.
    frame_.reset();
    texture_.reset();
    fileName_ = name;
    placeholder_ = true;
    textureRect_ = Rect::ZERO;
    setContentSize(Size(kPlaceholderSide, kPlaceholderSide));
}

SpriteFrame* Sprite::getSpriteFrame() const
{
    // A held frame is returned as is; otherwise a new one is made from the file name and rectangle
    // on each call.
    if (frame_)
        return frame_.get();
    // Like the engine, a sprite always answers with a frame of what it shows.
    SpriteFrame* frame = SpriteFrame::create(fileName_, textureRect_);
    return frame;
}

std::string Sprite::getDescription() const
{
    std::string text = describeAs("Sprite");
    if (!fileName_.empty())
        text += " file=" + fileName_;
    if (placeholder_)
        text += " (placeholder)";
    return text;
}

// ---- Drawing

void Sprite::draw(Renderer& renderer, const AffineTransform& transform)
{
    // The unit rectangle (0,0,1,1) draws the whole picture.
    drawRegion(renderer, transform, Rect(0, 0, 1, 1));
}

void Sprite::drawRegion(Renderer& renderer, const AffineTransform& transform, const Rect& region)
{
    // Only the placeholder uses this 0..1 opacity; the texture path passes the 0..255 value in its
    // tint.
    const float opacity = float(getDisplayedOpacity()) / 255.0f;
    if (placeholder_) {
        drawPlaceholder(renderer, transform, getContentSize(), fileName_, opacity, placeholderLabel_);
        return;
    }
    // Nothing is drawn without a texture or for an empty region.
    if (!texture_ || region.size.width <= 0 || region.size.height <= 0)
        return;
    // With textureRect (10,20,100,50) and the lower half (0,0,1,0.5), the source is
    // (10,45,100,25), the bottom rows in texture space.
    const Size& size = textureRect_.size;
    // Texture rows run downwards: the region's top edge is its distance from the rectangle's top.
    const Rect source(textureRect_.origin.x + region.getMinX() * size.width,
                      textureRect_.origin.y + (1 - region.getMaxY()) * size.height,
                      region.size.width * size.width, region.size.height * size.height);
    // The rectangle fills the content size: a sprite given another size shows its picture stretched.
    const Size& shown = getContentSize();
    // In node points, y up: the same lower half covers (0,0,w,h/2) of the content size.
    const Rect destination(region.getMinX() * shown.width, region.getMinY() * shown.height,
                           region.size.width * shown.width, region.size.height * shown.height);
    const Color3B color = getDisplayedColor();
    const Color4B tint{color.r, color.g, color.b, getDisplayedOpacity()};
    renderer.drawTexture(*texture_, source, destination, transform, tint, isFlippedX(), isFlippedY());
}

void drawPlaceholder(Renderer& renderer, const AffineTransform& transform, const Size& size,
                     const std::string& name, float opacity, RefPtr<Texture2D>& labelCache)
{
    // Empty or fully transparent boxes draw nothing and are not reported to the renderer.
    if (size.width <= 0 || size.height <= 0 || opacity <= 0)
        return;
    renderer.notePlaceholder(name);
    const Color4F fill{0.55f, 0.55f, 0.6f, 0.75f * opacity};
    const Color4F border{0.25f, 0.25f, 0.3f, opacity};
    // The fill takes three quarters of the opacity, then a border 2 wide at full opacity goes
    // round the corners in order.
    renderer.fillConvexPolygon({{0, 0}, {size.width, 0}, {size.width, size.height}, {0, size.height}},
                               transform, fill);
    const Vec2 corners[4] = {{0, 0}, {size.width, 0}, {size.width, size.height}, {0, size.height}};
    for (int side = 0; side < 4; ++side)
        renderer.drawLine(corners[side], corners[(side + 1) % 4], 2, transform, border);
    // The label texture is rendered at the box size, so it is rebuilt only when absent or when
    // that size changed.
    if (!labelCache || labelCache->getContentSize() != size) {
        // Only the part after the last '/' is shown; a name without '/' is shown whole, because
        // npos + 1 wraps to 0.
        const std::string shown = name.substr(name.find_last_of('/') + 1);
        // A quarter of the box height clamped to 8..16: a box 64 high gives 16 and one 40 high
        // gives 10; text wraps 4 points narrower than the box.
        TTF_Font* font = FontCache::getInstance().getFont("", int(std::clamp(size.height / 4, 8.0f, 16.0f)));
        labelCache = renderText(font, layoutText(font, shown, size.width - 4), size, TextHAlignment::CENTER,
                                TextVAlignment::CENTER);
    }
    // If rendering produced no texture, only the box is drawn.
    if (labelCache) {
        // Opacity is clamped before scaling to a byte: 0.5 gives 128.
        const Color4B tint{20, 20, 30, std::uint8_t(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 255.0f))};
        renderer.drawTexture(*labelCache, Rect(Vec2::ZERO, size), Rect(Vec2::ZERO, size), transform, tint);
    }
}

}  // namespace stage
