/*
 * Draws a tree of score cells as sprites and character-map labels on a layer. create wraps one
 * cell, and init walks it and its visible descendants depth first, calling drawGlyph on each.
 * drawGlyph picks a sprite frame or digit texture from the cell's kind and sub id, and places it
 * at the cell's anchor and position. Each glyph is added as a named child, so drawing a cell with
 * the same name again replaces the old glyph. loadGlyphSheets fills the caches that frames and
 * digit textures come from. Missing ones are logged once each through a GlyphProblems object that
 * draws can share.
 */
#include "music/cell_draw.h"

#include "music/staff_kind.h"
#include "platform/stage/director.h"
#include "platform/stage/label.h"
#include "platform/stage/log.h"
#include "platform/stage/sprite.h"
#include "platform/stage/sprite_frame_cache.h"
#include "platform/stage/texture_cache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

using StaffKV::Cell;

const std::string kStaff = "Piano/Staff/";
const std::string kLineHorizontal = kStaff + "line_horizontal.png";
const std::string kDot = kStaff + "dot.png";
const std::string kBarNumberDigits = "Piano/num_staff_bar.png";
const std::string kMeterDigits = "Piano/num_staff_big.png";
const std::string kTupletDigits = "Piano/sign/num.png";
const std::string kFingerDigits = "Piano/num_staff_little.png";

// An octave sign wider than this many dashes is not a real score: the rest of the line is left out.
constexpr int kMaxOctaveDashes = 1000;

std::string glyphName(const char* prefix, const Cell& cell)
{
    // Names come from value2 and value3, so two cells with the same pair and prefix share a name,
    // and the later glyph replaces the earlier one. For example, prefix "Rest_", value2 3 and
    // value3 7 give "Rest_3_7".
    return prefix + std::to_string(cell.getValue2()) + "_" + std::to_string(cell.getValue3());
}

std::string glyphNameWithSubId(const char* prefix, const Cell& cell)
{
    // For example, sub id 2 turns "BarLine_3_7" into "BarLine_3_7_2", so bar lines of different
    // sub ids at the same values coexist.
    return glyphName(prefix, cell) + "_" + std::to_string(cell.getSubId());
}

// a / b for stretching a picture over a cell; a picture without width keeps its size.
float ratio(float length, float pictureLength)
{
    // For example, a 300-wide cell over a 100-wide picture gives a scale of 3.
    return pictureLength > 0 ? length / pictureLength : 1.0f;
}

// The picture's own rectangle: the frame's, or for a picture that could not be read its size.
stage::Rect pictureRect(const stage::Sprite& sprite)
{
    return sprite.isPlaceholder() ? stage::Rect(stage::Vec2::ZERO, sprite.getContentSize())
                                  : sprite.getTextureRect();
}

// Keeps the right part of the picture, as wide as the cell (never wider than the picture).
void keepRightPart(stage::Sprite& sprite, float width)
{
    stage::Rect rect = pictureRect(sprite);
    // For example, with a picture 50 wide at x 10 and a cell 20 wide, x 40 to 60 is kept. A
    // negative width keeps nothing, and a width above 50 keeps the whole picture.
    const float kept = std::clamp(width, 0.0f, rect.size.width);
    rect.origin.x += rect.size.width - kept;
    rect.size.width = kept;
    sprite.setTextureRect(rect);
}

// Keeps the lower part of the picture (y counts from the top), as tall as the cell.
void keepLowerPart(stage::Sprite& sprite, float height)
{
    stage::Rect rect = pictureRect(sprite);
    const float kept = std::clamp(height, 0.0f, rect.size.height);
    // This does the same vertically: the origin moves down by the part cut off the top.
    rect.origin.y += rect.size.height - kept;
    rect.size.height = kept;
    sprite.setTextureRect(rect);
}

// Toward zero, for sizes read from a file: values no glyph could have are cut to a bound, so
// the conversion is always defined.
int truncated(float value)
{
    // For example, 1e30 becomes 16777216, -infinity becomes -16777216 and NaN becomes 0, all well
    // inside int range.
    constexpr float kBound = 1 << 24;
    return std::isnan(value) ? 0 : static_cast<int>(std::clamp(value, -kBound, kBound));
}

int firstByte(const Cell& cell)
{
    // Cells without bytes read as 0, which is the plain variant for note heads and no rest for
    // rests.
    return cell.getBytes().empty() ? 0 : cell.getBytes().front();
}

