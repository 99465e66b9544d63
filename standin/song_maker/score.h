// A demo song's score as we write it: a small text of our own, one line a part, bars split by
// "|". Parsing checks every bar against the meter, so a score either is whole or is refused.
//
//   # a comment line
//   title Morning Walk
//   tempo 100                     quarter notes a minute
//   meter 4/4
//   program 48                    General MIDI program of the accompaniment
//   right: e5'3 4 d5 4 c5 2 | ... notes of the right hand (finger after ')
//   left:  c3+g3 2 r 2 | ...      a chord joins pitches with "+", "r" is a rest
//   accompaniment: c4 8 ...
//
// A duration is 1, 2, 4, 8 or 16 (whole to sixteenth), with "." for dotted, and "~" after it
// ties the notes to the notes of their pitches that follow them at once ("e3 2~ | e3 2").
// A part may take several lines; they continue it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "music/tempo_map.h"

struct ScoreNote {
    std::uint32_t tick = 0;  // at 480 ticks a quarter note
    std::uint32_t length = 0;
    int pitch = 60;     // MIDI note number
    int finger = 0;     // 0: none given
    bool tied = false;  // sounds on through the note of its pitch that follows it at once
};

struct ScoreRest {
    std::uint32_t tick = 0;
    std::uint32_t length = 0;
};

enum class ScorePart { Right, Left, Accompaniment };

struct Score {
    static constexpr std::uint32_t kTicksPerQuarter = 480;

    std::string title;
    int tempoBpm = 100;
    int meterNumerator = 4;
    int meterDenominator = 4;
    int accompanimentProgram = 48;
    std::vector<ScoreNote> right;
    std::vector<ScoreNote> left;
    std::vector<ScoreNote> accompaniment;
    std::vector<ScoreRest> rightRests;  // the hands' rests, which the staff shows
    std::vector<ScoreRest> leftRests;
    int barCount = 0;

    std::uint32_t barTicks() const { return kTicksPerQuarter * 4 * meterNumerator / meterDenominator; }
    std::uint32_t endTick() const { return barTicks() * static_cast<std::uint32_t>(barCount); }
    std::uint32_t microsPerQuarter() const { return 60000000u / static_cast<std::uint32_t>(tempoBpm); }
    // Song time of a tick at the score's tempo, as the staff file carries it.
    std::int64_t micros(std::uint32_t tick) const
    {
        return tempoSpanMicros(tick, kTicksPerQuarter, microsPerQuarter());
    }
};

struct ScoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws ScoreError naming the line for anything malformed: unknown words, pitches outside
// 21..108, bars that do not fill the meter, parts of different bar counts, no right hand, a tie
// that no note of its pitch follows.
Score parseScore(const std::string& text);

// The notes as they sound: each chain of tied notes becomes one note from its first start to its
// last end, in the order of the first notes.
std::vector<ScoreNote> soundingNotes(const std::vector<ScoreNote>& notes);

// The note of the same pitch that a tied note leads on to, or null.
const ScoreNote* tieContinuation(const std::vector<ScoreNote>& notes, const ScoreNote& tied);
