/*
 * Tests CellDraw, which turns a tree of StaffKV::Cell into stage nodes. Each drawable cell becomes
 * one child of the CellDraw node, named from its kind and its value2 and value3 (some kinds add
 * subId). It is either a sprite with a frame from the shared SpriteFrameCache or a digit label,
 * and it takes the cell's position and anchor, a depth set by the kind, and a scale, flip,
 * rotation or cut texture rect derived from the cell's size and fields. Cells below an invisible
 * cell are skipped, and a repeated name replaces the earlier node. Anything CellDraw cannot draw
 * leaves no node and one line in the fixture's log_, counted once through a GlyphProblems shared
 * between draws.
 */
#include "music/cell_draw.h"

#include "music/staff_kind.h"
#include "platform/stage/label.h"
#include "platform/stage/sprite.h"
#include "platform/stage/sprite_frame_cache.h"
#include "tests/music/staff_drawing_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using StaffKV::Cell;

// The defaults give every name the suffix _1_2, and the fixed position and anchor let the tests
// check that a glyph copies them unchanged.
std::unique_ptr<Cell> cellOf(int kind, int value2 = 1, int value3 = 2)
{
    auto cell = std::make_unique<Cell>();
    cell->init();
    cell->setKind(kind);
    cell->setValue2(value2);
    cell->setValue3(value3);
    cell->setPosition({100, 50});
    cell->setAnchorPoint({0.25f, 0.75f});
    return cell;
}

// A duration of whole units: its binary digits are the cell's duration parts.
void setDuration(Cell& cell, int units)
{
    // The cell spans from 0 to units, so 20 units = 16 + 4 has the parts {2, 4}, and 32 has the
    // single part {5}.
    cell.setStartFraction(Fraction(0, 0, 1));
    cell.setEndFraction(Fraction(units, 0, 1));
}

stage::SpriteFrame* frameNamed(const std::string& name)
{
    // Frames are compared by pointer, so this returns the very object CellDraw should have put on
    // the sprite.
    return stage::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
}

class CellDrawTest : public StaffDrawingTest {
protected:
    stage::RefPtr<CellDraw> draw(const Cell& root)
    {
        // The node is held in a RefPtr, so it stays alive for as long as the test keeps the
        // result.
        return stage::RefPtr<CellDraw>(CellDraw::create(&root));
    }
};

// One row of the glyph table: the cell kind and its extra setup, the expected node name, picture
// or label, and local z order.
struct GlyphCase {
    const char* what;
    int kind;
    std::function<void(Cell&)> setUp;
    const char* name;
    const char* frame;  // null for a digit label
    int zOrder;
};