std::optional<std::string> noteHeadFrame(const Cell& cell, int greatestPart)
{
    // Any nonzero first byte selects the variant picture.
    const bool variant = firstByte(cell) != 0;
    if (greatestPart < 1 || greatestPart > 8)
        return std::nullopt;
    // Inside the 1 to 8 range, the alternative head ignores the duration part.
    if (cell.getKind() == StaffKV::AltNoteHead)
        return kStaff + "note_04.png";
    // Parts 1 to 5 share a picture pair, part 6 has its own pair, and parts 7 and 8 use note_01
    // whatever the variant byte.
    if (greatestPart <= 5)
        return kStaff + (variant ? "note_06.png" : "note_03.png");
    if (greatestPart == 6)
        return kStaff + (variant ? "note_05.png" : "note_02.png");
    return kStaff + "note_01.png";
}

std::optional<std::string> barLineFrame(int subId)
{
    // The closing bar line is tested before the 0 to 5 range, so it takes precedence.
    if (subId == StaffKV::kClosingBarLine)
        return kStaff + "line_terminated.png";
    if (subId >= 0 && subId <= 5)
        return kStaff + "line_vertical.png";
    return std::nullopt;
}

std::string tieFrame(float width)
{
    // For example, width 300 gives arc_03 and width 700 gives arc_01; the chosen picture is
    // stretched to the cell width afterwards.
    if (width <= 172)
        return kStaff + "arc_05.png";
    if (width <= 484)
        return kStaff + "arc_03.png";
    if (width <= 668)
        return kStaff + "arc_02.png";
    return kStaff + "arc_01.png";
}

std::optional<std::string> restFrame(const Cell& cell)
{
    // The byte is a digit character; for example, '1' gives rest_07, '3' gives rest_05 and '7'
    // gives rest_01.
    const int digit = firstByte(cell) - '0';
    if (digit < 1 || digit > 7)
        return std::nullopt;
    return kStaff + "rest_0" + std::to_string(8 - digit) + ".png";
}

std::optional<std::string> flagFrame(int subId)
{
    // Sub ids 4 to 7, and any other id not listed, have no flag.
    switch (subId) {
    case 0:
        return kStaff + "hook_04.png";
    case 1:
        return kStaff + "hook_03.png";
    case 2:
        return kStaff + "hook_02.png";
    case 3:
        return kStaff + "hook_01.png";
    case 8:
        return kStaff + "hook_05.png";
    default:
        return std::nullopt;
    }
}

std::optional<std::string> accidentalFrame(int subId)
{
    // Two sub ids share the sharp picture and two share the natural picture.
    switch (subId) {
    case 0:
    case 3:
        return kStaff + "accidental_sharp.png";
    case 1:
        return kStaff + "accidental_flat.png";
    case 2:
    case 4:
        return kStaff + "accidental_natural.png";
    default:
        return std::nullopt;
    }
}

std::optional<std::string> strengthFrame(int subId)
{
    if (subId < 0 || subId > 7)
        return std::nullopt;
    // Sub ids 0 to 7 map to strength_01 to strength_08.
    return kStaff + "strength_0" + std::to_string(subId + 1) + ".png";
}

// Kinds that only hold other cells or carry data for the games: walked, never drawn.
bool isStructural(int kind)
{
    // These kinds are neither drawn nor reported; drawCells still visits their children.
    return kind == StaffKV::Group || kind == StaffKV::Column || kind == StaffKV::SubPosition ||
        kind == StaffKV::TieMark || kind == StaffKV::Chord;
}

}  // namespace

void GlyphProblems::report(const std::string& problem)
{
    // insert reports false for a text seen before, so each problem is logged once per
    // GlyphProblems object.
    if (reported_.insert(problem).second)
        stage::log("staff drawing: %s", problem.c_str());
}

const std::vector<std::string>& CellDraw::glyphSheets()
{
    // The list is built once, on the first call.
    static const std::vector<std::string> sheets = {"Piano/Staff.plist", "Piano/DrumsStaffSign.plist"};
    return sheets;
}

const std::vector<std::string>& CellDraw::digitTextures()
{
    static const std::vector<std::string> textures = {kBarNumberDigits, kMeterDigits, kTupletDigits,
                                                      kFingerDigits};
    return textures;
}

