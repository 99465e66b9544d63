// The notes both games judge: the note heads of a staff file's trees, each with its finger
// number from the fingering beside it in its chord, and whether it continues a tie.
#pragma once

#include "music/kova_reader.h"
#include "music/note_map.h"

#include <cstdint>
#include <vector>

struct StaffNote {
    NoteInfo info;                        // start and end ticks as song time, pitch = the head's sub id
    const StaffKV::Cell* head = nullptr;  // owned by the staff file
    bool continuesTie = false;            // a tie mark of sub id 1: never judged by itself
    int finger = 0;                       // 0: none
};

// Depth first in list order, skipping invisible cells with everything below them. velocity is
// the head's kind, or 27 when the head carries a tie mark; tempo is the quarter note given.
// Fingers pair the heads and fingerings of each chord in child order, so a chord's fingers stay
// with their heads whatever the order of pitches.
std::vector<StaffNote> collectStaffNotes(const Kova::Roots& roots, std::int64_t tempo);
