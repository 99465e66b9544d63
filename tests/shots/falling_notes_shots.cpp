// The falling-notes art in place: the game's layout with notes of both hands over white and
// black keys, short and long, with finger numbers, a bar line and a key flash, placed in the
// note field as the game places them (one lane per key, a quarter note 270 pixels tall above
// the keys; notes high up pass under the song board and the top bar).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/stage/cs_loader.h"
#include "platform/stage/scene.h"
#include "platform/stage/sprite.h"
#include "platform/stage/test_driver.h"
#include "platform/stage/ui_text.h"
#include "play/piano_note.h"
#include "tests/shots/shot.h"

namespace {

constexpr int kLowestPitch = 36;  // the 49-key keyboard's first key, 29 white keys wide
constexpr float kWhiteWidth = 1920.0f / 29;
constexpr float kKeyTop = 230;
constexpr std::int64_t kQuarter = 500000;  // microseconds: 120 beats a minute

bool isBlack(int pitch)
{
    const int step = pitch % 12;
    return step == 1 || step == 3 || step == 6 || step == 8 || step == 10;
}

// The key's centre: black keys sit on the edge between two white keys.
float laneX(int pitch)
{
    int whites = 0;
    for (int p = kLowestPitch; p < pitch; ++p)
        whites += isBlack(p) ? 0 : 1;
    return isBlack(pitch) ? whites * kWhiteWidth : (whites + 0.5f) * kWhiteWidth;
}

struct FallingNote {
    int pitch;
    int hand;
    int finger;
    float beatsAhead;  // start, in quarters after now
    float beats;       // length in quarters
};

TEST(FallingNotesShots, NotesOfBothHandsOverTheKeys)
{
    stage::TestDriver driver;
    shots::useBuildResources();
    stage::Scene* scene = stage::Scene::create();
    stage::Node* layout = stage::CSLoader::createNode("res/csb/GameLayer_en.csb");
    ASSERT_NE(layout, nullptr);
    scene->addChild(layout);
    stage::Node* field = layout->seekByName("Panel_note");
    ASSERT_NE(field, nullptr);
    if (auto* name = dynamic_cast<stage::ui::Text*>(layout->seekByName("Text_songName")))
        name->setString("Toy March");

    const FallingNote notes[] = {
        {48, 0, 5, 0.1f, 1},    {52, 0, 3, 1.1f, 1},    {55, 0, 1, 2.1f, 2}, {54, 0, 2, 0.6f, 0.5f},
        {60, 1, 1, 0.2f, 0.5f}, {62, 1, 2, 0.7f, 0.5f}, {64, 1, 3, 1.2f, 1}, {66, 1, 4, 2.2f, 0.5f},
        {67, 1, 5, 2.7f, 2},    {70, 1, 0, 1.6f, 0.5f}, {72, 1, 0, 0.0f, 3}, {57, 0, 2, 2.4f, 1},
    };
    for (const FallingNote& wanted : notes) {
        auto* note = new PianoNote();
        note->setPitch(wanted.pitch);
        note->setHand(static_cast<PianoNote::Hand>(wanted.hand));
        note->setFinger(wanted.finger);
        note->setStyle(4);
        note->setStartTick(0);
        note->setEndTick(static_cast<std::int64_t>(wanted.beats * kQuarter));
        note->setLongNoteThreshold(kQuarter);
        note->setTimeSigNumerator(4);
        note->setTimeSigDenominator(4);
        ASSERT_TRUE(note->init());
        note->autorelease();
        note->setPosition(laneX(wanted.pitch), kKeyTop + wanted.beatsAhead * 270);
        field->addChild(note);
    }
    stage::Sprite* barLine = stage::Sprite::create("res/image/GVgameLayerImage/gamelayer_noteline.png");
    barLine->setPosition(960, kKeyTop + 2 * 270 - 25);
    field->addChild(barLine, 9);
    stage::Sprite* flash =
        stage::Sprite::create("res/animation/zhenDonghua/gamelayer_click/gamelayer_click4.png");
    flash->setPosition(laneX(72), kKeyTop);
    field->addChild(flash, 10);

    driver.runScene(scene);
    EXPECT_THAT(shots::take("play/falling_notes"), ::testing::IsEmpty());
}

}  // namespace