bool CellDraw::loadGlyphSheets()
{
    bool complete = true;
    auto* frames = stage::SpriteFrameCache::getInstance();
    for (const std::string& sheet : glyphSheets()) {
        // Sheets already cached are not loaded a second time.
        if (!frames->isSpriteFramesWithFileLoaded(sheet))
            frames->addSpriteFramesWithFile(sheet);
        // The check comes first in the expression, so every sheet is still tried after one has
        // failed.
        complete = frames->isSpriteFramesWithFileLoaded(sheet) && complete;
    }
    auto* textures = stage::Director::getInstance()->getTextureCache();
    for (const std::string& texture : digitTextures())
        complete = textures->addImage(texture) != nullptr && complete;
    return complete;
}

CellDraw::CellDraw(const Cell* cell, std::shared_ptr<GlyphProblems> problems)
    : m_cell(cell)
    , problems_(problems ? std::move(problems) : std::make_shared<GlyphProblems>())
{
}

CellDraw* CellDraw::create(const Cell* cell, std::shared_ptr<GlyphProblems> problems)
{
    // The unique_ptr owns the object until autoreleased takes it.
    std::unique_ptr<CellDraw> draw(new CellDraw(cell, std::move(problems)));
    draw->init();
    return stage::autoreleased(std::move(draw));
}

bool CellDraw::init()
{
    if (!Layer::init())
        return false;
    // A null cell leaves an empty layer.
    if (m_cell)
        drawCells({m_cell});
    return true;
}

void CellDraw::drawCells(const std::vector<const Cell*>& cells)
{
    for (const Cell* cell : cells) {
        // An invisible cell hides its whole subtree, because its children are never visited.
        if (!cell || !cell->isVisible())
            continue;
        drawGlyph(*cell);
        std::vector<const Cell*> children;
        // Children are copied into a plain pointer list so that the same function recurses; the
        // recursion depth equals the tree depth.
        children.reserve(cell->getChildren().size());
        for (const auto& child : cell->getChildren())
            children.push_back(child.get());
        drawCells(children);
    }
}

stage::Sprite* CellDraw::placeSprite(const Cell& cell, const std::string& name, const std::string& frameName)
{
    // The old glyph goes before the lookup, so a missing frame still removes the previous glyph of
    // that name.
    removeGlyph(name);
    stage::SpriteFrame* frame = stage::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame) {
        problems_->report("no sprite frame " + frameName);
        return nullptr;
    }
    stage::Sprite* sprite = stage::Sprite::createWithSpriteFrame(frame);
    if (sprite) {
        sprite->setAnchorPoint(cell.getAnchorPoint());
        sprite->setPosition(cell.getPosition());
    }
    return sprite;
}

stage::Node* CellDraw::placeDigits(const Cell& cell, const std::string& name, const std::string& textureName,
                                   const std::string& text, bool alignRight)
{
    removeGlyph(name);
    stage::Texture2D* texture =
        stage::Director::getInstance()->getTextureCache()->getTextureForKey(textureName);
    if (!texture) {
        problems_->report("no digit texture " + textureName);
        return nullptr;
    }
    // The cell size becomes the size of each character; for example, 12.9 by 20.4 gives 12 by 20.
    const int itemWidth = truncated(cell.getContentSize().width);
    const int itemHeight = truncated(cell.getContentSize().height);
    if (itemWidth <= 0 || itemHeight <= 0) {
        problems_->report("no digit size for kind " + std::to_string(cell.getKind()));
        return nullptr;
    }
    // The map starts at '0', so the texture's characters follow '0' in character order.
    stage::Label* label = stage::Label::createWithCharMap(texture, itemWidth, itemHeight, '0');
    if (!label)
        return nullptr;
    label->setAlignment(alignRight ? stage::TextHAlignment::RIGHT : stage::TextHAlignment::CENTER,
                        stage::TextVAlignment::CENTER);
    label->setString(text);
    label->setAnchorPoint(cell.getAnchorPoint());
    label->setPosition(cell.getPosition());
    return label;
}

void CellDraw::removeGlyph(const std::string& name)
{
    if (stage::Node* old = getChildByName(name))
        removeChild(old, true);
}

void CellDraw::addGlyph(stage::Node* glyph, const std::string& name, int zOrder)
{
    // A failed placement passes null and adds nothing.
    if (glyph)
        addChild(glyph, zOrder, name);
}

