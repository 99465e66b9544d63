// The sprite of one falling note: a head coloured by hand (blue left, pink right), large over a
// white key and small over a black one, an optional finger number, and for a long note a
// stretched body with a second head at its far end.
#pragma once

#include "platform/stage/sprite.h"

#include <cstdint>

class PianoNote : public stage::Sprite {
public:
    enum class KeyKind : int { White = 2, Black = 3 };
    enum class Hand : int { Left = 0, Right = 1 };
    // The falling-notes game's judging state.
    enum class State : int { Automatic = 0, Waiting = 1, Done = 2, Missed = 3, Held = 4 };

    PianoNote() = default;
    // Set the fields first: init chooses the pictures from them. False only when the sprite
    // itself does not initialise.
    bool init() override;

    // The order of the game's note sets: by start, then pitch; equal notes are one.
    static bool notePrecedes(const PianoNote* a, const PianoNote* b);

    std::int64_t getStartTick() const { return startTick_; }  // song time, microseconds
    void setStartTick(std::int64_t tick) { startTick_ = tick; }
    std::int64_t getEndTick() const { return endTick_; }
    void setEndTick(std::int64_t tick) { endTick_ = tick; }
    int getPitch() const { return pitch_; }
    void setPitch(int pitch) { pitch_ = pitch; }
    int getFinger() const { return finger_; }  // 0: none
    void setFinger(int finger) { finger_ = finger; }
    int getStyle() const { return style_; }  // the picture set
    void setStyle(int style) { style_ = style; }
    Hand getHand() const { return hand_; }
    void setHand(Hand hand) { hand_ = hand; }
    KeyKind getKeyKind() const { return keyKind_; }  // set by init
    // Longer than this (the quarter note at the note's start), the note is long.
    std::int64_t getLongNoteThreshold() const { return longNoteThreshold_; }
    void setLongNoteThreshold(std::int64_t threshold) { longNoteThreshold_ = threshold; }
    int getTimeSigNumerator() const { return timeSigNumerator_; }
    void setTimeSigNumerator(int numerator) { timeSigNumerator_ = numerator; }
    int getTimeSigDenominator() const { return timeSigDenominator_; }
    void setTimeSigDenominator(int denominator) { timeSigDenominator_ = denominator; }
    std::int64_t getExtraTime() const { return extraTime_; }
    void setExtraTime(std::int64_t time) { extraTime_ = time; }
    int getExtraValue() const { return extraValue_; }
    void setExtraValue(int value) { extraValue_ = value; }

    bool isLong() const { return endTick_ - startTick_ > longNoteThreshold_; }
    stage::Sprite* fingerSprite() const { return fingerSprite_; }  // child; null without a finger
    stage::Node* clickEffect() const { return clickEffect_; }
    void setClickEffect(stage::Node* effect) { clickEffect_ = effect; }
    State state() const { return state_; }
    void setState(State state) { state_ = state; }

    // The body's height in pixels: a beat of the signature's unit is 270 before the 60 the heads
    // take. 0 without a positive denominator and threshold, which no body can be drawn from.
    float longBodyHeight() const;

private:
    void setUpPictures();
    void buildLongBody(const std::string& head, const std::string& body);

    std::int64_t startTick_ = 0;
    std::int64_t endTick_ = 0;
    int pitch_ = 0;
    int finger_ = 0;
    int style_ = 0;
    Hand hand_ = Hand::Left;
    KeyKind keyKind_ = {};
    std::int64_t longNoteThreshold_ = 0;
    int timeSigNumerator_ = 0;
    int timeSigDenominator_ = 0;
    std::int64_t extraTime_ = 0;
    int extraValue_ = 0;
    stage::Sprite* fingerSprite_ = nullptr;
    stage::Node* clickEffect_ = nullptr;
    State state_ = State::Automatic;
};
