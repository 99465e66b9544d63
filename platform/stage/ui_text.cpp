/*
 * Shows text_ through a label that refreshLabel rebuilds whenever the text, font, size or area
 * changes. The widget's content size follows that label unless sizing is adapted from outside. The
 * label's dimensions and colour are synced lazily in draw.
 */
#include "platform/stage/ui_text.h"

namespace stage::ui {

Text::Text()
{
    // Makes the content size follow getNaturalSize, that is, the label's size.
    ignoreContentAdaptWithSize(true);
}

Text* Text::create()
{
    return createObject<Text>();
}

Text* Text::create(const std::string& text, const std::string& fontName, float fontSize)
{
    return createObject<Text>(text, fontName, fontSize);
}

bool Text::init()
{
    return Widget::init();
}

bool Text::init(const std::string& text, const std::string& fontName, float fontSize)
{
    if (!init())
        return false;
    fontName_ = fontName;
    fontSize_ = fontSize;
    setString(text);
    return true;
}

std::string Text::getDescription() const
{
    std::string text = describeAs("Text") + " \"" + text_ + "\"";
    describeState(text);
    return text;
}

Size Text::getNaturalSize() const
{
    return label_ ? label_->getContentSize() : textAreaSize_;
}

void Text::setString(const std::string& text)
{
    text_ = text;
    refreshLabel();
}

std::size_t Text::getStringLength() const
{
    std::size_t count = 0;
    // Counts every byte except UTF-8 continuation bytes (10xxxxxx). For example, "a" followed by a
    // two-byte character is 3 bytes and counts 2.
    for (const char byte : text_) {
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

void Text::setFontName(const std::string& name)
{
    fontName_ = name;
    refreshLabel();
}

void Text::setFontSize(float size)
{
    fontSize_ = size;
    refreshLabel();
}

void Text::setTextAreaSize(const Size& size)
{
    textAreaSize_ = size;
    refreshLabel();
}

void Text::setTextHorizontalAlignment(TextHAlignment alignment)
{
    hAlignment_ = alignment;
    if (label_)
        label_->setHorizontalAlignment(alignment);
}

void Text::setTextVerticalAlignment(TextVAlignment alignment)
{
    vAlignment_ = alignment;
    if (label_)
        label_->setVerticalAlignment(alignment);
}

void Text::refreshLabel()
{
    // The label is null when the text is empty. Alignment is reapplied because the new label does
    // not carry the old one's setting.
    label_ = makeLabel(text_, fontName_, fontSize_);
    if (label_) {
        label_->setAnchorPoint(Vec2::ZERO);
        label_->setDimensions(textAreaSize_.width, textAreaSize_.height);
        label_->setAlignment(hAlignment_, vAlignment_);
    }
    // The natural size may have changed with the new label.
    updateContentSize();
}

void Text::draw(Renderer& renderer, const AffineTransform& transform)
{
    if (!label_)
        return;
    // A size given from outside becomes the text's area, so the alignment places it there.
    const Size area = isIgnoreContentAdaptWithSize() ? textAreaSize_ : getContentSize();
    if (label_->getDimensions() != area)
        label_->setDimensions(area.width, area.height);
    // The colour is only pushed to the label at draw time, which is why setTextColor needs no
    // refresh.
    if (label_->getTextColor() != textColor_)
        label_->setTextColor(textColor_);
    drawPart(label_.get(), renderer, transform);
}

}  // namespace stage::ui
