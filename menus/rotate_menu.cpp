/*
 * Turns picture cards around an ellipse. The carousel functions work out each card's place from
 * its index and the shared angle, and also compute the front index, the drag rotation, the resting
 * angle and the tap test. RotateMenu keeps the cards, the angle and the step between cards; it
 * rotates on drag, settles on release and runs the front card's callback on a tap. mSelected is
 * set only by a one-off timer after each animated settle, so a tap counts only on a front card
 * that is at rest.
 */
#include "menus/rotate_menu.h"

#include <cmath>
#include <cstdlib>

#include "platform/stage/actions.h"
#include "platform/stage/director.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/event_listener.h"

namespace {

// acos(-1) is π.
const float kPi = std::acos(-1.0f);
// This is the key of the one-off timer that selects the front card, so each new settle can cancel
// the previous timer.
const std::string kSelectKey = "selectFrontCard";

}  // namespace

namespace carousel {

CardPlacement placeCard(int index, float unitAngle, float angle, const stage::Size& menuSize)
{
    // A theta of 0 is the front: cos 1 gives the lowest y, brightness 255 and scale 1.2.
    const float theta = static_cast<float>(index) * unitAngle + angle;
    CardPlacement placement;
    // The horizontal radius is a quarter of the width and the vertical one a two-hundredth of the
    // height. For example, on a 1000 by 600 menu, theta π/2 puts a card at x 750, y 300.
    placement.position = stage::Vec2(menuSize.width / 2 + std::sin(theta) * (menuSize.width * 5 / 20),
                                     menuSize.height / 2 - std::cos(theta) * (menuSize.height / 200));
    // Negating y makes the lowest card, the front one, draw above the others.
    placement.zOrder = -static_cast<int>(placement.position.y);
    // cos ranges from -1 to 1, which gives 55 to 255 and fits in a byte.
    placement.brightness = static_cast<std::uint8_t>(static_cast<int>(std::cos(theta) * 100 + 155));
    placement.scale = std::cos(theta) * 0.3f + 0.9f;
    return placement;
}

int frontIndex(float angle, float unitAngle, int count)
{
    if (count <= 0) {
        return 0;
    }
    // (2π - angle) / unitAngle counts the steps back to the front, and unitAngle * 0.1 is added to
    // that count before truncating. For example, with 3 cards and angle 2π/3 the count is 2 +
    // 0.21, so card 2 is in front; its theta is 2π.
    const int index = static_cast<int>((2 * kPi - angle) / unitAngle + unitAngle * 0.1f) % count;
    // Angles above 2π give a negative quotient, which % keeps, so count is added back.
    return index < 0 ? index + count : index;
}

float draggedAngle(float angle, float deltaX, float unitAngle, float width)
{
    // A drag of half the width turns the cards by one step.
    return angle + deltaX / (width * 0.5f) * unitAngle;
}

float settledAngle(float angle, float unitAngle, float dragX)
{
    // The angle is first wrapped into 0 to 2π so that the truncation below rounds the same way at
    // every turn.
    while (angle < 0)
        angle += 2 * kPi;
    while (angle > 2 * kPi)
        angle -= 2 * kPi;
    const float part = dragX > 0 ? 2.0f / 3 : 1.0f / 3;
    // For example, at an angle of 2.4 steps, a right drag gives int(3.07) = 3 and a left drag
    // gives int(2.73) = 2.
    return static_cast<float>(static_cast<int>((unitAngle * part + angle) / unitAngle)) * unitAngle;
}

bool isTapMovement(float dragX, float unitAngle, float width)
{
    // This amounts to |dragX| < width / 12; on a 1200-point menu, that is less than 100 points.
    return unitAngle / 6 > std::abs(dragX) / (width * 0.5f) * unitAngle;
}

}  // namespace carousel

Card* Card::create(const std::string& picturePath, std::function<void()> callback)
{
    return stage::createObject<Card>(picturePath, std::move(callback));
}

bool Card::init(const std::string& picturePath, std::function<void()> callback)
{
    if (!Node::init()) {
        return false;
    }
    // init fails when the picture cannot be loaded.
    mPicture = stage::Sprite::create(picturePath);
    if (!mPicture) {
        return false;
    }
    mCallback = std::move(callback);
    // The card takes its picture's size, so the menu's tap area is the picture's size times the
    // card's scale.
    setContentSize(mPicture->getContentSize());
    mPicture->setPosition(getContentSize().width / 2, getContentSize().height / 2);
    mPicture->setScale(0.95f);
    addChild(mPicture.get());
    return true;
}

void Card::runCallback() const
{
    if (mCallback)
        mCallback();
}

RotateMenu* RotateMenu::create()
{
    return stage::createObject<RotateMenu>();
}

