// ScrollView: a clipping view over a larger inner container that holds its children. A drag
// moves the container (within its bounds, along the view's direction), also when it begins
// on a child widget, which then gets a cancel instead of an end. Code scrolls by percent or
// to an edge, at once (jump) or over a time, optionally easing out.
#pragma once

#include <string>

#include "platform/stage/ui_layout.h"

namespace stage::ui {

class ScrollView : public Layout {
public:
    enum class Direction { NONE, VERTICAL, HORIZONTAL, BOTH };
    // A drag longer than this (points) is a scroll, not a tap on a child.
    static constexpr float kChildCancelDistance = 10;

    ScrollView();
    ~ScrollView() override;
    static ScrollView* create();
    bool init() override;
    std::string getDescription() const override;

    // Children go into the inner container (every addChild comes through the z-order one).
    using Layout::addChild;
    void addChild(Node* child, int localZOrder) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;

    // Geometry
    Direction getDirection() const { return direction_; }
    void setDirection(Direction direction) { direction_ = direction; }
    Layout* getInnerContainer() const { return innerContainer_.get(); }
    // Never smaller than the view; the container's top edge stays where it was.
    const Size& getInnerContainerSize() const;
    void setInnerContainerSize(const Size& size);
    Vec2 getInnerContainerPosition() const;
    // Clamped to the scroll range.
    void setInnerContainerPosition(const Vec2& position);
    void setContentSize(const Size& size) override;
    bool isBounceEnabled() const { return bounceEnabled_; }
    void setBounceEnabled(bool enabled) { bounceEnabled_ = enabled; }

    // Scrolling. Vertical percent 0 shows the top, 100 the bottom; horizontal 0 the left edge,
    // 100 the right. Timed scrolls run over timeInSec on the frame clock; attenuated: easing out.
    void scrollToPercentVertical(float percent, float timeInSec, bool attenuated);
    void scrollToPercentHorizontal(float percent, float timeInSec, bool attenuated);
    void scrollToPercentBothDirection(const Vec2& percent, float timeInSec, bool attenuated);
    void scrollToTop(float timeInSec, bool attenuated);
    void scrollToBottom(float timeInSec, bool attenuated);
    void scrollToLeft(float timeInSec, bool attenuated);
    void scrollToRight(float timeInSec, bool attenuated);
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    void jumpToPercentBothDirection(const Vec2& percent);
    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    void jumpToRight();
    bool isAutoScrolling() const { return autoScrolling_; }
    void stopAutoScroll();
    // Where the container is now, in the same percents (0 when there is nothing to scroll).
    float getScrolledPercentVertical() const;
    float getScrolledPercentHorizontal() const;

    // Scroll bar look
    bool isScrollBarEnabled() const { return scrollBarEnabled_; }
    void setScrollBarEnabled(bool enabled) { scrollBarEnabled_ = enabled; }
    bool isScrollBarAutoHideEnabled() const { return scrollBarAutoHide_; }
    void setScrollBarAutoHideEnabled(bool enabled) { scrollBarAutoHide_ = enabled; }
    const Color3B& getScrollBarColor() const { return scrollBarColor_; }
    void setScrollBarColor(const Color3B& color) { scrollBarColor_ = color; }
    std::uint8_t getScrollBarOpacity() const { return scrollBarOpacity_; }
    void setScrollBarOpacity(std::uint8_t opacity) { scrollBarOpacity_ = opacity; }
    float getScrollBarWidth() const { return scrollBarWidth_; }
    void setScrollBarWidth(float width) { scrollBarWidth_ = width; }
    const Vec2& getScrollBarPositionFromCorner() const { return scrollBarCorner_; }
    void setScrollBarPositionFromCorner(const Vec2& position) { scrollBarCorner_ = position; }

    // Touch
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override;

protected:
    // The lowest container position (vertical: top edge at the view's top; horizontal: right
    // edge at the view's right); the highest is (0, 0).
    Vec2 minInnerPosition() const;
    // Whether the touch that is going on has moved far enough to be a scroll.
    bool isDragging() const { return dragging_; }

protected:
    // Moves the container to target (clamped), at once when timeInSec is not positive.
    void startAutoScroll(const Vec2& target, float timeInSec, bool attenuated);

private:
    void stepAutoScroll(float dt);
    void dragBy(const Vec2& delta);
    Vec2 percentPosition(float verticalPercent, float horizontalPercent) const;

    RefPtr<Layout> innerContainer_;
    Direction direction_ = Direction::VERTICAL;
    bool bounceEnabled_ = false;
    bool dragging_ = false;

    bool autoScrolling_ = false;
    Vec2 autoScrollStart_;
    Vec2 autoScrollTarget_;
    float autoScrollDuration_ = 0;
    double autoScrollElapsed_ = 0;
    bool autoScrollAttenuated_ = false;

    bool scrollBarEnabled_ = true;
    bool scrollBarAutoHide_ = true;
    Color3B scrollBarColor_{52, 65, 87};
    std::uint8_t scrollBarOpacity_ = 100;
    float scrollBarWidth_ = 4;
    Vec2 scrollBarCorner_{20, 20};
};

}  // namespace stage::ui