TEST_F(CellDrawTest, EveryGlyphKindGetsItsNameFramePlaceAndDepth)
{
    const auto nothing = [](Cell&) {};
    // Returns a setup that only sets subId, for kinds whose variant or name depends on it.
    const auto subId = [](int id) { return [id](Cell& cell) { cell.setSubId(id); }; };
    const std::vector<GlyphCase> cases = {
        {"staff line", 2, nothing, "StaffLine_1_2", "Piano/Staff/line_horizontal.png", 2},
        {"bar number", 5, nothing, "BarID_1_2", nullptr, 2},
        {"bar line", 6, subId(0), "BarLine_1_2_0", "Piano/Staff/line_vertical.png", 6},
        {"closing bar line", 6, subId(3), "BarLine_1_2_3", "Piano/Staff/line_terminated.png", 6},
        {"treble clef", 7, subId(0), "Clef_1_2_0", "Piano/Staff/clef_treble.png", 7},
        {"bass clef", 7, subId(2), "Clef_1_2_2", "Piano/Staff/clef_bass.png", 7},
        {"brace", 8, nothing, "Brace_2", "Piano/Staff/brace.png", 8},
        {"meter amount", 11, [](Cell& cell) { cell.setBytes({'3'}); }, "MeterAmount_1_2", nullptr, 2},
        {"meter unit", 12, [](Cell& cell) { cell.setBytes({'4'}); }, "MeterUnit_1_2", nullptr, 2},
        {"tuplet left", 15, subId(0), "TupletLineL_1_2", "Piano/Staff/line_left.png", 15},
        {"tuplet right", 15, subId(1), "TupletLineR_1_2", "Piano/Staff/line_left.png", 15},
        {"tuplet number", 16, subId(3), "TupletNum_1_2", nullptr, 2},
        {"tie", 18, nothing, "Tie_1_2", "Piano/Staff/arc_05.png", 18},
        {"rest", 19, [](Cell& cell) { cell.setBytes({'4'}); }, "Rest_1_2", "Piano/Staff/rest_04.png", 3},
        {"dot", 20, nothing, "Dot_1_2", "Piano/Staff/dot.png", 4},
        {"note head", 21, [](Cell& cell) { setDuration(cell, 32); }, "NoteHead_1_2",
         "Piano/Staff/note_03.png", 3},
        {"flag", 22, subId(8), "NoteFlag_1_2", "Piano/Staff/hook_05.png", 3},
        {"beam", 23, nothing, "NoteBeam_1_2", "Piano/Staff/line_beam.png", 4},
        {"sharp", 24, subId(3), "Accidental_1_2", "Piano/Staff/accidental_sharp.png", 24},
        {"flat", 24, subId(1), "Accidental_1_2", "Piano/Staff/accidental_flat.png", 24},
        {"natural", 24, subId(4), "Accidental_1_2", "Piano/Staff/accidental_natural.png", 24},
        {"accent", 25, nothing, "Accent_1_2", "Drum/DrumsStaffSign/sign03.png", 4},
        {"staccato", 26, nothing, "Staccato_1_2", "Piano/Staff/dot.png", 4},
        {"fingering", 28, subId(5), "Fingering_1_2", nullptr, 4},
        {"leger line", 29, nothing, "LegerLine_1_2", "Piano/Staff/line_horizontal.png", 4},
        {"hairpin", 35, nothing, "Dynamic_1_2", "Piano/Staff/sign13.png", 4},
        {"octave up", 36, subId(1), "Degrees_1_2", "Piano/Staff/8va.png", 4},
        {"octave down", 36, subId(2), "Degrees_1_2", "Piano/Staff/8vb.png", 4},
        {"free extension", 38, nothing, "FreeExtension_1_2", "Piano/Staff/free.png", 4},
        {"tenuto", 39, nothing, "Tenuto_1_2", "Piano/Staff/tenuto.png", 4},
        {"dynamics", 40, subId(7), "Strength_1_2", "Piano/Staff/strength_08.png", 4},
    };
    for (const GlyphCase& glyphCase : cases) {
        SCOPED_TRACE(glyphCase.what);
        auto cell = cellOf(glyphCase.kind);
        // Scale is set to 1 because a cell never given a scale reads (0, 0).
        cell->setContentSize({24, 30});
        cell->setScale({1, 1});
        glyphCase.setUp(*cell);
        const auto drawn = draw(*cell);
        // Each drawable cell yields exactly one node at the top level.
        ASSERT_EQ(drawn->getChildrenCount(), 1u);
        const stage::Node* glyph = drawn->getChildByName(glyphCase.name);
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->getLocalZOrder(), glyphCase.zOrder);
        EXPECT_EQ(glyph->getAnchorPoint(), stage::Vec2(0.25f, 0.75f));
        EXPECT_EQ(glyph->getPosition(), stage::Vec2(100, 50));
        if (glyphCase.frame) {
            // A frame in the row means the node must be a Sprite holding that cached frame; a null
            // frame means a Label.
            const auto* sprite = dynamic_cast<const stage::Sprite*>(glyph);
            ASSERT_NE(sprite, nullptr);
            EXPECT_EQ(sprite->getSpriteFrame(), frameNamed(glyphCase.frame));
        } else {
            EXPECT_NE(dynamic_cast<const stage::Label*>(glyph), nullptr);
        }
    }
    // No case may report a problem, so every row is a known kind and variant.
    EXPECT_TRUE(log_.empty());
}

