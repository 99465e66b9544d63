// The kinds of staff cells that the drawing, the phrase index and the games tell apart. A cell
// of any other kind is walked through and draws nothing.
#pragma once

namespace StaffKV {

enum Kind : int {
    StaffLine = 2,
    Group = 4,
    BarNumber = 5,
    BarLine = 6,
    Clef = 7,
    Brace = 8,
    MeterAmount = 11,
    MeterUnit = 12,
    Column = 13,
    SubPosition = 14,
    TupletLine = 15,
    TupletNumber = 16,
    Tie = 18,
    Rest = 19,
    Dot = 20,
    NoteHead = 21,
    NoteFlag = 22,
    NoteBeam = 23,
    Accidental = 24,
    Accent = 25,
    Staccato = 26,
    TieMark = 27,  // child of a note head; sub id 1: the head continues a tie
    Fingering = 28,
    LegerLine = 29,
    Chord = 30,
    AltNoteHead = 34,
    Dynamic = 35,
    OctaveSign = 36,
    FreeExtension = 38,
    Tenuto = 39,
    Strength = 40,
};

// Sub id of the closing bar line.
inline constexpr int kClosingBarLine = 3;

}  // namespace StaffKV
