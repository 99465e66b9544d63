// The staff drawing by itself: the first two phrases of a demo song as the staff game's two rows
// show them. Until the art's glyph sheets are installed the in-memory test sheet stands in (boxes
// of the glyphs' sizes), so the layout can still be checked by eye.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <iostream>

#include "music/cell_draw.h"
#include "music/staff_score.h"
#include "platform/midiport/virtual_device.h"
#include "platform/stage/draw_node.h"
#include "platform/stage/scene.h"
#include "platform/stage/test_driver.h"
#include "play/staff_layer.h"
#include "tests/shots/shot.h"
#include "standin/song_maker/score.h"
#include "standin/song_maker/staff_layout.h"
#include "tests/support/staff_sheet/staff_test_sheet.h"
#include "tests/support/temp_folder/temp_folder.h"

namespace {

// The staff file's first phrases as the staff game's rows show them: the top one at (35, 500),
// the bottom one 350 lower (both raised for the picture).
void shootPhrases(const std::string& kovaPath, const std::string& name)
{
    stage::TestDriver driver;
    shots::useBuildResources();
    if (!CellDraw::loadGlyphSheets())
        staffsheet::install();
    const std::unique_ptr<Kova> kova = Kova::load(kovaPath);
    ASSERT_NE(kova, nullptr);
    StaffScore score(*kova);
    ASSERT_TRUE(score.buildPhrases());
    stage::Scene* scene = stage::Scene::create();
    stage::DrawNode* paper = stage::DrawNode::create();
    paper->drawSolidRect({0, 0}, {1920, 1080}, stage::Color4F(0.98f, 0.97f, 0.93f, 1));
    scene->addChild(paper, -1);
    for (std::size_t row = 0; row < std::min<std::size_t>(2, score.phrases().size()); ++row) {
        StaffPianoPhrase* phrase = score.phrases()[row].get();
        phrase->setPosition(35, 500 - 350 * static_cast<float>(row) + 300);
        scene->addChild(phrase);
    }
    driver.runScene(scene);
    EXPECT_THAT(shots::take(name), ::testing::IsEmpty());
    EXPECT_TRUE(score.glyphProblems().reported().empty());
}

TEST(StaffShots, PhrasesAsGrandStaves)
{
    shootPhrases(std::string(KV_BUILD_DIR) + "/standin/standin-content/songs/march.kova", "staff/phrases");
}

// What the song maker writes: beams over eighths and sixteenths within a beat, a flag on an
// eighth alone, dots, ties (within a bar and over a bar line) and rests of every length.
TEST(StaffShots, NotationOfTheSongMaker)
{
    const Score score = parseScore(R"(meter 4/4
right: c5'1 8 d5'2 8 e5'3 8. f5'4 16 g5'5 2~ | g5 8 r 8 a5 16 g5 16 f5 8 e5 4. d5 8 | c5 2 r 4 e5 8 r 8 | c5 1 |
left:  c3'5 2. r 4 | f3 4 r 4 g3 2~ | g3 2 r 2 | r 1 |
)");
    const TempFolder folder;
    const kovawriter::Bytes bytes = staffFileOfScore(score);
    shootPhrases(folder.write("notation.kova", std::string(bytes.begin(), bytes.end())), "staff/notation");
}

}  // namespace

namespace {

// The staff game mid-song: the cursor on the bottom row, correct marks on the notes played and a
// wrong mark fading where a key matched nothing.
TEST(StaffShots, StaffGameWithCursorAndMarks)
{
    midiport::VirtualInput keyboard("Shot Keyboard");
    stage::TestDriver driver;
    shots::useBuildResources();
    const SongRecord song = shots::demoSong("march", "Toy March");
    {
        StaffLayer* game = StaffLayer::create(song);
        ASSERT_NE(game, nullptr);
        auto* scene = stage::Scene::create();
        scene->addChild(game);
        driver.runScene(scene);
        driver.pressKey(stage::EventKeyboard::KeyCode::KEY_ENTER);
        driver.advanceFrames(1);
        // Every note of both hands on time for the first phrase and a half, one wrong key.
        std::vector<NoteInfo> notes(game->staffNotes().begin(), game->staffNotes().end());
        std::size_t next = 0;
        bool wrong = false;
        while (game->now() < 5'400'000) {
            const std::int64_t now = game->now() + 16666;
            while (next < notes.size() && notes[next].startUs <= now) {
                keyboard.inject({0x90, static_cast<std::uint8_t>(notes[next].pitch), 90}, 0);
                keyboard.inject({0x80, static_cast<std::uint8_t>(notes[next].pitch), 0}, 0);
                ++next;
            }
            if (!wrong && now > 4'900'000) {
                keyboard.inject({0x90, 55, 90}, 0);
                wrong = true;
            }
            keyboard.flush();
            driver.advanceFrames(1);
        }
        for (const std::string& picture : shots::take("staff/staff_game"))
            std::cout << "  placeholder: " << picture << "\n";
    }
    driver.runScene(stage::Scene::create());
}

}  // namespace