TEST_F(CellDrawTest, LabelsShowTheirNumbersCutFromTheDigitTextures)
{
    struct LabelCase {
        int kind;
        std::function<void(Cell&)> setUp;
        const char* name;
        const char* text;
        stage::TextHAlignment alignment;
    };
    // Bar numbers show value3, which also ends their name; meter amounts show their first byte as
    // a character; tuplet numbers and fingerings show subId.
    const std::vector<LabelCase> cases = {
        {5, [](Cell& cell) { cell.setValue3(12); }, "BarID_1_12", "12", stage::TextHAlignment::RIGHT},
        {11, [](Cell& cell) { cell.setBytes({'4'}); }, "MeterAmount_1_2", "4", stage::TextHAlignment::CENTER},
        {16, [](Cell& cell) { cell.setSubId(3); }, "TupletNum_1_2", "3", stage::TextHAlignment::CENTER},
        {28, [](Cell& cell) { cell.setSubId(5); }, "Fingering_1_2", "5", stage::TextHAlignment::CENTER},
    };
    for (const LabelCase& labelCase : cases) {
        SCOPED_TRACE(labelCase.name);
        auto cell = cellOf(labelCase.kind);
        cell->setContentSize({12.9f, 18.5f});  // item cells of 12 x 18
        cell->setScale({0.5f, 2});
        cell->setSkew({10, 20});
        labelCase.setUp(*cell);
        const auto drawn = draw(*cell);
        const auto* label = dynamic_cast<const stage::Label*>(drawn->getChildByName(labelCase.name));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->isCharMap());
        EXPECT_EQ(label->getString(), labelCase.text);
        EXPECT_EQ(label->getHorizontalAlignment(), labelCase.alignment);
        EXPECT_EQ(label->getVerticalAlignment(), stage::TextVAlignment::CENTER);
        // Each digit takes one 12 x 18 item cell, so the two-digit 12 is 24 x 18.
        EXPECT_EQ(label->getContentSize(), stage::Size(12.0f * std::string(labelCase.text).size(), 18));
        // A bar number keeps the cell's skew but not its horizontal scale, the meter amount's
        // scale goes unchecked, and the others take the cell's scale of 0.5 by 2.
        if (labelCase.kind == StaffKV::BarNumber) {
            EXPECT_EQ(label->getSkewX(), 10);
            EXPECT_EQ(label->getSkewY(), 20);
            EXPECT_EQ(label->getScaleX(), 1);
        } else if (labelCase.kind != StaffKV::MeterAmount) {
            EXPECT_EQ(label->getScaleX(), 0.5f);
            EXPECT_EQ(label->getScaleY(), 2);
        }
    }
}

TEST_F(CellDrawTest, PicturesStretchAndTurnAsTheirCellsSay)
{
    // Frames of the test sheet: line_horizontal 40 x 4, line_vertical 3 x 60, line_left 20 x 10,
    // arcs 100 x 20, line_beam 200 x 8, sign13 100 x 20, note_03 22 x 70.
    auto line = cellOf(StaffKV::StaffLine);
    line->setContentSize({400, 2});
    // Lines stretch their width to the cell: 400 / 40 = 10.
    EXPECT_EQ(draw(*line)->getChildByName("StaffLine_1_2")->getScaleX(), 10);

    auto barLine = cellOf(StaffKV::BarLine);
    barLine->setContentSize({2, 90});
    // Bar lines stretch their height instead: 90 / 60 = 1.5.
    EXPECT_EQ(draw(*barLine)->getChildByName("BarLine_1_2_0")->getScaleY(), 1.5f);

    auto tuplet = cellOf(StaffKV::TupletLine);
    // subId 1 is the right bracket, with value4 set to 1.
    tuplet->setSubId(1);
    tuplet->setValue4(1);
    tuplet->setRotation(30);
    tuplet->setContentSize({40, 5});
    const auto tupletDraw = draw(*tuplet);
    const auto* bracket = dynamic_cast<stage::Sprite*>(tupletDraw->getChildByName("TupletLineR_1_2"));
    // The 30 degree rotation goes to the x rotation skew, while the y skew is 180 with a vertical
    // flip, and the sprite sits at y 65 instead of the cell's 50.
    EXPECT_EQ(bracket->getRotationSkewX(), 30);
    EXPECT_EQ(bracket->getRotationSkewY(), 180);
    EXPECT_EQ(bracket->getPosition(), stage::Vec2(100, 65));
    EXPECT_TRUE(bracket->isFlippedY());
    // Both axes stretch to the cell: 40 / 20 = 2 and 5 / 10 = 0.5.
    EXPECT_EQ(bracket->getScaleX(), 2);
    EXPECT_EQ(bracket->getScaleY(), 0.5f);

    auto tie = cellOf(StaffKV::Tie);
    tie->setContentSize({150, 10});
    tie->setRotation(-5);
    const auto tieDraw = draw(*tie);
    const auto* arc = dynamic_cast<stage::Sprite*>(tieDraw->getChildByName("Tie_1_2"));
    // 150 / 100 = 1.5 across, while the 10-high cell leaves the arc's height unscaled.
    EXPECT_EQ(arc->getScaleX(), 1.5f);
    EXPECT_EQ(arc->getScaleY(), 1);
    EXPECT_EQ(arc->getRotation(), -5);
    EXPECT_TRUE(arc->isFlippedY());  // value4 0: the arc opens downwards

    auto beam = cellOf(StaffKV::NoteBeam);
    beam->setContentSize({50, 8});
    beam->setSkew({0, 12});
    const auto beamDraw = draw(*beam);
    const auto* beamSprite = dynamic_cast<stage::Sprite*>(beamDraw->getChildByName("NoteBeam_1_2"));
    const stage::Rect beamFrame = frameNamed("Piano/Staff/line_beam.png")->getRect();
    // A beam shows only as much of its 200-wide picture as it needs, taking the rightmost 50, so
    // the rect starts 150 in.
    EXPECT_EQ(beamSprite->getTextureRect(),
              stage::Rect(beamFrame.origin.x + 150, beamFrame.origin.y, 50, beamFrame.size.height));
    EXPECT_EQ(beamSprite->getSkewY(), 12);

    auto hairpin = cellOf(StaffKV::Dynamic);
    hairpin->setSubId(2);
    hairpin->setContentSize({250, 20});
    const auto hairpinDraw = draw(*hairpin);
    const auto* wedge = dynamic_cast<stage::Sprite*>(hairpinDraw->getChildByName("Dynamic_1_2"));
    // 250 / 100 = 2.5, and subId 2 mirrors the wedge horizontally.
    EXPECT_EQ(wedge->getScaleX(), 2.5f);
    EXPECT_TRUE(wedge->isFlippedX());

    auto clef = cellOf(StaffKV::Clef);  // scale never set: (0, 0)
    // A zero scale is taken as 1 instead of collapsing the clef.
    EXPECT_EQ(draw(*clef)->getChildByName("Clef_1_2_0")->getScaleX(), 1);
    auto strength = cellOf(StaffKV::Strength);
    // With the same unset scale, a dynamics mark draws at 0.65 across.
    EXPECT_EQ(draw(*strength)->getChildByName("Strength_1_2")->getScaleX(), 0.65f);
}

