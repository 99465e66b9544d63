// Widget: the base of the UI controls. A touch-enabled widget claims touches that begin inside
// it, shows itself highlighted while the finger stays on it, and reports the touch phases to
// its listener (began 0, moved 1, ended 2, cancelled 3). Every phase is also offered to the
// enclosing widgets (interceptTouchEvent), which is how scroll and list views follow touches
// that their items take.
#pragma once

#include <functional>
#include <string>

#include "platform/stage/event_listener.h"
#include "platform/stage/node.h"
#include "platform/stage/ref.h"

namespace stage {
class Label;
class Sprite;
}  // namespace stage

namespace stage::ui {

// Where a picture comes from: a file, or a frame of the sprite-frame cache.
enum class TextureResType { LOCAL = 0, PLIST = 1 };

// A picture a widget shows: a file name or a frame name.
struct Picture {
    std::string name;
    TextureResType type = TextureResType::LOCAL;
    bool empty() const { return name.empty(); }
};

class Widget : public Node {
public:
    enum class TouchEventType { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };
    enum class BrightStyle { NONE = -1, NORMAL = 0, HIGHLIGHT = 1 };
    using TouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ClickCallback = std::function<void(Ref*)>;

    Widget();
    ~Widget() override;
    static Widget* create();
    bool init() override;
    std::string getDescription() const override;

    // Touch
    bool isTouchEnabled() const { return touchEnabled_; }
    // Registers or removes the widget's touch listener.
    virtual void setTouchEnabled(bool enabled);
    bool isSwallowTouches() const { return swallowTouches_; }
    void setSwallowTouches(bool swallow);
    // A disabled widget ignores touches; disabling also turns the bright state off.
    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    // Not bright: the disabled look.
    bool isBright() const { return bright_; }
    void setBright(bool bright);
    // Highlighted: the pressed look (while bright).
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    BrightStyle getBrightStyle() const { return brightStyle_; }
    // The callbacks get the widget as sender; the click callback runs after an ended touch.
    void addTouchEventListener(TouchCallback callback) { touchCallback_ = std::move(callback); }
    void addClickEventListener(ClickCallback callback) { clickCallback_ = std::move(callback); }
    // worldPoint inside the content rectangle.
    virtual bool hitTest(const Vec2& worldPoint) const;
    // Whether the widget's children show (and take touches) only within its rectangle.
    virtual bool isClippingEnabled() const { return false; }
    const Vec2& getTouchBeganPosition() const { return touchBeganPosition_; }
    const Vec2& getTouchMovePosition() const { return touchMovePosition_; }
    const Vec2& getTouchEndPosition() const { return touchEndPosition_; }

    // Touch handlers of the widget's own listener.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // A touch phase of sender (a widget below this one); the base passes it further up.
    virtual void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch);

    // Size: ignoring the content size means the widget takes its picture's own size.
    bool isIgnoreContentAdaptWithSize() const { return ignoreContentAdaptWithSize_; }
    virtual void ignoreContentAdaptWithSize(bool ignore);
    void setContentSize(const Size& size) override;
    // The size asked for with setContentSize, kept while the picture's size is shown.
    const Size& getCustomSize() const { return customSize_; }

protected:
    // The size the widget's picture has by itself (zero without one).
    virtual Size getNaturalSize() const { return Size::ZERO; }
    // Applies the natural or the custom size after a picture change.
    void updateContentSize();
    // After every size set by setContentSize or updateContentSize.
    virtual void onSizeChanged() { }
    // The sprite that shows picture: a labelled placeholder when it is missing; null when empty.
    static RefPtr<Sprite> makePictureSprite(const Picture& picture);
    // A picture's own size (a placeholder's while it is missing); zero for null.
    static Size pictureSize(const Sprite* sprite);
    // A title or text label in fontName (the fallback font when it is not there); null for no text.
    static RefPtr<Label> makeLabel(const std::string& text, const std::string& fontName, float fontSize);
    // Draws a picture stretched over the widget (scaled about its centre).
    void drawPicture(Sprite* sprite, Renderer& renderer, const AffineTransform& transform,
                     float scale = 1) const;
    // Draws a part (label, sprite) placed in the widget's coordinates, in the widget's tint.
    void drawPart(Node* part, Renderer& renderer, const AffineTransform& transform) const;
    // Look changes, for the controls that show them.
    virtual void onPressStateChangedToNormal() { }
    virtual void onPressStateChangedToPressed() { }
    virtual void onPressStateChangedToDisabled() { }
    // The phases as the listener sees them, for subclasses that add their own events.
    virtual void releaseUpEvent();
    void describeState(std::string& text) const;

private:
    void applyBrightStyle(BrightStyle style);
    void propagateTouch(TouchEventType type, Touch* touch);
    Widget* getWidgetParent() const;
    bool isAncestorsEnabledAndVisible() const;
    bool isClippingParentContainsPoint(const Vec2& worldPoint) const;
    void sendTouchEvent(TouchEventType type);

    bool touchEnabled_ = false;
    bool swallowTouches_ = true;
    bool enabled_ = true;
    bool bright_ = true;
    bool highlighted_ = false;
    bool ignoreContentAdaptWithSize_ = false;
    BrightStyle brightStyle_ = BrightStyle::NONE;
    Size customSize_;
    RefPtr<EventListenerTouchOneByOne> touchListener_;
    TouchCallback touchCallback_;
    ClickCallback clickCallback_;
    Vec2 touchBeganPosition_;
    Vec2 touchMovePosition_;
    Vec2 touchEndPosition_;
};

}  // namespace stage::ui
