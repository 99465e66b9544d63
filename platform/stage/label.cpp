/*
 * A node that shows text in one of two modes. In TrueType mode the string is laid out with
 * layoutText at the configured font and size, and draw renders it into an alpha texture that is
 * reused until a relayout or alignment change marks it stale. In character-map mode each byte of
 * the string picks a fixed-size cell of a picture, and a missing picture draws a placeholder box
 * instead. The create functions build labels through makeLabel and return them autoreleased.
 * Setters that change the text's extent call relayout, which resets the content size.
 */
#include "platform/stage/label.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/stage/director.h"
#include "platform/stage/file_utils.h"
#include "platform/stage/log.h"
#include "platform/stage/renderer.h"
#include "platform/stage/sprite.h"
#include "platform/stage/texture_cache.h"

namespace stage {
namespace {

// The unique_ptr deletes the label if init fails, so a failed create returns null. On success the
// label is autoreleased and the caller gets the raw pointer.
template <typename Init> Label* makeLabel(Init&& init)
{
    auto label = std::make_unique<Label>();
    if (!init(*label))
        return nullptr;
    label->autorelease();
    return label.release();
}

// Multiplies two 0-255 channels and scales the product back to 0-255 with rounding. 255 and 128
// give (32640 + 127) / 255 = 128, and 128 and 128 give 64.
std::uint8_t scaled(std::uint8_t first, std::uint8_t second)
{
    return std::uint8_t((unsigned(first) * second + 127) / 255);
}

}  // namespace

Label::Label() = default;

Label* Label::create()
{
    return createObject<Label>();
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    return makeLabel([&](Label& label) {
        return label.initWithTTF(text, fontFile, fontSize, dimensions, hAlignment, vAlignment);
    });
}

Label* Label::createWithTTF(const TTFConfig& config, const std::string& text, TextHAlignment hAlignment,
                            int maxLineWidth)
{
    // maxLineWidth becomes a width with height 0, so text wraps at it and the label's height
    // follows the text.
    return createWithTTF(text, config.fontFilePath, config.fontSize, Size(float(maxLineWidth), 0), hAlignment,
                         TextVAlignment::TOP);
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment,
                                   TextVAlignment vAlignment)
{
    // An empty font file sends the cache straight to the fallback font without logging; the system
    // font name is only recorded.
    Label* label = createWithTTF(text, "", fontSize, dimensions, hAlignment, vAlignment);
    if (label)
        label->systemFontName_ = fontName;
    return label;
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                int startCharMap)
{
    // A missing picture is logged but still yields a label, which then draws a placeholder. The
    // texture overload below refuses a null texture.
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(charMapFile);
    if (!texture)
        log("stage: no character map picture %s", charMapFile.c_str());
    return makeLabel([&](Label& label) {
        return label.initWithCharMap(texture, itemWidth, itemHeight, startCharMap, true);
    });
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    return makeLabel([&](Label& label) {
        return label.initWithCharMap(texture, itemWidth, itemHeight, startCharMap, false);
    });
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    auto label = std::make_unique<LabelTTF>();
    // Code that measures text makes these often: a font name that is not a file is not logged.
    const bool installed = !fontName.empty() && FileUtils::getInstance()->isFileExist(fontName);
    if (!label->initWithTTF(text, installed ? fontName : kFallbackFontPath, fontSize, dimensions, hAlignment,
                            vAlignment))
        return nullptr;
    label->autorelease();
    return label.release();
}

bool Label::init()
{
    if (!Node::init())
        return false;
    // Labels are centred on their position by default.
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return true;
}

bool Label::initWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                        const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    if (!init())
        return false;
    text_ = text;
    config_ = TTFConfig{fontFile, fontSize};
    dimensions_ = dimensions;
    hAlignment_ = hAlignment;
    vAlignment_ = vAlignment;
    // Clears character-map state, so a label re-initialised with a font draws as TrueType text.
    charMap_.reset();
    isCharMap_ = false;
    relayout();
    return true;
}

bool Label::initWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    return initWithCharMap(texture, itemWidth, itemHeight, startCharMap, false);
}

bool Label::initWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap,
                            bool missingAllowed)
{
    // Checked before init(), so a refused map leaves the node untouched. Item sizes of 0 would
    // otherwise divide by zero in draw.
    if ((!texture && !missingAllowed) || itemWidth <= 0 || itemHeight <= 0) {
        log("stage: character map of %dx%d items refused", itemWidth, itemHeight);
        return false;
    }
    if (!init())
        return false;
    isCharMap_ = true;
    charMap_ = texture;
    itemWidth_ = itemWidth;
    itemHeight_ = itemHeight;
    startCharMap_ = startCharMap;
    relayout();
    return true;
}

// ---- Text and look

void Label::setString(const std::string& text)
{
    // With the same text there is no new layout, and the rendered texture stays current.
    if (text == text_)
        return;
    text_ = text;
    relayout();
}

int Label::getStringNumLines() const
{
    if (isCharMap_)
        return text_.empty() ? 0 : 1;
    return int(layout_.lines.size());
}

void Label::setTTFConfig(const TTFConfig& config)
{
    config_ = config;
    relayout();
}

void Label::setSystemFontSize(float fontSize)
{
    config_.fontSize = fontSize;
    relayout();
}

void Label::setTextColor(const Color4B& color)
{
    // There is no relayout or re-render, because the texture holds white coverage and this colour
    // is applied as a tint in draw.
    textColor_ = color;
}

void Label::enableOutline(const Color4B&, int outlineSize)
{
    outlineSize_ = std::max(outlineSize, 1);
}

