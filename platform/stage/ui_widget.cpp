/*
 * Base control. An optional one-by-one touch listener calls the virtual onTouch handlers. Each
 * handler records the location, updates the highlight and offers the phase to the enclosing
 * widgets before the listener callbacks run. The bright, highlight and disabled looks are
 * funnelled through applyBrightStyle and the onPressStateChanged hooks. Content size is either the
 * custom size or the picture's natural size. Helpers build picture sprites and labels, with
 * fallbacks for missing files, and draw them in the widget's tint.
 */
#include "platform/stage/ui_widget.h"

#include "platform/stage/event_dispatcher.h"
#include "platform/stage/file_utils.h"
#include "platform/stage/internal/text_layout.h"
#include "platform/stage/label.h"
#include "platform/stage/sprite.h"
#include "platform/stage/sprite_frame_cache.h"

namespace stage::ui {

Widget::Widget()
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
}

Widget::~Widget()
{
    // The listener's lambdas capture this, so they must not outlive the widget.
    if (touchListener_)
        getEventDispatcher()->removeEventListener(touchListener_.get());
}

Widget* Widget::create()
{
    return createObject<Widget>();
}

bool Widget::init()
{
    if (!Node::init())
        return false;
    // brightStyle_ starts as NONE, so this always runs onPressStateChangedToNormal once.
    applyBrightStyle(BrightStyle::NORMAL);
    return true;
}

std::string Widget::getDescription() const
{
    std::string text = describeAs("Widget");
    describeState(text);
    return text;
}

void Widget::describeState(std::string& text) const
{
    if (touchEnabled_)
        text += " touch";
    if (!enabled_)
        text += " disabled";
    if (!bright_)
        text += " dim";
    if (highlighted_)
        text += " highlighted";
}

// Touch

void Widget::setTouchEnabled(bool enabled)
{
    if (enabled == touchEnabled_)
        return;
    touchEnabled_ = enabled;
    if (enabled) {
        touchListener_ = EventListenerTouchOneByOne::create();
        touchListener_->setSwallowTouches(swallowTouches_);
        touchListener_->onTouchBegan = [this](Touch* touch, Event* event) {
            return onTouchBegan(touch, event);
        };
        touchListener_->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        touchListener_->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        touchListener_->onTouchCancelled = [this](Touch* touch, Event* event) {
            onTouchCancelled(touch, event);
        };
        // Scene-graph priority orders this listener by the widget's place in the scene.
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener_.get(), this);
    } else {
        getEventDispatcher()->removeEventListener(touchListener_.get());
        touchListener_ = nullptr;
    }
}

void Widget::setSwallowTouches(bool swallow)
{
    swallowTouches_ = swallow;
    if (touchListener_)
        touchListener_->setSwallowTouches(swallow);
}

void Widget::setEnabled(bool enabled)
{
    enabled_ = enabled;
    setBright(enabled);
}

