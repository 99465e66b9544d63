/*
 * Checks the scoring rules directly on ScoreRecord values. The rules grade a timing offset in
 * windows scaled by the current speed, turn hit kinds into score, counts and combos, and judge
 * chord presses against the pending positions held in groups, with a latency correction. They also
 * weigh recoveries after runs of wrong presses, miss positions left too far behind, count presses
 * per position, derive the rates, and build a template record from note maps and a StaffScore.
 * pendingAt sets up the pending positions that most of these tests need.
 */
#include "play/score_rules.h"

#include "music/staff_score.h"
#include "music/staff_kind.h"
#include "platform/stage/director.h"
#include "standin/song_maker/kova_writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace {

using namespace scoring;
using enum Grade;
using enum Kind;

TEST(ScoreRules, GradeWindowsScaleWithTheSpeed)
{
    struct Case {
        int base;
        int current;
        std::int64_t offset;
        Grade grade;
    };
    // The windows are 70000 for Perfect and 170000 for Good, each scaled by current over base. At
    // 61 against 100 the Perfect window is 70000 × 61 / 100 = 42700. A speed of 0 on either side
    // keeps the windows unscaled.
    const std::vector<Case> cases = {
        {100, 100, 70000, Perfect},
        {100, 100, -70000, Perfect},
        {100, 100, 70001, Good},
        {100, 100, 170000, Good},
        {100, 100, -170000, Good},
        {100, 100, 170001, Bad},
        {100, 61, 61 * 700, Perfect},
        {100, 61, 61 * 700 + 1, Good},
        {100, 61, 61 * 1700, Good},
        {100, 61, 61 * 1700 + 1, Bad},
        {100, 240, 240 * 700, Perfect},
        {100, 240, 240 * 1700, Good},
        {100, 240, 240 * 1700 + 1, Bad},
        // A speed of 0 never reaches the windows: they stay those of real time.
        {0, 100, 70000, Perfect},
        {0, 100, 70001, Good},
        {100, 0, 170001, Bad},
        {100, 100, std::numeric_limits<std::int64_t>::min(), Bad},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gradeOffset(c.offset, {c.base, c.current}), c.grade)
            << c.base << " " << c.current << " " << c.offset;
    }
}

TEST(ScoreRules, HitsScoreAndBuildCombosWhichBadsAndMissesEnd)
{
    ScoreRecord record;
    // Perfect scores 20 and Good scores 15. The combo runs 1, 2, 3 over the first three hits,
    // BadHit ends it, GoodHit starts it again at 1, and Miss ends it at 0, which leaves maxCombo
    // at 3.
    for (const Kind kind : {PerfectHit, GoodHit, PerfectHit, BadHit, GoodHit, Miss})
        applyScore(record, kind);
    EXPECT_EQ(record.score, 20 + 15 + 20 + 15);
    EXPECT_EQ(record.perfectCount, 2);
    EXPECT_EQ(record.goodCount, 2);
    EXPECT_EQ(record.badCount, 1);
    EXPECT_EQ(record.missCount, 1);
    EXPECT_EQ(record.combo, 0);
    EXPECT_EQ(record.maxCombo, 3);
    EXPECT_EQ(updateMaxCombo(record, MaxCombo::Reset), 0);
}

// Each start becomes a hit entry spanning 500000 from that start, plus a pending entry in groups
// keyed by the start.
ScoreRecord pendingAt(std::initializer_list<std::int64_t> starts)
{
    ScoreRecord record;
    for (const std::int64_t start : starts) {
        record.hits.push_back({1, 0, 0, 0, start, start + 500000});
        record.groups.insert(start);
    }
    return record;
}

TEST(ScoreRules, ChordPressesHitPositionsWithinTheMatchingWindow)
{
    struct Case {
        std::int64_t press;
        std::int64_t latency;
        Speeds speeds;
        bool hits;
    };
    // The ±170000 window is scaled by speed. With latency 150000 at double speed, a press at
    // 1,490,000 is judged at 1,340,000, exactly 340000 late, so it still hits.
    const std::vector<Case> cases = {
        {1'000'000 - 170000, 0, {100, 100}, true},
        {1'000'000 + 170000, 0, {100, 100}, true},
        {1'000'000 + 170001, 0, {100, 100}, false},
        {1'000'000 + 340000, 0, {100, 200}, true},  // the window is song time: twice as wide at double speed
        // At double speed the press is corrected back by the latency offset: 150 ms earlier.
        {1'000'000 + 340000 + 150000, 150000, {100, 200}, true},
        {1'000'000 + 340001 + 150000, 150000, {100, 200}, false},
        {1'000'000 + 170000, 150000, {100, 100}, true},  // no correction at the song's own speed
    };
    for (const Case& c : cases) {
        ScoreRecord record = pendingAt({1'000'000, 3'000'000});
        judgeChordPosition(record, c.press, c.latency, c.speeds);
        // A hit takes the position out of groups. A miss leaves it pending and starts a wrong run
        // of 1.
        EXPECT_EQ(record.groups.count(1'000'000), c.hits ? 0u : 1u) << c.press;
        EXPECT_EQ(record.counters[kWrongRun], c.hits ? 0 : 1) << c.press;
    }
}

