/*
 * Builds a piano phrase layer from a treble and a bass staff cell, giving each staff a CellDraw
 * child. The treble staff's columns are indexed into playing slots, bar indexes and an end tick.
 * Bass columns only add note counts to treble slots that already exist, so treble must be indexed
 * first. xForTick and pointInColumn then map a pitch and tick to a staff point through the treble
 * columns, reading the value2 and sub id that indexing stamped on each column.
 */
#include "music/staff_phrase.h"

#include "music/staff_kind.h"

#include <cmath>

namespace {

using StaffKV::Cell;

std::vector<Cell*> childrenOf(const Cell& cell)
{
    std::vector<Cell*> children;
    children.reserve(cell.getChildren().size());
    for (const auto& child : cell.getChildren())
        children.push_back(child.get());
    return children;
}

// Height of a pitch class above the octave's C, in steps of 7.5 units (half a line gap). Sharps
// sit with the note above: the spellings D flat, E flat, G flat, A flat and B flat.
double stepOfPitchClass(int pitchClass)
{
    static constexpr double kSteps[12] = {0, 7.5, 7.5, 15, 15, 22.5, 30, 30, 37.5, 37.5, 45, 45};
    // Out-of-range classes fall to the height of C.
    return pitchClass >= 0 && pitchClass < 12 ? kSteps[pitchClass] : 0.0;
}

constexpr double kOctaveHeight = 52.5;  // seven steps
constexpr int kTrebleReference = 72;
constexpr int kBassReference = 48;

}  // namespace

StaffPianoPhrase::StaffPianoPhrase(Cell* treble, Cell* bass, std::shared_ptr<GlyphProblems> problems)
    : m_trebleCell(treble)
    , m_bassCell(bass)
    , problems_(std::move(problems))
{
}

StaffPianoPhrase* StaffPianoPhrase::create(Cell* treble, Cell* bass, std::shared_ptr<GlyphProblems> problems)
{
    // init dereferences both staves, so either null fails creation.
    if (!treble || !bass)
        return nullptr;
    std::unique_ptr<StaffPianoPhrase> phrase(new StaffPianoPhrase(treble, bass, std::move(problems)));
    // A failed init frees the phrase through the unique_ptr.
    if (!phrase->init())
        return nullptr;
    return stage::autoreleased(std::move(phrase));
}

bool StaffPianoPhrase::init()
{
    if (!Layer::init())
        return false;
    m_trebleDraw = CellDraw::create(m_trebleCell, problems_);
    m_bassDraw = CellDraw::create(m_bassCell, problems_);
    // The bass drawing sits one staff offset below the treble.
    m_bassDraw->setPosition(0, -m_staffOffset);
    addChild(m_trebleDraw, 1, "PianoTreble");
    addChild(m_bassDraw, 2, "PianoBass");
    // Treble first, because indexBassColumn reads the slots and the treble column count this pass
    // fills.
    indexStaff(childrenOf(*m_trebleCell), Staff::Treble);
    indexStaff(childrenOf(*m_bassCell), Staff::Bass);
    return true;
}

void StaffPianoPhrase::indexStaff(const std::vector<Cell*>& cells, Staff staff)
{
    for (Cell* cell : cells) {
        switch (cell->getKind()) {
        case StaffKV::Group:
            indexStaff(childrenOf(*cell), staff);
            break;
        case StaffKV::Column:
            if (staff == Staff::Treble)
                indexTrebleColumn(*cell);
            else
                indexBassColumn(*cell);
            break;
        case StaffKV::BarNumber:
            // Bar numbers count only until a closing bar line sets m_endTick, and are stored one
            // below value3.
            if (staff == Staff::Treble && m_endTick == 0)
                m_barIndexes.push_back(cell->getValue3() - 1);
            break;
        case StaffKV::BarLine:
            if (staff == Staff::Treble && cell->getSubId() == StaffKV::kClosingBarLine) {
                m_endTick = cell->getStartTick();
                m_endPosition = cell->getPosition();
            }
            break;
        default:
            break;
        }
    }
}

PhraseSlot StaffPianoPhrase::slotOf(const Cell& cell, const Cell& column) const
{
    // Slots sit half a staff offset below the cell. The count covers note heads at any depth in
    // the column that start at the cell's tick.
    return {cell.getPosition() - stage::Vec2(0, m_staffOffset / 2), cell.getStartTick(), cell.getEndTick(),
            column.countKindAt(StaffKV::NoteHead, cell.getStartTick())};
}