void CellDraw::drawGlyph(const Cell& cell)
{
    using namespace StaffKV;
    const int kind = cell.getKind();
    const Size size = cell.getContentSize();
    const auto noGlyph = [&](const std::string& variant) {
        problems_->report("no glyph for kind " + std::to_string(kind) + " " + variant);
    };
    // Glyphs whose only settings are the cell's anchor point and position.
    const auto plain = [&](const char* prefix, const std::string& frame, int zOrder) {
        const std::string name = glyphName(prefix, cell);
        addGlyph(placeSprite(cell, name, frame), name, zOrder);
    };
    const auto scaledByCell = [&](stage::Node& glyph) {
        glyph.setScale(cell.getScale().x, cell.getScale().y);
    };

    // Several kinds use their kind value as z order, and the rest use fixed orders 2, 3 or 4.
    switch (kind) {
    case StaffLine: {
        const std::string name = glyphName("StaffLine_", cell);
        if (stage::Sprite* line = placeSprite(cell, name, kLineHorizontal)) {
            // The line picture is stretched across the cell width.
            line->setScaleX(ratio(size.width, line->getContentSize().width));
            addGlyph(line, name, kind);
        }
        return;
    }
    case BarNumber: {
        const std::string name = glyphName("BarID_", cell);
        if (stage::Node* digits =
                placeDigits(cell, name, kBarNumberDigits, std::to_string(cell.getValue3()), true)) {
            digits->setSkewX(cell.getSkew().x);
            digits->setSkewY(cell.getSkew().y);
            addGlyph(digits, name, 2);
        }
        return;
    }
    case BarLine: {
        const auto frame = barLineFrame(cell.getSubId());
        if (!frame)
            return noGlyph("sub id " + std::to_string(cell.getSubId()));
        const std::string name = glyphNameWithSubId("BarLine_", cell);
        if (stage::Sprite* line = placeSprite(cell, name, *frame)) {
            // The bar line is stretched to the cell height.
            line->setScaleY(ratio(size.height, line->getContentSize().height));
            addGlyph(line, name, kind);
        }
        return;
    }
    case Clef: {
        const int subId = cell.getSubId();
        const std::string name = glyphNameWithSubId("Clef_", cell);
        // Sub ids 1 and 2 give the bass clef, and every other sub id gives the treble clef.
        const std::string frame = kStaff + (subId == 1 || subId == 2 ? "clef_bass.png" : "clef_treble.png");
        if (stage::Sprite* clef = placeSprite(cell, name, frame)) {
            // An x scale of 0 leaves the picture unscaled; otherwise the cell's scale applies on
            // both axes.
            if (cell.getScale().x == 0)
                clef->setScale(1.0f);
            else
                scaledByCell(*clef);
            addGlyph(clef, name, kind);
        }
        return;
    }
    case Brace: {
        // Unlike the other glyphs, the brace name uses value3 alone.
        const std::string name = "Brace_" + std::to_string(cell.getValue3());
        addGlyph(placeSprite(cell, name, kStaff + "brace.png"), name, kind);
        return;
    }
    case MeterAmount:
    case MeterUnit: {
        if (cell.getBytes().empty())
            return noGlyph("without a digit");
        const std::string name = glyphName(kind == MeterAmount ? "MeterAmount_" : "MeterUnit_", cell);
        // The first byte itself is the character drawn from the meter digit map.
        const std::string text(1, static_cast<char>(cell.getBytes().front()));
        addGlyph(placeDigits(cell, name, kMeterDigits, text, false), name, 2);
        return;
    }
    case TupletLine:
        return drawTupletLine(cell);
    case TupletNumber: {
        const std::string name = glyphName("TupletNum_", cell);
        if (stage::Node* digits =
                placeDigits(cell, name, kTupletDigits, std::to_string(cell.getSubId()), false)) {
            scaledByCell(*digits);
            addGlyph(digits, name, 2);
        }
        return;
    }
    case Tie: {
        const std::string name = glyphName("Tie_", cell);
        // The tie picture is chosen by width, then stretched in x only. It is mirrored vertically
        // when value4 is 0.
        if (stage::Sprite* tie = placeSprite(cell, name, tieFrame(size.width))) {
            tie->setRotation(cell.getRotation());
            tie->setScale(ratio(size.width, tie->getContentSize().width), 1.0f);
            tie->setFlippedY(cell.getValue4() == 0);
            addGlyph(tie, name, kind);
        }
        return;
    }
    case Rest: {
        const auto frame = restFrame(cell);
        if (!frame)
            return noGlyph("rest type " + std::to_string(firstByte(cell)));
        plain("Rest_", *frame, 3);
        return;
    }
    case Dot:
        return plain("Dot_", kDot, 4);
    case NoteHead:
    case AltNoteHead:
        return drawNoteHead(cell);
    case NoteFlag: {
        const auto frame = flagFrame(cell.getSubId());
        if (!frame)
            return noGlyph("sub id " + std::to_string(cell.getSubId()));
        const std::string name = glyphName("NoteFlag_", cell);
        if (stage::Sprite* flag = placeSprite(cell, name, *frame)) {
            // The flag takes the rotation as an x skew instead of a plain rotation.
            flag->setRotationSkewX(cell.getRotation());
            addGlyph(flag, name, 3);
        }
        return;
    }
    case NoteBeam: {
        const std::string name = glyphName("NoteBeam_", cell);
        if (stage::Sprite* beam = placeSprite(cell, name, kStaff + "line_beam.png")) {
            beam->setSkewX(cell.getSkew().x);
            beam->setSkewY(cell.getSkew().y);
            // The beam is cropped to the cell width, not stretched.
            keepRightPart(*beam, size.width);
            addGlyph(beam, name, 4);
        }
        return;
    }
    case Accidental: {
        const auto frame = accidentalFrame(cell.getSubId());
        if (!frame)
            return noGlyph("sub id " + std::to_string(cell.getSubId()));
        const std::string name = glyphName("Accidental_", cell);
        if (stage::Sprite* accidental = placeSprite(cell, name, *frame)) {
            scaledByCell(*accidental);
            addGlyph(accidental, name, kind);
        }
        return;
    }
    case Accent:
        // The accent frame comes from the second glyph sheet.
        return plain("Accent_", "Drum/DrumsStaffSign/sign03.png", 4);
    case Staccato:
        return plain("Staccato_", kDot, 4);
    case Fingering: {
        const std::string name = glyphName("Fingering_", cell);
        if (stage::Node* digits =
                placeDigits(cell, name, kFingerDigits, std::to_string(cell.getSubId()), false)) {
            scaledByCell(*digits);
            addGlyph(digits, name, 4);
        }
        return;
    }
    case LegerLine: {
        const std::string name = glyphName("LegerLine_", cell);
        if (stage::Sprite* line = placeSprite(cell, name, kLineHorizontal)) {
            line->setRotation(cell.getRotation());
            // The leger line is rotated, then cropped from its right end to the cell width.
            keepRightPart(*line, size.width);
            addGlyph(line, name, 4);
        }
        return;
    }
    case Dynamic: {
        const std::string name = glyphName("Dynamic_", cell);
        if (stage::Sprite* hairpin = placeSprite(cell, name, kStaff + "sign13.png")) {
            // The hairpin is stretched to the cell width, and sub id 2 mirrors it horizontally.
            hairpin->setScale(ratio(size.width, hairpin->getContentSize().width), 1.0f);
            hairpin->setFlippedX(cell.getSubId() == 2);
            addGlyph(hairpin, name, 4);
        }
        return;
    }
    case OctaveSign:
        return drawOctaveSign(cell);
    case FreeExtension:
        return plain("FreeExtension_", kStaff + "free.png", 4);
    case Tenuto:
        return plain("Tenuto_", kStaff + "tenuto.png", 4);
    case Strength: {
        const auto frame = strengthFrame(cell.getSubId());
        if (!frame)
            return noGlyph("sub id " + std::to_string(cell.getSubId()));
        const std::string name = glyphName("Strength_", cell);
        if (stage::Sprite* mark = placeSprite(cell, name, *frame)) {
            // A fixed scale is used whatever the cell's size or scale.
            mark->setScale(0.65f);
            addGlyph(mark, name, 4);
        }
        return;
    }
    default:
        // Any other kind is reported, once per problem text.
        if (!isStructural(kind))
            problems_->report("no glyph for kind " + std::to_string(kind));
        return;
    }
}