TEST(ScoreRules, AHitAfterWrongPressesAddsItsRecoveryWeight)
{
    // The weight drops by 0.125 for each wrong press after the first and goes no lower than 0.
    for (const auto& [run, weight] :
         std::vector<std::pair<int, float>>{{1, 1.0f}, {2, 0.875f}, {8, 0.125f}, {9, 0.0f}}) {
        ScoreRecord record = pendingAt({1'000'000});
        for (int wrong = 0; wrong < run; ++wrong)
            judgeChordPosition(record, 0, 0, {100, 100});
        judgeChordPosition(record, 1'000'000, 0, {100, 100});
        EXPECT_FLOAT_EQ(record.rate3, weight) << run;
        EXPECT_EQ(record.counters[kRecoveries], 1);
        EXPECT_EQ(record.counters[kWrongRun], 0);
    }
}

TEST(ScoreRules, PositionsPassedBy670MillisecondsAreMissed)
{
    ScoreRecord record = pendingAt({1'000'000, 1'000'001});
    // At 1,670,000 the first position has been passed by exactly 670000 and is missed. The second,
    // at 669999, stays pending. The miss adds to the wrong run.
    collectMissedPositions(record, 1'670'000);
    EXPECT_EQ(record.groups, (std::set<std::int64_t>{1'000'001}));
    EXPECT_EQ(record.counters[kWrongRun], 1);
}

TEST(ScoreRules, PressesAndShortNotesCountInThePositionThatHoldsThem)
{
    // The positions are [0, 500000) and [500000, 1,000,000): 499999 falls in the first and 500000
    // in the second.
    ScoreRecord record = pendingAt({0, 500000});
    countPositionPress(record, 499999, Press::Matched);
    countPositionPress(record, 500000, Press::Unmatched);
    countPositionPress(record, 2'000'000, Press::Matched);  // in no position
    countShortNoteHit(record, 0);
    EXPECT_EQ(record.hits[0].presses, 1);
    EXPECT_EQ(record.hits[0].matchedPresses, 1);
    EXPECT_EQ(record.hits[0].shortNotesHit, 1);
    EXPECT_EQ(record.hits[1].presses, 1);
    EXPECT_EQ(record.hits[1].matchedPresses, 0);
}

TEST(ScoreRules, RatesOfAPlayedRecord)
{
    ScoreRecord record;
    record.noteCount = 10;
    record.perfectCount = 6;
    record.goodCount = 2;
    record.maxCombo = 5;
    record.counters[kHeldNotes] = 5;
    record.counters[kHeldGoodNotes] = 1;
    // Positions: two notes and five short notes hit (counts 1.0 and is lowered to 2), one note
    // missed, one overplayed, and a press where no note is.
    record.hits = {{2, 2, 2, 5, 0, 1}, {1, 0, 0, 0, 1, 2}, {1, 3, 1, 1, 2, 3}, {0, 1, 0, 0, 3, 4}};
    // The velocities average 64, and three of them lie within 20 of it. Over noteCount 10 that
    // gives rate4 = 30.
    for (const int velocity : {60, 70, 80, 100, 10})
        record.timings.push_back({0, 0, 0, velocity, 0, 0});
    record.counters[kRecoveries] = 2;
    // Two recoveries so far, worth 1.875.
    record.rate3 = 1.875f;
    record.counters[kWrongRun] = 2;  // still open at the end: closed with 0.875
    computeRates(record);
    EXPECT_FLOAT_EQ(record.rate1, 100.0f * (3 - 2) / 3);
    EXPECT_FLOAT_EQ(record.rate2, 100.0f * 2 / 3);
    EXPECT_EQ(record.hits[0].shortNotesHit, 2);
    // The open run of 2 closes with 0.875, giving 2.75 over three recoveries.
    EXPECT_FLOAT_EQ(record.rate3, 100.0f * 2.75f / 3);
    EXPECT_FLOAT_EQ(record.rate4, 30);  // 60, 70 and 80 lie within 20 of the average 64
    EXPECT_FLOAT_EQ(record.rate5, 70);
    EXPECT_FLOAT_EQ(record.rate6, 60);
    // This equals 100 × (6 + 2) / 10.
    EXPECT_FLOAT_EQ(record.accuracy, 80);
}