bool RotateMenu::init()
{
    if (!Layer::init()) {
        return false;
    }
    setContentSize(stage::Director::getInstance()->getWinSize());
    // With the anchor honoured and set to the middle, the menu's position marks its centre.
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(stage::Vec2(0.5f, 0.5f));
    auto* listener = stage::EventListenerTouchOneByOne::create();
    // The value onTouchBegan returns decides whether this touch's moves and end reach the menu.
    listener->onTouchBegan = [this](stage::Touch* touch, stage::Event* event) {
        return onTouchBegan(touch, event);
    };
    listener->onTouchMoved = [this](stage::Touch* touch, stage::Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](stage::Touch* touch, stage::Event* event) { onTouchEnded(touch, event); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void RotateMenu::addCard(Card* card)
{
    card->setAnchorPoint(stage::Vec2(0.5f, 0.5f));
    card->setPosition(getContentSize().width / 2, getContentSize().height / 2);
    addChild(card);
    mCards.emplace_back(card);
    // Each added card resets the angle and recomputes the step as 2π over the card count, so card
    // 0 is in front after every add.
    mAngle = 0;
    mUnitAngle = 2 * kPi / static_cast<float>(mCards.size());
    updatePositionWithAnimation();
}

Card* RotateMenu::getCard(int index) const
{
    return index >= 0 && index < static_cast<int>(mCards.size())
        ? mCards[static_cast<std::size_t>(index)].get()
        : nullptr;
}

int RotateMenu::frontIndex() const
{
    return carousel::frontIndex(mAngle, mUnitAngle, static_cast<int>(mCards.size()));
}

void RotateMenu::updatePosition()
{
    for (std::size_t i = 0; i < mCards.size(); ++i) {
        const auto placement = carousel::placeCard(static_cast<int>(i), mUnitAngle, mAngle, getContentSize());
        Card* card = mCards[i].get();
        card->setPosition(placement.position);
        card->setScale(placement.scale);
        card->getPicture()->setColor(
            stage::Color3B(placement.brightness, placement.brightness, placement.brightness));
        card->setLocalZOrder(placement.zOrder);
    }
}

void RotateMenu::updatePositionWithAnimation()
{
    // The card in front until now may be turning away: it is no target for taps until the
    // cards have settled again.
    if (mSelected != getCard(frontIndex())) {
        mSelected = nullptr;
    }
    for (std::size_t i = 0; i < mCards.size(); ++i) {
        const auto placement = carousel::placeCard(static_cast<int>(i), mUnitAngle, mAngle, getContentSize());
        Card* card = mCards[i].get();
        // Earlier moves are stopped first, so two MoveTo actions never pull the same card at once.
        card->stopAllActions();
        card->runAction(stage::MoveTo::create(mDuration, placement.position));
        card->runAction(stage::ScaleTo::create(mDuration, placement.scale));
        card->getPicture()->setColor(
            stage::Color3B(placement.brightness, placement.brightness, placement.brightness));
        card->setLocalZOrder(placement.zOrder);
    }
    // Only the latest settle's timer survives, so mSelected is set mDuration after the last
    // release.
    unschedule(kSelectKey);
    scheduleOnce([this](float) { mSelected = getCard(frontIndex()); }, mDuration, kSelectKey);
}

bool RotateMenu::onTouchBegan(stage::Touch* touch, stage::Event*)
{
    // Touches are refused while the page is leaving or while the menu is not running.
    if (leaving_ || !isRunning()) {
        return false;
    }
    const stage::Vec2 point = convertToNodeSpace(touch->getLocation());
    // The menu claims only touches inside its own rectangle.
    return stage::Rect(stage::Vec2::ZERO, getContentSize()).containsPoint(point);
}

void RotateMenu::onTouchMoved(stage::Touch* touch, stage::Event*)
{
    if (leaving_) {
        return;
    }
    mAngle = carousel::draggedAngle(mAngle, touch->getDelta().x, mUnitAngle, getContentSize().width);
    // Dragging places the cards at once, without animation, and leaves mSelected unchanged.
    updatePosition();
}

void RotateMenu::onTouchEnded(stage::Touch* touch, stage::Event*)
{
    if (leaving_ || mCards.empty()) {
        return;
    }
    // The whole movement since the touch began, not the last delta, decides both the settle
    // direction and the tap test.
    const float dragX = touch->getLocation().x - touch->getStartLocation().x;
    // The angle settles before the front card is compared, so a short drag that keeps the same
    // card in front still counts as a tap on it.
    mAngle = carousel::settledAngle(mAngle, mUnitAngle, dragX);
    if (mSelected != nullptr && mSelected == getCard(frontIndex()) &&
        carousel::isTapMovement(dragX, mUnitAngle, getContentSize().width)) {
        const stage::Vec2 position = mSelected->getPosition();
        const stage::Size size = mSelected->getContentSize() * mSelected->getScale();
        const float windowHeight = stage::Director::getInstance()->getWinSize().height;
        const stage::Rect area(
            stage::Vec2(position.x - size.width / 2, windowHeight - position.y - size.height / 2), size);
        // The callback runs only for a release inside the front card's scaled area; other releases
        // only settle.
        if (area.containsPoint(touch->getLocation())) {
            mSelected->runCallback();
        }
    }
    // Every release animates, which clears mSelected if the front card changed and sets it again
    // after mDuration.
    updatePositionWithAnimation();
}
