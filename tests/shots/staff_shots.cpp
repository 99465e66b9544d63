// The staff drawing by itself: the first two phrases of a demo song as the staff game's two rows
// show them. Until the art's glyph sheets are installed the in-memory test sheet stands in (boxes
// of the glyphs' sizes), so the layout can still be checked by eye.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "music/cell_draw.h"
#include "music/staff_score.h"
#include "platform/stage/draw_node.h"
#include "platform/stage/scene.h"
#include "platform/stage/test_driver.h"
#include "tests/shots/shot.h"
#include "tests/support/staff_sheet/staff_test_sheet.h"

namespace {

TEST(StaffShots, PhrasesAsGrandStaves)
{
    stage::TestDriver driver;
    shots::useBuildResources();
    if (!CellDraw::loadGlyphSheets())
        staffsheet::install();
    const std::unique_ptr<Kova> kova =
        Kova::load(std::string(KV_BUILD_DIR) + "/standin/standin-content/songs/march.kova");
    ASSERT_NE(kova, nullptr);
    StaffScore score(*kova);
    ASSERT_TRUE(score.buildPhrases());
    stage::Scene* scene = stage::Scene::create();
    stage::DrawNode* paper = stage::DrawNode::create();
    paper->drawSolidRect({0, 0}, {1920, 1080}, stage::Color4F(0.98f, 0.97f, 0.93f, 1));
    scene->addChild(paper, -1);
    // The staff game's rows: the top one at (35, 500), the bottom one 350 lower.
    for (std::size_t row = 0; row < 2; ++row) {
        StaffPianoPhrase* phrase = score.phrases()[row].get();
        phrase->setPosition(35, 500 - 350 * static_cast<float>(row) + 300);
        scene->addChild(phrase);
    }
    driver.runScene(scene);
    EXPECT_THAT(shots::take("staff/phrases"), ::testing::IsEmpty());
    EXPECT_TRUE(score.glyphProblems().reported().empty());
}

}  // namespace