void CellDraw::drawNoteHead(const Cell& cell)
{
    const std::string name = glyphName("NoteHead_", cell);
    removeGlyph(name);
    // The greatest duration part decides the picture. An empty set draws nothing, and the old
    // glyph is already gone.
    const std::set<int> parts = cell.getDurationParts();
    if (parts.empty())
        return;
    const int greatest = *parts.rbegin();
    const auto frame = noteHeadFrame(cell, greatest);
    if (!frame)
        return problems_->report("no note head for duration part " + std::to_string(greatest));
    stage::Sprite* head = placeSprite(cell, name, *frame);
    if (!head)
        return;
    // Parts below 7 are cropped to the cell height and rotated; parts 7 and 8 keep the whole
    // picture unrotated.
    if (greatest < 7) {
        keepLowerPart(*head, cell.getContentSize().height);
        head->setRotation(cell.getRotation());
    }
    // A nonzero value4 moves the head 1 unit left.
    if (cell.getValue4() != 0)
        head->setPosition(cell.getPosition() - stage::Vec2(1, 0));
    addGlyph(head, name, 3);
}

void CellDraw::drawTupletLine(const Cell& cell)
{
    const int subId = cell.getSubId();
    // Only sub ids 0 and 1 exist, drawn with the left and right name prefixes.
    if (subId != 0 && subId != 1)
        return problems_->report("no glyph for kind 15 sub id " + std::to_string(subId));
    const std::string name = glyphName(subId == 0 ? "TupletLineL_" : "TupletLineR_", cell);
    stage::Sprite* line = placeSprite(cell, name, kStaff + "line_left.png");
    if (!line)
        return;
    line->setRotation(cell.getRotation());
    // The right half is the same left picture mirrored by a 180-degree y skew.
    line->setRotationSkewY(subId == 0 ? 0.0f : 180.0f);
    const bool below = cell.getValue4() != 0;
    // When value4 is nonzero, the line is moved 15 units up and flipped vertically.
    if (below)
        line->setPosition(cell.getPosition() + stage::Vec2(0, 15));
    line->setFlippedY(below);
    const stage::Size picture = line->getContentSize();
    // The line is stretched on both axes to fill the cell.
    line->setScale(ratio(cell.getContentSize().width, picture.width),
                   ratio(cell.getContentSize().height, picture.height));
    addGlyph(line, name, StaffKV::TupletLine);
}