TEST(ScoreRules, RatesWithoutHitsOrDivisorsAreZero)
{
    ScoreRecord unplayed;
    unplayed.noteCount = 10;
    // A recovery total with no recoveries counted must not carry over into rate3.
    unplayed.rate3 = 3;
    unplayed.hits = {{1, 1, 1, 1, 0, 1}};
    computeRates(unplayed);
    for (const float rate : {unplayed.rate1, unplayed.rate2, unplayed.rate3, unplayed.rate4, unplayed.rate5,
                             unplayed.rate6, unplayed.accuracy})
        EXPECT_EQ(rate, 0);

    ScoreRecord empty;  // a hit, but no notes and no positions
    empty.maxCombo = 1;
    empty.perfectCount = 1;
    empty.counters[kWrongRun] = 3;  // a run never closed by a hit: the recovery rate stays 100
    computeRates(empty);
    for (const float rate : {empty.rate1, empty.rate2, empty.rate4, empty.rate5, empty.rate6, empty.accuracy})
        EXPECT_EQ(rate, 0);
    EXPECT_EQ(empty.rate3, 100);
}

// The default tempo of 500000 is the length that the long-note check in the template test measures
// against.
NoteInfo noteAt(std::int64_t start, std::int64_t end, int pitch, std::int64_t tempo = 500000)
{
    NoteInfo note;
    note.startUs = start;
    note.endUs = end;
    note.pitch = pitch;
    note.tempo = tempo;
    return note;
}

// The treble staff has a bar number and three columns of 1000 ticks, each holding one SubPosition.
// The bass staff is empty.
TEST(ScoreRules, TheTemplateCountsNotesLongNotesAndThePositionsOfTheStaff)
{
    namespace writer = kovawriter;
    stage::Director::getInstance()->reset();
    const auto column = [](std::uint64_t start, std::uint64_t end) {
        writer::Cell cell;
        cell.kind = StaffKV::Column;
        cell.startTick = start;
        cell.endTick = end;
        writer::Cell position = cell;
        position.kind = StaffKV::SubPosition;
        cell.children.push_back(position);
        return cell;
    };
    writer::Cell treble;
    treble.kind = StaffKV::Group;
    treble.endTick = 3000;
    writer::Cell bar;
    bar.kind = StaffKV::BarNumber;
    bar.value3 = 1;
    treble.children = {bar, column(0, 1000), column(1000, 2000), column(2000, 3000)};
    writer::Cell bass;
    bass.kind = StaffKV::Group;
    const writer::Bytes bytes = writer::encodeGrandStaff({treble}, {bass});
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    // The bytes are read back in memory, and a failed read gives a null kova.
    const std::unique_ptr<Kova> kova = Kova::read(in).kova;
    ASSERT_NE(kova, nullptr);
    StaffScore staff(*kova);
    // The phrases must be built before the staff can give scoreTemplate its positions.
    ASSERT_TRUE(staff.buildPhrases());

    NoteMap left;
    left.insert(noteAt(0, 400000, 48));
    left.insert(noteAt(0, 600000, 52));  // long: beyond the quarter note
    NoteMap right;
    // This note lasts 2,498,000, long like the 600000 note, so two long notes are counted.
    right.insert(noteAt(2000, 2500000, 72));  // long
    NoteMap chords;
    for (const NoteInfo& note : {noteAt(0, 1, 48), noteAt(0, 1, 52), noteAt(2000, 1, 72)})
        chords.insert(note);
    const ScoreRecord made = scoreTemplate(left, right, &staff, chords);
    EXPECT_EQ(made.noteCount, 3);
    EXPECT_EQ(made.counters[kLongNoteCount], 2);
    // There is one entry per column. Only the columns at 0 and 2000 hold chord notes, so only they
    // join groups.
    ASSERT_EQ(made.hits.size(), 3u);
    EXPECT_EQ(made.hits[0].positionNotes, 2);
    EXPECT_EQ(made.hits[1].positionNotes, 0);
    EXPECT_EQ(made.hits[2].positionNotes, 1);
    EXPECT_EQ(made.hits[2].start, 2000);
    EXPECT_EQ(made.hits[2].end, 3000);
    EXPECT_EQ(made.groups, (std::set<std::int64_t>{0, 2000}));
    // Without a staff there are no positions to build.
    EXPECT_TRUE(scoreTemplate(left, right, nullptr, chords).hits.empty());
    stage::AutoreleasePool::getInstance()->clear();
}

}  // namespace