void Widget::setBright(bool bright)
{
    bright_ = bright;
    if (bright) {
        // Resetting to NONE makes the next call fire its hook even when the style is unchanged,
        // which replaces the disabled look.
        brightStyle_ = BrightStyle::NONE;
        applyBrightStyle(highlighted_ ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
    } else {
        onPressStateChangedToDisabled();
    }
}

void Widget::setHighlighted(bool highlighted)
{
    if (highlighted == highlighted_)
        return;
    highlighted_ = highlighted;
    if (bright_) {
        applyBrightStyle(highlighted ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
    } else {
        // While not bright, a highlight change keeps the disabled look.
        onPressStateChangedToDisabled();
    }
}

void Widget::applyBrightStyle(BrightStyle style)
{
    if (style == brightStyle_)
        return;
    brightStyle_ = style;
    if (style == BrightStyle::HIGHLIGHT) {
        onPressStateChangedToPressed();
    } else {
        onPressStateChangedToNormal();
    }
}

bool Widget::hitTest(const Vec2& worldPoint) const
{
    const Vec2 local = convertToNodeSpace(worldPoint);
    return Rect(Vec2::ZERO, getContentSize()).containsPoint(local);
}

Widget* Widget::getWidgetParent() const
{
    return dynamic_cast<Widget*>(getParent());
}

bool Widget::isAncestorsEnabledAndVisible() const
{
    for (const Node* node = this; node != nullptr; node = node->getParent()) {
        if (!node->isVisible())
            return false;
        const auto* widget = dynamic_cast<const Widget*>(node);
        if (widget != nullptr && !widget->isEnabled())
            return false;
    }
    return true;
}

bool Widget::isClippingParentContainsPoint(const Vec2& worldPoint) const
{
    // Every clipping ancestor must contain the point, so a child scrolled outside a clipping view
    // takes no touch there.
    for (const Node* node = getParent(); node != nullptr; node = node->getParent()) {
        const auto* widget = dynamic_cast<const Widget*>(node);
        if (widget != nullptr && widget->isClippingEnabled() && !widget->hitTest(worldPoint))
            return false;
    }
    return true;
}

bool Widget::onTouchBegan(Touch* touch, Event*)
{
    touchBeganPosition_ = touch->getLocation();
    if (!isAncestorsEnabledAndVisible() || !hitTest(touchBeganPosition_) ||
        !isClippingParentContainsPoint(touchBeganPosition_)) {
        // Returning false leaves the touch unclaimed, so no further phases reach this widget.
        return false;
    }
    // Holds a reference while the callbacks run, since they may remove the widget.
    const RefPtr<Widget> keep(this);
    setHighlighted(true);
    propagateTouch(TouchEventType::BEGAN, touch);
    sendTouchEvent(TouchEventType::BEGAN);
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*)
{
    touchMovePosition_ = touch->getLocation();
    const RefPtr<Widget> keep(this);
    setHighlighted(hitTest(touchMovePosition_));
    propagateTouch(TouchEventType::MOVED, touch);
    sendTouchEvent(TouchEventType::MOVED);
}

void Widget::onTouchEnded(Touch* touch, Event*)
{
    touchEndPosition_ = touch->getLocation();
    const RefPtr<Widget> keep(this);
    // The parent sees the end first, so a scroll view that has unhighlighted this widget turns the
    // end into CANCELED without a click.
    propagateTouch(TouchEventType::ENDED, touch);
    const bool wasHighlighted = highlighted_;
    setHighlighted(false);
    if (wasHighlighted) {
        releaseUpEvent();
    } else {
        sendTouchEvent(TouchEventType::CANCELED);
    }
}

void Widget::onTouchCancelled(Touch* touch, Event*)
{
    const RefPtr<Widget> keep(this);
    propagateTouch(TouchEventType::CANCELED, touch);
    setHighlighted(false);
    sendTouchEvent(TouchEventType::CANCELED);
}

void Widget::releaseUpEvent()
{
    sendTouchEvent(TouchEventType::ENDED);
    if (clickCallback_) {
        // A copy, because the click callback may replace itself.
        const ClickCallback callback = clickCallback_;
        callback(this);
    }
}

void Widget::sendTouchEvent(TouchEventType type)
{
    if (!touchCallback_)
        return;
    // A copy: the callback may replace the listener or remove the widget.
    const TouchCallback callback = touchCallback_;
    callback(this, type);
}

void Widget::propagateTouch(TouchEventType type, Touch* touch)
{
    if (Widget* parent = getWidgetParent())
        parent->interceptTouchEvent(type, this, touch);
}

void Widget::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch)
{
    if (Widget* parent = getWidgetParent())
        parent->interceptTouchEvent(type, sender, touch);
}

// Size

void Widget::ignoreContentAdaptWithSize(bool ignore)
{
    ignoreContentAdaptWithSize_ = ignore;
    updateContentSize();
}

void Widget::setContentSize(const Size& size)
{
    customSize_ = size;
    // customSize_ is kept even while the natural size is shown, so switching back to custom sizing
    // restores it.
    Node::setContentSize(ignoreContentAdaptWithSize_ ? getNaturalSize() : size);
    onSizeChanged();
}

void Widget::updateContentSize()
{
    Node::setContentSize(ignoreContentAdaptWithSize_ ? getNaturalSize() : customSize_);
    onSizeChanged();
}

// Drawing

RefPtr<Sprite> Widget::makePictureSprite(const Picture& picture)
{
    if (picture.empty())
        return nullptr;
    return RefPtr<Sprite>(Sprite::createInstalledOrPlaceholder(
        picture.name, picture.type == TextureResType::PLIST ? PictureKind::SheetFrame : PictureKind::File));
}

Size Widget::pictureSize(const Sprite* sprite)
{
    if (sprite == nullptr)
        return Size::ZERO;
    if (sprite->getTexture() == nullptr)
        return Size(Sprite::kPlaceholderSide, Sprite::kPlaceholderSide);
    return sprite->getTextureRect().size;
}

RefPtr<Label> Widget::makeLabel(const std::string& text, const std::string& fontName, float fontSize)
{
    if (text.empty())
        return nullptr;
    // A font that is not installed falls back quietly, as missing pictures do.
    const bool installed = !fontName.empty() && FileUtils::getInstance()->isFileExist(fontName);
    return RefPtr<Label>(Label::createWithTTF(text, installed ? fontName : kFallbackFontPath, fontSize));
}

void Widget::drawPicture(Sprite* sprite, Renderer& renderer, const AffineTransform& transform,
                         float scale) const
{
    if (sprite == nullptr)
        return;
    const Size& size = getContentSize();
    sprite->setContentSize(size);
    sprite->setPosition(size.width / 2, size.height / 2);
    sprite->setScale(scale);
    drawPart(sprite, renderer, transform);
}

void Widget::drawPart(Node* part, Renderer& renderer, const AffineTransform& transform) const
{
    // The displayed colour and opacity are applied every draw so that parts follow the widget's
    // cascaded tint.
    part->setColor(getDisplayedColor());
    part->setOpacity(getDisplayedOpacity());
    part->visit(renderer, transform);
}

}  // namespace stage::ui
