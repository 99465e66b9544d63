/*
 * Picks a falling note's pictures from its fields when init runs. The key kind comes from the
 * pitch, and the head, body and finger picture names come from the hand, the key size and the
 * style or finger number. A long note also gets a second head and a body stretched to a height
 * that follows from its length, the time signature's unit and the threshold.
 */
#include "play/piano_note.h"

#include <algorithm>

namespace {

const std::string kPictures = "res/image/GVgameLayerImage/";

// Pitch classes 1, 3, 6, 8 and 10 of each twelve are black keys. A negative pitch leaves a
// negative remainder and so counts as white.
bool isBlackKey(int pitch)
{
    const int step = pitch % 12;
    return step == 1 || step == 3 || step == 6 || step == 8 || step == 10;
}

// For example, numbered("gamelayer_finger_blue", 3) gives the folder followed by
// "gamelayer_finger_blue3.png".
std::string numbered(const std::string& name, int number)
{
    return kPictures + name + std::to_string(number) + ".png";
}

}  // namespace

bool PianoNote::init()
{
    if (!Sprite::init())
        return false;
    setUpPictures();
    return true;
}

bool PianoNote::notePrecedes(const PianoNote* a, const PianoNote* b)
{
    if (a->startTick_ != b->startTick_)
        return a->startTick_ < b->startTick_;
    return a->pitch_ < b->pitch_;
}

void PianoNote::setUpPictures()
{
    const bool black = isBlackKey(pitch_);
    keyKind_ = black ? KeyKind::Black : KeyKind::White;
    // The key kind is set before this check. A note of neither hand keeps it but gets no texture,
    // finger or body.
    if (hand_ != Hand::Left && hand_ != Hand::Right)
        return;
    const bool left = hand_ == Hand::Left;
    const std::string size = black ? "small" : "big";
    const std::string head =
        numbered(std::string("gamelayer_") + (left ? "leftnote_" : "rightnote_") + size + "_", style_);
    const std::string body = numbered(
        std::string("gamelayer_") + (left ? "blueMiddle_" : "pinkMiddle_") + size + "_back_", style_);
    const std::string finger = numbered(std::string("gamelayer_finger_") + (left ? "blue" : "pink"), finger_);
    setTexture(head);
    // Finger 0 means no finger, so fingerSprite_ stays null.
    if (finger_ != 0) {
        fingerSprite_ = stage::Sprite::create(finger);
        fingerSprite_->setPosition(getContentSize().width / 2, getContentSize().height / 2);
        fingerSprite_->setVisible(true);
        if (style_ == 2)
            fingerSprite_->setScale(1.5f);
        addChild(fingerSprite_, 3);
    }
    if (isLong())
        buildLongBody(head, body);
}

float PianoNote::longBodyHeight() const
{
    if (timeSigDenominator_ <= 0 || longNoteThreshold_ <= 0)
        return 0.0f;
    // A beat of the denominator's unit is 270 pixels, spread over threshold microseconds. For
    // example, with denominator 4 and threshold 500000, a note of 1000000 gives 540 − 60 = 480.
    const auto pixelsPerMicro = static_cast<float>(270.0 * 4 / static_cast<unsigned>(timeSigDenominator_) /
                                                   static_cast<double>(longNoteThreshold_));
    return std::max(static_cast<float>(endTick_ - startTick_) * pixelsPerMicro - 60, 0.0f);
}

void PianoNote::buildLongBody(const std::string& head, const std::string& body)
{
    const float height = longBodyHeight();
    if (height <= 0)
        return;
    const float halfWidth = getContentSize().width / 2;
    const float halfHeight = getContentSize().height / 2;
    stage::Sprite* farHead = stage::Sprite::create(head);
    // The far head stands the body's height above the near head's centre.
    farHead->setPosition(halfWidth, halfHeight + height);
    addChild(farHead, 1);
    stage::Sprite* stretched = stage::Sprite::create(body);
    stretched->setAnchorPoint(stage::Vec2(0.5f, 0));
    stretched->setPosition(halfWidth, halfHeight);
    const float bodyHeight = stretched->getContentSize().height;
    stretched->setScaleX(keyKind_ == KeyKind::Black && style_ == 4 ? 0.6f : 1.0f);
    // The body picture is scaled to fill the height. A 60-pixel picture and a height of 480 give a
    // scale of 8.
    stretched->setScaleY(bodyHeight > 0 ? height / bodyHeight : 1.0f);
    addChild(stretched, -2);
}
