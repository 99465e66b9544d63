// How key presses become grades, points and combos, and a played record the six ability rates.
// Pure functions on a ScoreRecord, so that the rules can be checked on tables of offsets and
// speeds; the games call them through GameBase.
#pragma once

#include "music/note_map.h"
#include "shell/score_record.h"

#include <cstdint>
#include <vector>

class StaffScore;

namespace scoring {

enum class Grade : int { Perfect = 0, Good = 1, Bad = 2 };
enum class Kind : int { PerfectHit = 0, GoodHit = 1, BadHit = 2, Miss = 3 };

// Speeds in beats a minute: the song's own and the one in force. Song time runs current / base
// times as fast as real time, so windows of song time scale by that ratio. A speed that is not
// positive counts as the ratio 1: the windows stay those of real time.
struct Speeds {
    int base = 0;
    int current = 0;
};

// The windows in song-time microseconds: perfect within 70 ms, good within 170 ms of real time.
std::uint32_t perfectWindow(Speeds speeds);
std::uint32_t goodWindow(Speeds speeds);
Grade gradeOffset(std::int64_t offset, Speeds speeds);

// A note is long when it lasts longer than the quarter note in force at its start.
bool isLongNote(const NoteInfo& note);

// The song's totals from which every track record is copied: the notes of both hands, the long
// ones, and one position per phrase slot of the staff score (null: none) with the chord notes
// starting there; positions with notes are pending in `groups`.
ScoreRecord scoreTemplate(const NoteMap& left, const NoteMap& right, const StaffScore* staff,
                          const NoteMap& chordNotes);

// A graded press scores as the hit of its grade.
Kind hitOf(Grade grade);
// Perfect 20 points, good 15; either adds to the combo. Bad and miss end the combo.
void applyScore(ScoreRecord& record, Kind kind);
// Raise: maxCombo takes the combo when greater. Reset: maxCombo = 0. Answers maxCombo.
enum class MaxCombo { Raise, Reset };
int updateMaxCombo(ScoreRecord& record, MaxCombo update);

// A note-on at song time `time` against the pending positions: the first within the good
// window of the press (corrected for the latency offset at this speed) is hit and closes the
// run of wrong presses, adding its recovery weight; no position within it extends the run.
void judgeChordPosition(ScoreRecord& record, std::int64_t time, std::int64_t latencyOffset, Speeds speeds);
// Counts a press in the position holding `time`, and among its matched presses when it hit a note.
enum class Press { Unmatched, Matched };
void countPositionPress(ScoreRecord& record, std::int64_t time, Press press);
void countShortNoteHit(ScoreRecord& record, std::int64_t time);
// Positions that started 670 ms of song time or more before `now` are missed.
void collectMissedPositions(ScoreRecord& record, std::int64_t now);

// At game over, once per record: the six rates and the accuracy, each 0 to 100. A rate whose
// divisor is 0 is 0 (the recovery rate with no recovery is 100); a record without a hit has
// every rate 0.
void computeRates(ScoreRecord& record);
float evennessRate(const ScoreRecord& record);
float recoveryRate(ScoreRecord& record);   // closes a run still open
float shortNoteRate(ScoreRecord& record);  // lowers shortNotesHit to positionNotes

}  // namespace scoring
