/*
 * Checks how PianoNote draws itself: which picture it takes for each hand and key colour, where it
 * puts its finger-number sprite, how a note longer than its threshold gets a stretched body and a
 * far head, and how notePrecedes orders notes in a set. Every note comes from noteOf, which runs
 * all the setters from a NoteSetUp and then init. The fixture resets the Director before each test
 * and clears the autorelease pool after it, so no note outlives its test.
 */
#include "play/piano_note.h"

#include "platform/stage/director.h"
#include "platform/stage/ref.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The defaults make a short note: a length of 400000 is below the threshold of 500000. Finger 0
// gives no finger sprite, as the second test checks.
struct NoteSetUp {
    int pitch = 60;
    PianoNote::Hand hand = PianoNote::Hand::Right;
    int finger = 0;
    std::int64_t length = 400000;
    std::int64_t threshold = 500000;
    int denominator = 4;
};

stage::RefPtr<PianoNote> noteOf(const NoteSetUp& setUp)
{
    auto note = stage::RefPtr<PianoNote>::adopt(new PianoNote());
    note->setPitch(setUp.pitch);
    note->setHand(setUp.hand);
    note->setFinger(setUp.finger);
    // The style stays fixed at 4, and every expected picture name below ends in _4.
    note->setStyle(4);
    note->setStartTick(1'000'000);
    // The end is the start plus the length, so only the length is weighed against the threshold.
    note->setEndTick(1'000'000 + setUp.length);
    note->setLongNoteThreshold(setUp.threshold);
    note->setTimeSigNumerator(4);
    note->setTimeSigDenominator(setUp.denominator);
    // EXPECT rather than ASSERT: a failed init is reported, and the test still goes on with the
    // note.
    EXPECT_TRUE(note->init());
    return note;
}

class PianoNoteTest : public ::testing::Test {
protected:
    void SetUp() override { stage::Director::getInstance()->reset(); }
    void TearDown() override { stage::AutoreleasePool::getInstance()->clear(); }
};

TEST_F(PianoNoteTest, PicturesFollowHandAndKeyColour)
{
    struct Case {
        int pitch;
        PianoNote::Hand hand;
        PianoNote::KeyKind keyKind;
        const char* head;
    };
    const std::vector<Case> cases = {
        {60, PianoNote::Hand::Right, PianoNote::KeyKind::White, "gamelayer_rightnote_big_4.png"},
        {61, PianoNote::Hand::Right, PianoNote::KeyKind::Black, "gamelayer_rightnote_small_4.png"},
        {48, PianoNote::Hand::Left, PianoNote::KeyKind::White, "gamelayer_leftnote_big_4.png"},
        {70, PianoNote::Hand::Left, PianoNote::KeyKind::Black, "gamelayer_leftnote_small_4.png"},
        {70, PianoNote::Hand{5}, PianoNote::KeyKind::Black, ""},  // no hand: no pictures
    };
    for (const Case& c : cases) {
        NoteSetUp setUp;
        setUp.pitch = c.pitch;
        setUp.hand = c.hand;
        const auto note = noteOf(setUp);
        EXPECT_EQ(note->getKeyKind(), c.keyKind) << c.pitch;
        // A named head is expected with the image folder in front of it. An empty head is expected
        // as an empty name.
        const std::string expected = *c.head ? std::string("res/image/GVgameLayerImage/") + c.head : "";
        EXPECT_EQ(note->getFileName(), expected) << c.pitch;
    }
}

TEST_F(PianoNoteTest, FingerNumbersSitInTheMiddleOfTheirHandsPicture)
{
    NoteSetUp setUp;
    EXPECT_EQ(noteOf(setUp)->fingerSprite(), nullptr);
    setUp.finger = 3;
    const auto note = noteOf(setUp);
    ASSERT_NE(note->fingerSprite(), nullptr);
    EXPECT_EQ(note->fingerSprite()->getFileName(), "res/image/GVgameLayerImage/gamelayer_finger_pink3.png");
    // Z-order 3 puts the number above the note's own picture.
    EXPECT_EQ(note->fingerSprite()->getLocalZOrder(), 3);
    EXPECT_EQ(note->fingerSprite()->getPosition(),
              stage::Vec2(note->getContentSize().width / 2, note->getContentSize().height / 2));
}

TEST_F(PianoNoteTest, LongNotesGetAStretchedBodyAndAFarHead)
{
    struct Case {
        std::int64_t length;
        int pitch;
        int denominator;
        float bodyHeight;  // 0: a short note
        float bodyScaleX;
    };
    // Worked numbers: 1,000,000 in quarters is two units of 270, and 540 - 60 = 480. In eighths a
    // unit is 135, so 270 - 60 = 210.
    const std::vector<Case> cases = {
        {500000, 60, 4, 0, 0},          // exactly the threshold: short
        {1'000'000, 60, 4, 480, 1},     // two beats: 2 x 270 - 60
        {1'000'000, 61, 4, 480, 0.6f},  // a black key's body is narrowed
        {1'000'000, 60, 8, 210, 1},     // eighths: a quarter is two units of 135
        {1'000'000, 60, 0, 0, 0},       // no denominator: no body rather than an endless one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        NoteSetUp setUp;
        setUp.length = c.length;
        setUp.pitch = c.pitch;
        setUp.denominator = c.denominator;
        const auto note = noteOf(setUp);
        // A short note, or one with no denominator, must have no children at all.
        if (c.bodyHeight == 0) {
            EXPECT_EQ(note->getChildrenCount(), 0u);
            continue;
        }
        EXPECT_FLOAT_EQ(note->longBodyHeight(), c.bodyHeight);
        ASSERT_EQ(note->getChildrenCount(), 2u);
        // Children come in z-order, so the body at -2 comes first and is drawn beneath the far
        // head.
        const stage::Node* body = note->getChildren()[0];  // z-order -2
        const stage::Node* farHead = note->getChildren()[1];
        const float halfWidth = note->getContentSize().width / 2;
        const float halfHeight = note->getContentSize().height / 2;
        EXPECT_EQ(body->getLocalZOrder(), -2);
        EXPECT_EQ(body->getAnchorPoint(), stage::Vec2(0.5f, 0));
        EXPECT_EQ(body->getPosition(), stage::Vec2(halfWidth, halfHeight));
        // The body's drawn height is its scale times its picture's height, and that must equal the
        // computed body height.
        EXPECT_FLOAT_EQ(body->getScaleY() * body->getContentSize().height, c.bodyHeight);
        EXPECT_EQ(body->getScaleX(), c.bodyScaleX);
        // The far head sits at the top end of the body.
        EXPECT_EQ(farHead->getPosition(), stage::Vec2(halfWidth, halfHeight + c.bodyHeight));
    }
}

TEST_F(PianoNoteTest, SetsOrderNotesByStartThenPitchAndKeepOneOfEqualNotes)
{
    // Every field but the pitch keeps its default, so all three notes start at tick 1,000,000.
    const auto low = noteOf({.pitch = 60});
    const auto high = noteOf({.pitch = 64});
    const auto again = noteOf({.pitch = 60});
    std::set<PianoNote*, decltype(&PianoNote::notePrecedes)> notes(&PianoNote::notePrecedes);
    EXPECT_TRUE(notes.insert(high.get()).second);
    EXPECT_TRUE(notes.insert(low.get()).second);
    // Same start and same pitch make this note equal to low under notePrecedes, so the set turns
    // it away even though it is a separate object.
    EXPECT_FALSE(notes.insert(again.get()).second);
    EXPECT_EQ(*notes.begin(), low.get());
}

}  // namespace