// The column's sub-positions become slots while each starts where the last slot ends; the first
// that does not is replaced by one slot for the whole column.
void StaffPianoPhrase::indexTrebleColumn(Cell& column)
{
    bool contiguous = true;
    for (const auto& child : column.getChildren()) {
        if (child->getKind() != StaffKV::SubPosition)
            continue;
        const PhraseSlot slot = slotOf(*child, column);
        // A gap or overlap with the previous slot, even one from an earlier column, stops the
        // walk, and the slots pushed before it stay.
        if (!m_slots.empty() && slot.startTick != m_slots.back().endTick) {
            contiguous = false;
            break;
        }
        m_slots.push_back(slot);
    }
    if (!contiguous) {
        if (!m_slots.empty())
            m_slots.back().endTick = column.getStartTick();
        m_slots.push_back(slotOf(column, column));
    }
    // value2 1 marks a treble column and the staff's sub id is copied; pointInColumn reads both.
    column.setValue2(1);
    column.setSubId(m_trebleCell->getSubId());
    m_trebleColumns.push_back(&column);
}

// The bass staff makes no slots: its note heads count towards the treble slot of their tick.
void StaffPianoPhrase::indexBassColumn(Cell& column)
{
    const auto addNotesAt = [&](std::int64_t tick) {
        for (PhraseSlot& slot : m_slots) {
            // Only the first slot with the same start tick gains the notes, and a tick without a
            // treble slot adds nothing.
            if (slot.startTick == tick) {
                slot.noteCount += column.countKindAt(StaffKV::NoteHead, tick);
                return;
            }
        }
    };
    // Equal counts match the column by its start tick; otherwise each sub-position's tick is
    // matched.
    if (m_slots.size() == m_trebleColumns.size()) {
        addNotesAt(column.getStartTick());
    } else {
        for (const auto& child : column.getChildren()) {
            if (child->getKind() == StaffKV::SubPosition)
                addNotesAt(child->getStartTick());
        }
    }
    // value2 2 makes pointInColumn lower this column's points by a staff offset.
    column.setValue2(2);
    column.setSubId(m_bassCell->getSubId());
    m_bassColumns.push_back(&column);
}

stage::Vec2 StaffPianoPhrase::xForTick(int pitch, std::int64_t tick) const
{
    // Ticks outside the treble staff's half-open range, or in no treble column, give the zero
    // point; only treble columns are searched.
    if (tick < m_trebleCell->getStartTick() || tick >= m_trebleCell->getEndTick())
        return stage::Vec2::ZERO;
    for (const Cell* column : m_trebleColumns) {
        if (column->getStartTick() <= tick && column->getEndTick() > tick)
            return pointInColumn(pitch, tick, *column);
    }
    return stage::Vec2::ZERO;
}

stage::Vec2 StaffPianoPhrase::pointInColumn(int pitch, std::int64_t tick, const Cell& column) const
{
    float x = column.getPosition().x;
    // A column without length has no inside: everything in it sits at its start.
    if (column.getLength() != 0) {
        // A column at x 100, width 200, start 960 and length 480 puts tick 1200 at 100 + 240 * 200
        // / 480 = 200.
        const auto offset = static_cast<float>(static_cast<double>(tick - column.getStartTick()));
        const auto length = static_cast<float>(static_cast<double>(column.getLength()));
        x += offset * column.getContentSize().width / length;
    }
    // Sub id 1 selects the bass reference pitch 48, and any other the treble's 72.
    int reference = column.getSubId() == 1 ? kBassReference : kTrebleReference;
    for (const auto& child : column.getChildren()) {
        if (child->getKind() == StaffKV::Chord && !child->getBytes().empty()) {
            // The first chord child with bytes moves the reference by an octave: down for a
            // nonzero first byte, up for zero.
            reference += child->getBytes().front() != 0 ? -12 : 12;
            break;
        }
    }
    // % keeps the sign, so negative pitches take class 0.
    const int pitchClass = pitch % 12 < 0 ? 0 : pitch % 12;
    // Pitch 64 against 72 gives floor(-8 / 12) = -1 octave, so -52.5 plus 15 for class 4 is -37.5.
    double y = std::floor((static_cast<double>(pitch) - reference) / 12.0) * kOctaveHeight +
        stepOfPitchClass(pitchClass);
    if (column.getValue2() > 1)
        y -= m_staffOffset;
    // Sub id 3 raises the point by one step, and every other sub id lowers it by one.
    y += column.getSubId() == 3 ? 7.5 : -7.5;
    return {x, static_cast<float>(y)};
}
