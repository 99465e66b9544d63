/*
 * Checks collectStaffNotes on a hand-built cell tree. The tree is a group root holding one column,
 * and the column holds three chords: one fingered, one unfingered with a tied head, and one
 * hidden. cellOf and add build the tree. add hands back a reference to each child, so the test can
 * still mark or compare a cell after the parent owns it.
 */
#include "play/staff_notes.h"

#include "music/staff_kind.h"

#include <gtest/gtest.h>

namespace {

using StaffKV::Cell;

std::unique_ptr<Cell> cellOf(int kind, int subId = 0, std::int64_t start = 0, std::int64_t end = 0)
{
    auto cell = std::make_unique<Cell>();
    cell->init();
    cell->setKind(kind);
    cell->setSubId(subId);
    cell->setStartTick(start);
    cell->setEndTick(end);
    return cell;
}

Cell& add(Cell& parent, std::unique_ptr<Cell> child)
{
    // The reference is taken before the move, because std::move empties the unique_ptr; the cell
    // itself lives on inside the parent.
    Cell& added = *child;
    parent.addChild(std::move(child), "");
    return added;
}

TEST(StaffNotes, FingersStayWithTheirHeadsInChordsAndRepeatedHeads)
{
    Kova::Roots roots;
    roots.push_back(cellOf(StaffKV::Group));
    Cell& column = add(*roots.front(), cellOf(StaffKV::Column));
    // A chord written from the top down: G, E, C with fingers 5, 3, 1.
    Cell& chord = add(column, cellOf(StaffKV::Chord));
    for (const int pitch : {67, 64, 60})
        add(chord, cellOf(StaffKV::NoteHead, pitch, 0, 480));
    // Fingerings follow the heads in the same written order, so the expected map pairs 67 with 5,
    // 64 with 3 and 60 with 1.
    for (const int finger : {5, 3, 1})
        add(chord, cellOf(StaffKV::Fingering, finger));
    // A chord without fingerings, and a head that continues a tie.
    Cell& bare = add(column, cellOf(StaffKV::Chord));
    add(bare, cellOf(StaffKV::NoteHead, 72, 480, 960));
    Cell& tied = add(bare, cellOf(StaffKV::NoteHead, 74, 480, 960));
    // The tie mark hangs under the head, not under the chord.
    add(tied, cellOf(StaffKV::TieMark, 1));
    // Hidden cells hide everything below them.
    Cell& hidden = add(column, cellOf(StaffKV::Chord));
    hidden.setVisible(false);
    add(hidden, cellOf(StaffKV::NoteHead, 50));

    const std::vector<StaffNote> notes = collectStaffNotes(roots, 500000);
    // Five notes come out: three from the fingered chord and two from the bare one. The head at 50
    // under the hidden chord is left out.
    ASSERT_EQ(notes.size(), 5u);
    std::map<int, int> fingerOfPitch;
    for (const StaffNote& note : notes)
        fingerOfPitch[note.info.pitch] = note.finger;
    // Heads in a chord without fingerings get finger 0.
    EXPECT_EQ(fingerOfPitch, (std::map<int, int>{{60, 1}, {64, 3}, {67, 5}, {72, 0}, {74, 0}}));
    EXPECT_EQ(notes[0].info.tempo, 500000);
    EXPECT_EQ(notes[0].info.velocity, StaffKV::NoteHead);
    EXPECT_EQ(notes[0].info.endUs, 480);
    EXPECT_TRUE(notes[4].continuesTie);
    EXPECT_EQ(notes[4].info.velocity, 27);
    // Each note keeps a pointer to the cell it came from, so the last note points back at the tied
    // head.
    EXPECT_EQ(notes[4].head, &tied);
}

}  // namespace