TEST_F(CellDrawTest, TieWidthsChooseTheirArc)
{
    // Widths up to 172 take arc_05, 173 to at least 484 take arc_03, 668 takes arc_02 and 669
    // upwards take arc_01; the pairs 172/173 and 668/669 pin two boundaries.
    const std::vector<std::pair<float, const char*>> cases = {
        {87, "arc_05"},  {172, "arc_05"}, {173, "arc_03"}, {354, "arc_03"},
        {484, "arc_03"}, {668, "arc_02"}, {669, "arc_01"},
    };
    for (const auto& [width, arc] : cases) {
        auto tie = cellOf(StaffKV::Tie);
        tie->setContentSize({width, 10});
        const auto drawn = draw(*tie);
        const auto* sprite = dynamic_cast<stage::Sprite*>(drawn->getChildByName("Tie_1_2"));
        EXPECT_EQ(sprite->getSpriteFrame(), frameNamed(std::string("Piano/Staff/") + arc + ".png")) << width;
    }
}

TEST_F(CellDrawTest, NoteHeadsTakeTheirPictureFromTheGreatestDurationPart)
{
    struct HeadCase {
        int kind;
        int units;  // duration in whole units
        std::vector<std::uint8_t> bytes;
        int value4;
        const char* frame;  // null: nothing drawn
        bool cut;
    };
    // The picture follows the greatest part of the duration: 4 and 5 give note_03, 6 gives
    // note_02, and 7 and 8 give the whole-note note_01. A first byte of 1 or 2 picks a variant
    // picture, and parts 0 and 9 have no picture.
    const std::vector<HeadCase> cases = {
        {21, 20, {}, 0, "note_03", true},    // parts {2, 4}
        {21, 16, {1}, 0, "note_06", true},   // {4}, the variant picture
        {21, 64, {}, 0, "note_02", true},    // {6}
        {21, 64, {2}, 0, "note_05", true},   // {6}, the variant picture
        {21, 128, {}, 0, "note_01", false},  // {7}: whole, neither cut nor turned
        {21, 256, {}, 0, "note_01", false},  // {8}
        {34, 64, {}, 0, "note_04", true},    // the alternative head, cut
        {21, 32, {}, 1, "note_03", true},    // value4: one unit left
        {21, 1, {}, 0, nullptr, false},      // {0}
        {21, 512, {}, 0, nullptr, false},    // {9}
    };
    for (const HeadCase& headCase : cases) {
        SCOPED_TRACE(std::to_string(headCase.kind) + " " + std::to_string(headCase.units));
        auto head = cellOf(headCase.kind);
        setDuration(*head, headCase.units);
        head->setBytes(headCase.bytes);
        head->setValue4(headCase.value4);
        head->setContentSize({20, 60});
        // Every head is turned 180 so the test can see which pictures keep the cell's rotation.
        head->setRotation(180);
        const auto drawn = draw(*head);
        auto* sprite = dynamic_cast<stage::Sprite*>(drawn->getChildByName("NoteHead_1_2"));
        if (!headCase.frame) {
            EXPECT_EQ(sprite, nullptr);
            continue;
        }
        ASSERT_NE(sprite, nullptr);
        const stage::Rect frame =
            frameNamed(std::string("Piano/Staff/") + headCase.frame + ".png")->getRect();
        if (headCase.cut) {
            // The lower part of the picture, as tall as the cell.
            EXPECT_EQ(
                sprite->getTextureRect(),
                stage::Rect(frame.origin.x, frame.origin.y + frame.size.height - 60, frame.size.width, 60));
            EXPECT_EQ(sprite->getRotation(), 180);
        } else {
            // A whole note shows the full frame and drops the rotation to 0.
            EXPECT_EQ(sprite->getTextureRect(), frame);
            EXPECT_EQ(sprite->getRotation(), 0);
        }
        // value4 1 shifts the head one unit left, from x 100 to 99.
        EXPECT_EQ(sprite->getPosition(), stage::Vec2(headCase.value4 != 0 ? 99.0f : 100.0f, 50));
    }
}

