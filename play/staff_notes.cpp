/*
 * Walks a staff file's cell trees depth first and turns each visible note head into a StaffNote. A
 * chord cell is handled before its children are visited, so its head-to-finger pairs are stored in
 * fingers_ before addHead looks them up. Invisible cells cut off their whole subtree, and the
 * collected notes are moved out to the caller.
 */
#include "play/staff_notes.h"

#include "music/staff_kind.h"

#include <map>

namespace {

using StaffKV::Cell;

// Same tie velocity the staff game's judging compares against.
constexpr int kTieVelocity = 27;

class Collector {
public:
    explicit Collector(std::int64_t tempo)
        : tempo_(tempo)
    {
    }

    void walk(const Cell& cell)
    {
        if (!cell.isVisible())
            return;
        if (cell.getKind() == StaffKV::Chord)
            pairFingers(cell);
        if (cell.getKind() == StaffKV::NoteHead || cell.getKind() == StaffKV::AltNoteHead)
            addHead(cell);
        for (const auto& child : cell.getChildren())
            walk(*child);
    }

    std::vector<StaffNote> notes;

private:
    // The i-th NoteHead child is paired with the i-th Fingering child, and any extras on either
    // side stay unpaired. AltNoteHead children are never paired here.
    void pairFingers(const Cell& chord)
    {
        std::vector<const Cell*> heads;
        std::vector<const Cell*> fingerings;
        for (const auto& child : chord.getChildren()) {
            if (child->getKind() == StaffKV::NoteHead)
                heads.push_back(child.get());
            else if (child->getKind() == StaffKV::Fingering)
                fingerings.push_back(child.get());
        }
        for (std::size_t i = 0; i < heads.size() && i < fingerings.size(); ++i)
            fingers_[heads[i]] = fingerings[i]->getSubId();
    }

    void addHead(const Cell& head)
    {
        StaffNote note;
        note.head = &head;
        note.info.startUs = head.getStartTick();
        note.info.endUs = head.getEndTick();
        note.info.pitch = head.getSubId();
        note.info.velocity = head.getKind();
        note.info.tempo = tempo_;
        for (const auto& child : head.getChildren()) {
            // Only the first tie mark among the head's children counts.
            if (child->getKind() == StaffKV::TieMark) {
                note.info.velocity = kTieVelocity;
                note.continuesTie = child->getSubId() == 1;
                break;
            }
        }
        if (const auto finger = fingers_.find(&head); finger != fingers_.end())
            note.finger = finger->second;
        notes.push_back(note);
    }

    std::int64_t tempo_;
    // Keyed by cell address, so entries are valid only while the roots being walked are alive.
    std::map<const Cell*, int> fingers_;
};

}  // namespace

std::vector<StaffNote> collectStaffNotes(const Kova::Roots& roots, std::int64_t tempo)
{
    Collector collector(tempo);
    for (const auto& root : roots)
        collector.walk(*root);
    return std::move(collector.notes);
}
