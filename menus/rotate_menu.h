// The mode choice's carousel: picture cards on a flat ellipse that turn with a horizontal
// drag, settle on the nearest card when released, and run the front card's action when it is
// tapped. The placement and settling rules are plain functions, so they can be checked as
// maths; RotateMenu applies them to its cards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/stage/event.h"
#include "platform/stage/geometry.h"
#include "platform/stage/layer.h"
#include "platform/stage/ref.h"
#include "platform/stage/sprite.h"

class Card;

namespace carousel {

// Where card number index stands and how it looks at rotation angle (radians).
struct CardPlacement {
    stage::Vec2 position;     // in the menu's content, size menuSize
    int zOrder = 0;           // lower on the screen (nearer the front) is drawn over the others
    std::uint8_t brightness;  // each colour channel of the picture: 255 at the front, 55 at the back
    float scale = 1;          // 1.2 at the front, 0.6 at the back
};
CardPlacement placeCard(int index, float unitAngle, float angle, const stage::Size& menuSize);

// Index of the card in front at angle, 0 to count - 1; 0 without cards.
int frontIndex(float angle, float unitAngle, int count);

// The angle after a horizontal movement of deltaX points on a menu width points wide.
float draggedAngle(float angle, float deltaX, float unitAngle, float width);

// The resting angle a release settles on: brought into 0 to 2π, then on to the neighbouring
// step once the drag has gone a third of a step (dragX > 0: to the right, growing angle).
float settledAngle(float angle, float unitAngle, float dragX);

// A release after less than a twelfth of the width of horizontal movement may be a tap.
bool isTapMovement(float dragX, float unitAngle, float width);

}  // namespace carousel

// A picture card with its action; the picture is centred and drawn at 0.95.
class Card : public stage::Node {
public:
    static Card* create(const std::string& picturePath, std::function<void()> callback);
    bool init(const std::string& picturePath, std::function<void()> callback);

    stage::Sprite* getPicture() const { return mPicture.get(); }
    void runCallback() const;

private:
    stage::RefPtr<stage::Sprite> mPicture;
    std::function<void()> mCallback;
};

class RotateMenu : public stage::Layer {
public:
    static constexpr float kSettleSeconds = 0.3f;

    // A menu of the window's size, centred on its position, without cards.
    static RotateMenu* create();
    bool init() override;

    // Appends the card, turns back to angle 0 and animates every card to its place.
    void addCard(Card* card);
    const std::vector<stage::RefPtr<Card>>& getCards() const { return mCards; }
    Card* getCard(int index) const;

    float getAngle() const { return mAngle; }
    float getUnitAngle() const { return mUnitAngle; }
    // The front card once the last settling has run its course; none while cards turn.
    Card* getSelected() const { return mSelected; }
    int frontIndex() const;

    // Places every card at once.
    void updatePosition();
    // Moves every card to its place over kSettleSeconds, then selects the front card.
    void updatePositionWithAnimation();

    // Touch handlers of the menu's own listener.
    bool onTouchBegan(stage::Touch* touch, stage::Event* event);
    void onTouchMoved(stage::Touch* touch, stage::Event* event);
    void onTouchEnded(stage::Touch* touch, stage::Event* event);

    // A menu whose page is leaving takes no more touches.
    void setLeaving() { leaving_ = true; }

private:
    std::vector<stage::RefPtr<Card>> mCards;
    float mAngle = 0;
    float mUnitAngle = 0;
    Card* mSelected = nullptr;
    float mDuration = kSettleSeconds;
    bool leaving_ = false;
};
