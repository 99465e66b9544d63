/*
 * Keeps a normal, a pressed and a disabled picture, each with a sprite built from it, plus a title
 * label, and draws the sprite that fits the look set by the press-state callbacks. A state with no
 * sprite of its own falls back to the normal sprite. Only the normal picture and the title feed
 * the natural size, so only their setters call updateContentSize. Each title setter rebuilds the
 * label whole, and onSizeChanged centres it again.
 */
#include "platform/stage/ui_button.h"

#include <algorithm>

namespace stage::ui {

Button::Button()
{
    ignoreContentAdaptWithSize(true);
}

Button* Button::create()
{
    return createObject<Button>();
}

Button* Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled,
                       TextureResType type)
{
    return createObject<Button>(normal, pressed, disabled, type);
}

bool Button::init()
{
    if (!Widget::init())
        return false;
    // Touch is switched on here, so a button made by either create overload reacts to touches with
    // no further setup.
    setTouchEnabled(true);
    return true;
}

bool Button::init(const std::string& normal, const std::string& pressed, const std::string& disabled,
                  TextureResType type)
{
    // Calls this class's own init() first, so touch is on before the pictures load; if the base
    // init fails, nothing is loaded and creation fails.
    if (!init())
        return false;
    loadTextures(normal, pressed, disabled, type);
    return true;
}

std::string Button::getDescription() const
{
    std::string text = describeAs("Button");
    // Uses the picture for the present look, so the description changes as the button is pressed
    // or disabled.
    if (!getShownPicture().empty())
        text += " image=" + getShownPicture().name;
    if (!titleText_.empty())
        text += " title=\"" + titleText_ + "\"";
    describeState(text);
    return text;
}

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                          TextureResType type)
{
    loadTextureNormal(normal, type);
    loadTexturePressed(pressed, type);
    loadTextureDisabled(disabled, type);
}

// Only the normal picture counts toward the natural size (see getNaturalSize), so only this loader
// refreshes the content size; the pressed and disabled loaders leave it alone.
void Button::loadTextureNormal(const std::string& name, TextureResType type)
{
    normal_ = Picture{name, type};
    normalSprite_ = makePictureSprite(normal_);
    updateContentSize();
}

void Button::loadTexturePressed(const std::string& name, TextureResType type)
{
    pressed_ = Picture{name, type};
    pressedSprite_ = makePictureSprite(pressed_);
}

void Button::loadTextureDisabled(const std::string& name, TextureResType type)
{
    disabled_ = Picture{name, type};
    disabledSprite_ = makePictureSprite(disabled_);
}

const Picture& Button::getShownPicture() const
{
    // The empty checks make a state without its own picture report the normal one; for example,
    // pressed with an empty pressed name gives normal_.
    if (look_ == Look::PRESSED && !pressed_.empty())
        return pressed_;
    if (look_ == Look::DISABLED && !disabled_.empty())
        return disabled_;
    return normal_;
}

// Title

void Button::setTitleText(const std::string& text)
{
    titleText_ = text;
    refreshTitle();
}

void Button::setTitleFontSize(float size)
{
    titleFontSize_ = size;
    refreshTitle();
}

void Button::setTitleFontName(const std::string& name)
{
    titleFontName_ = name;
    refreshTitle();
}

void Button::refreshTitle()
{
    // A new label replaces the old one on every change, so anything set on the old label through
    // getTitleRenderer is dropped; the null check allows makeLabel to give no label.
    titleLabel_ = makeLabel(titleText_, titleFontName_, titleFontSize_);
    if (titleLabel_)
        titleLabel_->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The title's size is part of the natural size, so the content size is refreshed after each
    // title change.
    updateContentSize();
}

void Button::onSizeChanged()
{
    if (titleLabel_)
        titleLabel_->setPosition(getContentSize().width / 2, getContentSize().height / 2);
}

Size Button::getNaturalSize() const
{
    const Size picture = pictureSize(normalSprite_.get());
    const Size title = titleLabel_ ? titleLabel_->getContentSize() : Size::ZERO;
    // Each side is the larger of the two; a 100 by 30 picture with a 140 by 20 title gives 140 by
    // 30.
    return Size(std::max(picture.width, title.width), std::max(picture.height, title.height));
}

// Drawing

void Button::draw(Renderer& renderer, const AffineTransform& transform)
{
    Sprite* sprite = normalSprite_.get();
    float scale = 1;
    if (look_ == Look::PRESSED && pressedSprite_)
        sprite = pressedSprite_.get();
    // The zoom applies even when there is no pressed sprite, and only to the picture; for example,
    // zoomScale_ 0.1 draws it at 1.1 while pressed. The title below is drawn without it.
    if (look_ == Look::PRESSED && pressedActionEnabled_)
        scale += zoomScale_;
    if (look_ == Look::DISABLED && disabledSprite_)
        sprite = disabledSprite_.get();
    drawPicture(sprite, renderer, transform, scale);
    if (!titleLabel_)
        return;
    // The title colour is the text's own; the button's tint comes on top.
    const Color4B color{titleColor_.r, titleColor_.g, titleColor_.b, 255};
    // Compared first, so the label is only updated when titleColor_ has changed since the last
    // draw.
    if (titleLabel_->getTextColor() != color)
        titleLabel_->setTextColor(color);
    drawPart(titleLabel_.get(), renderer, transform);
}

void Button::onPressStateChangedToNormal()
{
    // These three overrides are the only writers of look_, which draw and getShownPicture read.
    look_ = Look::NORMAL;
}

void Button::onPressStateChangedToPressed()
{
    look_ = Look::PRESSED;
}

void Button::onPressStateChangedToDisabled()
{
    look_ = Look::DISABLED;
}

}  // namespace stage::ui