void CellDraw::drawOctaveSign(const Cell& cell)
{
    const std::string name = glyphName("Degrees_", cell);
    const std::string frame = kStaff + (cell.getSubId() == 2 ? "8vb.png" : "8va.png");
    stage::Sprite* sign = placeSprite(cell, name, frame);
    if (!sign)
        return;
    // The sign is added before its line. The dashes and hook become children of the sign and are
    // placed in its local space.
    addGlyph(sign, name, 4);

    auto* frames = stage::SpriteFrameCache::getInstance();
    stage::SpriteFrame* dash = frames->getSpriteFrameByName(kStaff + "8valine2.png");
    stage::SpriteFrame* hook = frames->getSpriteFrameByName(kStaff + "8valine1.png");
    // Without both frames, the sign stays and has no line.
    if (!dash || !hook)
        return problems_->report("no sprite frame for the octave line");
    // Only a value4 of exactly 1 counts as below here, while other kinds test for nonzero.
    const bool below = cell.getValue4() == 1;
    const stage::Size signSize = sign->getContentSize();
    // The first dash starts 20 units right of the sign's center, on its bottom edge when below and
    // its top edge otherwise.
    float x = signSize.width / 2 + 20;
    const float y = below ? 0.0f : signSize.height;
    stage::Sprite* first = stage::Sprite::createWithSpriteFrame(dash);
    // The first dash is created to measure the step, which is its width plus a 5-unit gap; it is
    // added only when count is at least 1.
    const float step = first->getContentSize().width + 5;
    // For example, a 200-wide cell with 15-wide dashes gives a step of 20 and 10 dashes. The count
    // never exceeds kMaxOctaveDashes.
    const int count = truncated(std::min(cell.getContentSize().width / step, float(kMaxOctaveDashes)));
    for (int index = 0; index < count; ++index) {
        stage::Sprite* piece = index == 0 ? first : stage::Sprite::createWithSpriteFrame(dash);
        piece->setAnchorPoint(stage::Vec2(0, 0.5f));
        piece->setPosition(x, y);
        sign->addChild(piece);
        x += step;
    }
    stage::Sprite* end = stage::Sprite::createWithSpriteFrame(hook);
    // The hook hangs from the line: anchored at its bottom when below, and at its top otherwise.
    end->setAnchorPoint(below ? stage::Vec2(0.5f, 0) : stage::Vec2(0.5f, 1));
    // After the loop, x is one step past the last dash, so x - 5 is that dash's right end; with no
    // dashes, the hook sits at the start position minus 5.
    end->setPosition(x - 5, y);
    sign->addChild(end);
}