TEST_F(CellDrawTest, OctaveSignDrawsItsDashedLineAndHook)
{
    for (const int value4 : {0, 1}) {
        auto sign = cellOf(StaffKV::OctaveSign);
        sign->setContentSize({100, 20});
        sign->setValue4(value4);
        const auto drawn = draw(*sign);
        const stage::Node* glyph = drawn->getChildByName("Degrees_1_2");
        ASSERT_NE(glyph, nullptr);
        // The dash picture is 15 wide: a step of 20, five dashes, then the hook.
        ASSERT_EQ(glyph->getChildrenCount(), 6u);
        const float y = value4 == 1 ? 0.0f : 20.0f;  // the sign picture is 30 x 20
        for (int dash = 0; dash < 5; ++dash) {
            const stage::Node* piece = glyph->getChildren()[static_cast<std::size_t>(dash)];
            EXPECT_EQ(piece->getPosition(), stage::Vec2(15 + 20 + 20.0f * dash, y));
            EXPECT_EQ(piece->getAnchorPoint(), stage::Vec2(0, 0.5f));
        }
        const stage::Node* hook = glyph->getChildren().back();
        EXPECT_EQ(hook->getPosition(), stage::Vec2(15 + 20 + 100 - 5, y));
        // value4 1 puts the pieces at y 0 and anchors the hook at its bottom edge; value4 0 puts
        // them at y 20 and anchors it at its top edge.
        EXPECT_EQ(hook->getAnchorPoint(), value4 == 1 ? stage::Vec2(0.5f, 0) : stage::Vec2(0.5f, 1));
    }
}

TEST_F(CellDrawTest, InvisibleCellsHideTheirWholeSubtreeAndChildrenFollowParents)
{
    // The groups draw nothing themselves, so every node in the result comes from a Dot or a
    // Staccato.
    auto root = cellOf(StaffKV::Group);
    auto shown = cellOf(StaffKV::Dot, 1, 1);
    shown->addChild(cellOf(StaffKV::Staccato, 1, 1), "");
    auto hidden = cellOf(StaffKV::Group);
    hidden->setVisible(false);
    auto visibleBelowHidden = cellOf(StaffKV::Dot, 2, 2);
    hidden->addChild(std::move(visibleBelowHidden), "");
    root->addChild(std::move(shown), "");
    root->addChild(std::move(hidden), "");
    const auto drawn = draw(*root);
    // Dot_1_1 and its Staccato child both land directly under the CellDraw node, while Dot_2_2 is
    // skipped with its hidden parent even though it is visible itself.
    ASSERT_EQ(drawn->getChildrenCount(), 2u);
    EXPECT_NE(drawn->getChildByName("Dot_1_1"), nullptr);
    EXPECT_NE(drawn->getChildByName("Staccato_1_1"), nullptr);
    EXPECT_EQ(drawn->getChildByName("Dot_2_2"), nullptr);
}

