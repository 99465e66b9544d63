/*
 * Keeps user children inside an inner container, which is a direct child of this clipping layout,
 * and scrolls by moving that container between minInnerPosition() and (0, 0). Every move goes
 * through setInnerContainerPosition, which clamps it: jumps, timed steps and drags alike. Timed
 * scrolls store a start, a clamped target and a duration, then step on the frame clock until they
 * arrive or a touch begins. Touch phases of this view and of the widgets below it meet in
 * interceptTouchEvent.
 */
#include "platform/stage/ui_scroll_view.h"

#include <algorithm>
#include <cmath>

namespace stage::ui {
namespace {

// One key for the step callback, so that stopAutoScroll can unschedule whatever startAutoScroll
// scheduled.
const char* const kAutoScrollKey = "stage.ui.ScrollView.autoScroll";

float clampf(float value, float low, float high)
{
    return std::min(std::max(value, low), high);
}

}  // namespace

ScrollView::ScrollView() = default;

ScrollView::~ScrollView() = default;

ScrollView* ScrollView::create()
{
    return createObject<ScrollView>();
}

bool ScrollView::init()
{
    if (!Layout::init())
        return false;
    innerContainer_ = Layout::create();
    // Node::addChild bypasses this class's addChild, which would otherwise put the container into
    // itself.
    Node::addChild(innerContainer_.get(), 1);
    setClippingEnabled(true);
    setTouchEnabled(true);
    return true;
}

std::string ScrollView::getDescription() const
{
    std::string text = describeAs("ScrollView");
    describeLayout(text);
    describeState(text);
    return text;
}

void ScrollView::addChild(Node* child, int localZOrder)
{
    innerContainer_->addChild(child, localZOrder);
}

void ScrollView::removeChild(Node* child, bool cleanup)
{
    // Only children of the container are removed from it; anything else goes to Layout, including
    // a null child and nodes added straight to this view.
    if (child != nullptr && child->getParent() == innerContainer_.get()) {
        innerContainer_->removeChild(child, cleanup);
    } else {
        Layout::removeChild(child, cleanup);
    }
}

void ScrollView::removeAllChildren()
{
    innerContainer_->removeAllChildren();
}

// Geometry

const Size& ScrollView::getInnerContainerSize() const
{
    return innerContainer_->getContentSize();
}

void ScrollView::setInnerContainerSize(const Size& size)
{
    const Size& view = getContentSize();
    const Size old = innerContainer_->getContentSize();
    const Size fitted(std::max(size.width, view.width), std::max(size.height, view.height));
    innerContainer_->setContentSize(fitted);
    // Keep the top edge in place, as the content grows downwards.
    const Vec2 position = innerContainer_->getPosition();
    // Example: the view is 100 high and the container grows from 300 to 500 high at y -200. The
    // new y is -200 + 300 - 500 = -400, and its top edge (-400 + 500 = 100) still meets the view's
    // top.
    setInnerContainerPosition(Vec2(position.x, position.y + old.height - fitted.height));
}

Vec2 ScrollView::getInnerContainerPosition() const
{
    return innerContainer_->getPosition();
}

void ScrollView::setInnerContainerPosition(const Vec2& position)
{
    const Vec2 low = minInnerPosition();
    innerContainer_->setPosition(Vec2(clampf(position.x, low.x, 0), clampf(position.y, low.y, 0)));
}

void ScrollView::setContentSize(const Size& size)
{
    Layout::setContentSize(size);
    // The check covers calls made before init creates the container. After init, a resize re-fits
    // the container to at least the view's size and re-clamps it.
    if (innerContainer_)
        setInnerContainerSize(innerContainer_->getContentSize());
}

Vec2 ScrollView::minInnerPosition() const
{
    const Size& view = getContentSize();
    const Size& inner = innerContainer_->getContentSize();
    // Example: with a view 100 high and a container 300 high, low.y is -200. A container no larger
    // than the view gives 0, which leaves one position.
    return Vec2(std::min(0.0f, view.width - inner.width), std::min(0.0f, view.height - inner.height));
}

// Scrolling

Vec2 ScrollView::percentPosition(float verticalPercent, float horizontalPercent) const
{
    const Vec2 low = minInnerPosition();
    // The vertical percent counts from the top, which sits at low.y, so it is inverted. With low.y
    // -200, 25 percent gives -200 * 0.75 = -150.
    return Vec2(low.x * horizontalPercent / 100, low.y * (1 - verticalPercent / 100));
}

void ScrollView::scrollToPercentVertical(float percent, float timeInSec, bool attenuated)
{
    startAutoScroll(Vec2(getInnerContainerPosition().x, percentPosition(percent, 0).y), timeInSec,
                    attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float timeInSec, bool attenuated)
{
    startAutoScroll(Vec2(percentPosition(0, percent).x, getInnerContainerPosition().y), timeInSec,
                    attenuated);
}

void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float timeInSec, bool attenuated)
{
    startAutoScroll(percentPosition(percent.y, percent.x), timeInSec, attenuated);
}

void ScrollView::scrollToTop(float timeInSec, bool attenuated)
{
    scrollToPercentVertical(0, timeInSec, attenuated);
}

void ScrollView::scrollToBottom(float timeInSec, bool attenuated)
{
    scrollToPercentVertical(100, timeInSec, attenuated);
}

void ScrollView::scrollToLeft(float timeInSec, bool attenuated)
{
    scrollToPercentHorizontal(0, timeInSec, attenuated);
}

void ScrollView::scrollToRight(float timeInSec, bool attenuated)
{
    scrollToPercentHorizontal(100, timeInSec, attenuated);
}

void ScrollView::jumpToPercentVertical(float percent)
{
    scrollToPercentVertical(percent, 0, false);
}

void ScrollView::jumpToPercentHorizontal(float percent)
{
    scrollToPercentHorizontal(percent, 0, false);
}

void ScrollView::jumpToPercentBothDirection(const Vec2& percent)
{
    scrollToPercentBothDirection(percent, 0, false);
}

void ScrollView::jumpToTop()
{
    jumpToPercentVertical(0);
}

void ScrollView::jumpToBottom()
{
    jumpToPercentVertical(100);
}

void ScrollView::jumpToLeft()
{
    jumpToPercentHorizontal(0);
}

void ScrollView::jumpToRight()
{
    jumpToPercentHorizontal(100);
}

void ScrollView::startAutoScroll(const Vec2& target, float timeInSec, bool attenuated)
{
    // Any running scroll is stopped first, even before an immediate move, so two schedules never
    // drive the container.
    stopAutoScroll();
    if (timeInSec <= 0) {
        setInnerContainerPosition(target);
        return;
    }
    autoScrolling_ = true;
    autoScrollStart_ = getInnerContainerPosition();
    const Vec2 low = minInnerPosition();
    // Each step is still clamped by setInnerContainerPosition.
    autoScrollTarget_ = Vec2(clampf(target.x, low.x, 0), clampf(target.y, low.y, 0));
    autoScrollDuration_ = timeInSec;
    autoScrollElapsed_ = 0;
    autoScrollAttenuated_ = attenuated;
    schedule([this](float dt) { stepAutoScroll(dt); }, kAutoScrollKey);
}

void ScrollView::stopAutoScroll()
{
    if (!autoScrolling_)
        return;
    autoScrolling_ = false;
    unschedule(kAutoScrollKey);
}

void ScrollView::stepAutoScroll(float dt)
{
    autoScrollElapsed_ += dt;
    // The duration is positive here, because startAutoScroll does not schedule for times of zero
    // or less. The cap at 1 lands a long last frame exactly on the target.
    const float progress = float(std::min(1.0, autoScrollElapsed_ / autoScrollDuration_));
    // Ease-out: at half the time, 1 - 0.5^3 = 0.875 of the distance is covered.
    const float eased = autoScrollAttenuated_ ? 1 - std::pow(1 - progress, 3.0f) : progress;
    setInnerContainerPosition(autoScrollStart_ + (autoScrollTarget_ - autoScrollStart_) * eased);
    if (progress >= 1)
        stopAutoScroll();
}

float ScrollView::getScrolledPercentVertical() const
{
    const float low = minInnerPosition().y;
    // Inverse of percentPosition: y -150 with low.y -200 gives (1 - 0.75) * 100 = 25.
    return low < 0 ? (1 - getInnerContainerPosition().y / low) * 100 : 0;
}

float ScrollView::getScrolledPercentHorizontal() const
{
    const float low = minInnerPosition().x;
    return low < 0 ? getInnerContainerPosition().x / low * 100 : 0;
}

// Touch

void ScrollView::dragBy(const Vec2& delta)
{
    Vec2 move = delta;
    // Zeroes the axis the direction does not scroll; BOTH keeps both axes and NONE moves nothing.
    if (direction_ == Direction::VERTICAL)
        move.x = 0;
    if (direction_ == Direction::HORIZONTAL)
        move.y = 0;
    if (direction_ == Direction::NONE)
        return;
    setInnerContainerPosition(getInnerContainerPosition() + move);
}

bool ScrollView::onTouchBegan(Touch* touch, Event* event)
{
    if (!Layout::onTouchBegan(touch, event))
        return false;
    interceptTouchEvent(TouchEventType::BEGAN, this, touch);
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event)
{
    Layout::onTouchMoved(touch, event);
    interceptTouchEvent(TouchEventType::MOVED, this, touch);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event)
{
    Layout::onTouchEnded(touch, event);
    interceptTouchEvent(TouchEventType::ENDED, this, touch);
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event)
{
    Layout::onTouchCancelled(touch, event);
    interceptTouchEvent(TouchEventType::CANCELED, this, touch);
}

void ScrollView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch)
{
    if (isTouchEnabled()) {
        switch (type) {
        case TouchEventType::BEGAN:
            // A new touch stops a timed scroll and resets the drag flag.
            stopAutoScroll();
            dragging_ = false;
            break;
        case TouchEventType::MOVED: {
            const Vec2 travel = touch->getLocation() - touch->getStartLocation();
            // The distance is measured from where the touch began. Once it passes the threshold,
            // the drag stays on for the rest of the touch, even if the finger comes back.
            if (std::hypot(travel.x, travel.y) > kChildCancelDistance)
                dragging_ = true;
            if (dragging_) {
                // The child's own move handler may re-highlight it, but this runs after that and
                // clears it again. The child's end handler therefore reports CANCELED and skips
                // its click.
                if (sender != this)
                    sender->setHighlighted(false);
                // The container moves in this view's units, which a scaled view does not share
                // with the screen.
                dragBy(convertToNodeSpace(touch->getLocation()) -
                       convertToNodeSpace(touch->getPreviousLocation()));
            }
            break;
        }
        case TouchEventType::ENDED:
        case TouchEventType::CANCELED:
            break;
        }
    }
    // Only phases from widgets below are passed further up here.
    if (sender != this)
        Layout::interceptTouchEvent(type, sender, touch);
}

}  // namespace stage::ui
