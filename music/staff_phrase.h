// One line of the grand staff as the staff file lays it out: the treble staff and, 150 units
// below it, the bass staff, each drawn by a CellDraw, plus an index of the line's rhythmic
// positions that turns a tick into an x and a note into a point on the staff.
#pragma once

#include "music/cell_draw.h"
#include "music/staff_cell.h"
#include "platform/stage/layer.h"

#include <cstdint>
#include <memory>
#include <vector>

// One rhythmic position of a phrase, in the phrase's own coordinates.
struct PhraseSlot {
    stage::Vec2 position;
    std::int64_t startTick = 0;
    std::int64_t endTick = 0;
    int noteCount = 0;  // note heads of both staves starting there
};

class StaffPianoPhrase : public stage::Layer {
public:
    enum class Staff { Treble, Bass };

    // Both roots (never null) must outlive the phrase. Autoreleased; null when the layer does not initialise.
    static StaffPianoPhrase* create(StaffKV::Cell* treble, StaffKV::Cell* bass,
                                    std::shared_ptr<GlyphProblems> problems = nullptr);
    bool init() override;

    // Where a note of the pitch at the tick sits in the phrase's layer; (0, 0) when no treble
    // column holds the tick.
    stage::Vec2 xForTick(int pitch, std::int64_t tick) const;
    stage::Vec2 pointInColumn(int pitch, std::int64_t tick, const StaffKV::Cell& column) const;

    // Index, complete after init.
    float staffOffset() const { return m_staffOffset; }
    std::int64_t endTick() const { return m_endTick; }  // 0 without a closing bar line
    stage::Vec2 endPosition() const { return m_endPosition; }
    const std::vector<int>& barIndexes() const { return m_barIndexes; }
    const std::vector<PhraseSlot>& slots() const { return m_slots; }
    const std::vector<StaffKV::Cell*>& trebleColumns() const { return m_trebleColumns; }
    const std::vector<StaffKV::Cell*>& bassColumns() const { return m_bassColumns; }
    const StaffKV::Cell* trebleCell() const { return m_trebleCell; }
    const StaffKV::Cell* bassCell() const { return m_bassCell; }
    CellDraw* trebleDraw() const { return m_trebleDraw; }
    CellDraw* bassDraw() const { return m_bassDraw; }

private:
    StaffPianoPhrase(StaffKV::Cell* treble, StaffKV::Cell* bass, std::shared_ptr<GlyphProblems> problems);

    // Columns get their staff (value2) and reference (sub id) written here: the phrase index is
    // the one place after loading that changes cells.
    void indexStaff(const std::vector<StaffKV::Cell*>& cells, Staff staff);
    void indexTrebleColumn(StaffKV::Cell& column);
    void indexBassColumn(StaffKV::Cell& column);
    PhraseSlot slotOf(const StaffKV::Cell& cell, const StaffKV::Cell& column) const;

    float m_staffOffset = 150;
    std::int64_t m_endTick = 0;
    stage::Vec2 m_endPosition;
    std::vector<int> m_barIndexes;
    std::vector<PhraseSlot> m_slots;
    std::vector<StaffKV::Cell*> m_trebleColumns;
    std::vector<StaffKV::Cell*> m_bassColumns;
    StaffKV::Cell* m_trebleCell;
    StaffKV::Cell* m_bassCell;
    CellDraw* m_trebleDraw = nullptr;  // children of the phrase
    CellDraw* m_bassDraw = nullptr;
    std::shared_ptr<GlyphProblems> problems_;
};
