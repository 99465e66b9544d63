// Draws one staff's cell tree as engine sprites and labels: one glyph per visible cell whose
// kind has a picture, placed exactly where the cell says and named after its kind and numbers,
// so that drawing a cell again replaces its glyph. Nothing is laid out here.
#pragma once

#include "music/staff_cell.h"
#include "platform/stage/layer.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace stage {
class Sprite;
}

// Problems of one drawing (a missing sheet frame or texture, a kind or variant without a
// glyph), each logged the first time it is met; a whole score shares one.
class GlyphProblems {
public:
    void report(const std::string& problem);
    const std::set<std::string>& reported() const { return reported_; }

private:
    std::set<std::string> reported_;
};

class CellDraw : public stage::Layer {
public:
    // The sprite sheets and digit textures the glyphs are cut from.
    static const std::vector<std::string>& glyphSheets();
    static const std::vector<std::string>& digitTextures();
    // Loads every sheet and texture above that is not loaded yet; false (logged) when one is
    // missing. Whoever draws staves calls it first.
    static bool loadGlyphSheets();

    // Draws the tree at once. problems: shared by the drawings of one score; null gives the
    // drawing its own.
    static CellDraw* create(const StaffKV::Cell* cell, std::shared_ptr<GlyphProblems> problems = nullptr);
    bool init() override;

    // Draws the cells and, below each visible one, its children.
    void drawCells(const std::vector<const StaffKV::Cell*>& cells);

    const StaffKV::Cell* getCell() const { return m_cell; }
    const GlyphProblems& problems() const { return *problems_; }

private:
    CellDraw(const StaffKV::Cell* cell, std::shared_ptr<GlyphProblems> problems);

    void drawGlyph(const StaffKV::Cell& cell);
    // The common steps: the old glyph of that name goes, then a sprite of the frame, with the
    // cell's anchor point and position, comes (null when the frame is missing; not yet added).
    stage::Sprite* placeSprite(const StaffKV::Cell& cell, const std::string& name, const std::string& frame);
    // A digit label cut from the texture in cells of the cell's size, first character '0'.
    stage::Node* placeDigits(const StaffKV::Cell& cell, const std::string& name, const std::string& texture,
                             const std::string& text, bool alignRight);
    void removeGlyph(const std::string& name);
    void addGlyph(stage::Node* glyph, const std::string& name, int zOrder);

    void drawNoteHead(const StaffKV::Cell& cell);
    void drawOctaveSign(const StaffKV::Cell& cell);
    void drawTupletLine(const StaffKV::Cell& cell);

    const StaffKV::Cell* m_cell;
    std::shared_ptr<GlyphProblems> problems_;
};