void Label::enableShadow(const Color4B&, const Size&, int)
{
    shadowEnabled_ = true;
}

void Label::disableEffect()
{
    outlineSize_ = 0;
    shadowEnabled_ = false;
}

void Label::setDimensions(float width, float height)
{
    // Negative sizes become 0, which relayout reads as following the text on that side.
    dimensions_ = Size(std::max(0.0f, width), std::max(0.0f, height));
    relayout();
}

void Label::setHorizontalAlignment(TextHAlignment alignment)
{
    hAlignment_ = alignment;
    renderedIsCurrent_ = false;
}

void Label::setVerticalAlignment(TextVAlignment alignment)
{
    vAlignment_ = alignment;
    renderedIsCurrent_ = false;
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    setHorizontalAlignment(hAlignment);
    setVerticalAlignment(vAlignment);
}

Size Label::charMapTextSize() const
{
    // One cell per byte in a single row: "AB" with 16 x 24 items is 32 x 24. Empty text has height
    // 0 too.
    return {float(text_.size()) * float(itemWidth_), text_.empty() ? 0.0f : float(itemHeight_)};
}

void Label::relayout()
{
    renderedIsCurrent_ = false;
    Size textSize;
    if (isCharMap_) {
        textSize = charMapTextSize();
    } else {
        // The font size is rounded to whole pixels, so 12.6 opens the font at 13. With no usable
        // font the layout is empty and nothing is drawn.
        font_ = FontCache::getInstance().getFont(config_.fontFilePath, int(std::lround(config_.fontSize)));
        layout_ = layoutText(font_, text_, dimensions_.width);
        textSize = layout_.size;
    }
    // Both dimensions fix the content size. A width alone fixes the width and takes the text's
    // height: 200 x 0 with three lines of 20 gives 200 x 60. With no width the content size is the
    // text's size.
    if (dimensions_.width > 0 && dimensions_.height > 0) {
        setContentSize(dimensions_);
    } else if (dimensions_.width > 0) {
        setContentSize(Size(dimensions_.width, textSize.height));
    } else {
        setContentSize(textSize);
    }
}

std::string Label::getDescription() const
{
    return describeAs("Label") + " \"" + text_ + "\"" + (isCharMap_ && !charMap_ ? " (placeholder)" : "");
}

// ---- Drawing

void Label::draw(Renderer& renderer, const AffineTransform& transform)
{
    const Size& size = getContentSize();
    if (text_.empty() || size.width <= 0 || size.height <= 0)
        return;
    const Color3B color = getDisplayedColor();
    const std::uint8_t alpha = getDisplayedOpacity();
    if (!isCharMap_) {
        // The texture is rendered lazily at the current content size, once after each change that
        // cleared renderedIsCurrent_.
        if (!renderedIsCurrent_) {
            rendered_ = renderText(font_, layout_, size, hAlignment_, vAlignment_);
            renderedIsCurrent_ = true;
        }
        if (!rendered_)
            return;
        // The text colour is multiplied by the node's displayed colour, and its alpha by the
        // displayed opacity.
        const Color4B tint{scaled(textColor_.r, color.r), scaled(textColor_.g, color.g),
                           scaled(textColor_.b, color.b), scaled(textColor_.a, alpha)};
        renderer.drawTexture(*rendered_, Rect(Vec2::ZERO, size), Rect(Vec2::ZERO, size), transform, tint);
        return;
    }
    if (!charMap_) {
        // A missing picture: one box of the text's size, labelled with the text it stands for.
        drawPlaceholder(renderer, transform, size, text_, float(alpha) / 255.0f, placeholderLabel_);
        return;
    }
    const Size textSize = charMapTextSize();
    float left = 0;
    if (hAlignment_ == TextHAlignment::CENTER)
        left = (size.width - textSize.width) / 2;
    if (hAlignment_ == TextHAlignment::RIGHT)
        left = size.width - textSize.width;
    // Example: box height 40 and text height 24 give bottom 16 for TOP, 8 for CENTER and 0 for
    // BOTTOM. Text wider than the box gets a negative left under CENTER or RIGHT.
    float bottom = size.height - textSize.height;
    if (vAlignment_ == TextVAlignment::CENTER)
        bottom = (size.height - textSize.height) / 2;
    if (vAlignment_ == TextVAlignment::BOTTOM)
        bottom = 0;
    // Only whole cells count: a 160 x 48 picture of 16 x 24 items has 10 columns and 20 cells.
    const int columns = charMap_->getPixelsWide() / itemWidth_;
    const int cells = columns * (charMap_->getPixelsHigh() / itemHeight_);
    // Character maps take only the node's colour and opacity.
    const Color4B tint{color.r, color.g, color.b, alpha};
    for (std::size_t index = 0; index < text_.size(); ++index) {
        // Each byte picks cell (byte minus startCharMap), and bytes outside the map are skipped
        // but keep their column. Example: startCharMap 48 and 'A' (65) give cell 17, read from x
        // 112, y 24.
        const int cell = int(static_cast<unsigned char>(text_[index])) - startCharMap_;
        if (cell < 0 || cell >= cells)
            continue;
        const Rect source(float(cell % columns * itemWidth_), float(cell / columns * itemHeight_),
                          float(itemWidth_), float(itemHeight_));
        const Rect destination(left + float(index) * float(itemWidth_), bottom, float(itemWidth_),
                               float(itemHeight_));
        renderer.drawTexture(*charMap_, source, destination, transform, tint);
    }
}

}  // namespace stage