TEST_F(CellDrawTest, DrawingAGlyphNameAgainReplacesTheOlderGlyph)
{
    auto root = cellOf(StaffKV::Group);
    // Both dots share value2 1 and value3 2, so both draw as Dot_1_2.
    root->addChild(cellOf(StaffKV::Dot), "a");
    auto second = cellOf(StaffKV::Dot);
    second->setPosition({300, 10});
    root->addChild(std::move(second), "b");
    const auto drawn = draw(*root);
    ASSERT_EQ(drawn->getChildrenCount(), 1u);
    // The later sibling wins: the node sits at the second dot's position.
    EXPECT_EQ(drawn->getChildByName("Dot_1_2")->getPosition(), stage::Vec2(300, 10));
    // Drawing the same tree again replaces nodes instead of adding them.
    drawn->drawCells({root.get()});
    EXPECT_EQ(drawn->getChildrenCount(), 1u);
}

TEST_F(CellDrawTest, UnknownKindsVariantsAndFramesDrawNothingAndAreLoggedOnce)
{
    // Each entry makes a cell that CellDraw cannot draw: an unknown kind, a rest byte or subId
    // outside the known variants, a meter unit with no digit, or a bar number whose zero width
    // leaves no digit size.
    const std::vector<std::function<void(Cell&)>> unknown = {
        [](Cell& cell) { cell.setKind(99); },
        [](Cell& cell) {
            cell.setKind(StaffKV::Rest);
            cell.setBytes({'9'});
        },
        [](Cell& cell) {
            cell.setKind(StaffKV::Rest);
            cell.setBytes({0xFF});
        },
        [](Cell& cell) {
            cell.setKind(StaffKV::NoteFlag);
            cell.setSubId(5);
        },
        [](Cell& cell) {
            cell.setKind(StaffKV::Accidental);
            cell.setSubId(-1);
        },
        [](Cell& cell) {
            cell.setKind(StaffKV::Strength);
            cell.setSubId(8);
        },
        [](Cell& cell) {
            cell.setKind(StaffKV::BarLine);
            cell.setSubId(6);
        },
        [](Cell& cell) {
            cell.setKind(StaffKV::TupletLine);
            cell.setSubId(2);
        },
        [](Cell& cell) { cell.setKind(StaffKV::MeterUnit); },  // no digit
        [](Cell& cell) {
            cell.setKind(StaffKV::BarNumber);
            cell.setContentSize({0, 9});
        },  // no digit size
    };
    for (std::size_t index = 0; index < unknown.size(); ++index) {
        SCOPED_TRACE(index);
        log_.clear();
        auto root = cellOf(StaffKV::Group);
        for (int copy = 0; copy < 3; ++copy) {
            // The setup replaces kind 0; the three copies with values 0, 1 and 2 give three names,
            // yet only one log line is allowed.
            auto cell = cellOf(0, copy, copy);
            cell->setContentSize({10, 10});
            unknown[index](*cell);
            root->addChild(std::move(cell), "");
        }
        const auto drawn = draw(*root);
        EXPECT_EQ(drawn->getChildrenCount(), 0u);
        EXPECT_EQ(log_.size(), 1u);
    }

    // A missing frame: one line for the whole score, however many cells and phrases need it.
    log_.clear();
    // Dot and staccato both use dot.png, so removing it from the shared cache leaves two cells
    // that need the same missing frame.
    stage::SpriteFrameCache::getInstance()->removeSpriteFrameByName("Piano/Staff/dot.png");
    auto dots = cellOf(StaffKV::Group);
    dots->addChild(cellOf(StaffKV::Dot, 1, 1), "");
    dots->addChild(cellOf(StaffKV::Staccato, 2, 2), "");
    // Both CellDraws share one GlyphProblems, so the second draw does not report the frame again.
    const auto problems = std::make_shared<GlyphProblems>();
    const stage::RefPtr<CellDraw> first(CellDraw::create(dots.get(), problems));
    const stage::RefPtr<CellDraw> second(CellDraw::create(dots.get(), problems));
    EXPECT_EQ(first->getChildrenCount(), 0u);
    ASSERT_EQ(log_.size(), 1u);
    // The one line names the missing frame.
    EXPECT_NE(log_.front().find("Piano/Staff/dot.png"), std::string::npos);
}

}  // namespace
