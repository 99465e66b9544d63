/*
 * Grades a press by its distance from a note, with windows scaled by the speed ratio, and turns
 * grades into points and combos. scoreTemplate builds the record a game starts from. While
 * playing, the judging and counting functions update its positions, its pending group starts and
 * its run of wrong presses. computeRates then turns these counts into the six rates and the
 * accuracy. Until recoveryRate replaces it with a percentage, rate3 holds the running sum of
 * recovery weights, so the rates are computed once.
 */
#include "play/score_rules.h"

#include "music/staff_score.h"
#include "platform/stage/log.h"

#include <algorithm>

namespace scoring {

namespace {

constexpr std::uint32_t kPerfectMicros = 70000;
constexpr std::uint32_t kGoodMicros = 170000;
// Missed positions are measured in song time. At half speed, a position is missed after 335 ms of
// real time.
constexpr std::int64_t kMissedAfter = 670000;  // song time; not scaled by the speed
// A run of wrong presses longer than this earns no recovery weight.
constexpr int kLongestRecoveredRun = 8;

// Song time runs at current / base, so the window scales by that ratio. For example, base 120 and
// current 60 give 70000 × 60 / 120 = 35000.
std::uint32_t scaled(std::uint32_t window, Speeds speeds)
{
    if (speeds.base <= 0 || speeds.current <= 0)
        return window;
    // The multiplication comes before the division so that integer division loses as little as
    // possible.
    return static_cast<std::uint32_t>(speeds.current) * window / static_cast<std::uint32_t>(speeds.base);
}

// The rate in percent, 0 when the divisor is 0, clamped to 0..100.
float percent(double part, double whole)
{
    if (whole == 0)
        return 0.0f;
    return std::clamp(static_cast<float>(part / whole * 100), 0.0f, 100.0f);
}

float recoveryWeight(int wrongRun)
{
    // A run of 1 weighs 1, a run of 2 weighs 0.875, a run of 8 weighs 0.125, and a run of 9 or
    // more weighs 0.
    return wrongRun <= kLongestRecoveredRun ? static_cast<float>(1 - (wrongRun - 1) * 0.125) : 0.0f;
}

// A hit closes the run of wrong presses and missed positions before it.
void closeWrongRun(ScoreRecord& record)
{
    std::int32_t& run = record.counters[kWrongRun];
    // rate3 collects the weights here. recoveryRate later divides the sum by the recovery count.
    record.rate3 += recoveryWeight(run);
    run = 0;
    ++record.counters[kRecoveries];
}

ScorePosition* positionHolding(ScoreRecord& record, std::int64_t time)
{
    const auto found =
        std::find_if(record.hits.begin(), record.hits.end(), [time](const ScorePosition& position) {
            // Slots are half-open, so a time on a boundary belongs to the later slot.
            return position.start <= time && time < position.end;
        });
    return found == record.hits.end() ? nullptr : &*found;
}

}  // namespace

std::uint32_t perfectWindow(Speeds speeds)
{
    return scaled(kPerfectMicros, speeds);
}
std::uint32_t goodWindow(Speeds speeds)
{
    return scaled(kGoodMicros, speeds);
}

Grade gradeOffset(std::int64_t offset, Speeds speeds)
{
    // The negation is done in unsigned arithmetic so that the most negative offset does not
    // overflow.
    const std::uint64_t distance = offset < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(offset)
                                              : static_cast<std::uint64_t>(offset);
    // At speed ratio 1, a distance of exactly 70000 is perfect, 170000 is good and 170001 is bad.
    if (distance <= perfectWindow(speeds))
        return Grade::Perfect;
    if (distance > goodWindow(speeds))
        return Grade::Bad;
    return Grade::Good;
}

bool isLongNote(const NoteInfo& note)
{
    return note.endUs - note.startUs > note.tempo;
}

ScoreRecord scoreTemplate(const NoteMap& left, const NoteMap& right, const StaffScore* staff,
                          const NoteMap& chordNotes)
{
    ScoreRecord made;
    made.noteCount = static_cast<std::int32_t>(left.size() + right.size());
    for (const NoteMap* hand : {&left, &right})
        made.counters[kLongNoteCount] +=
            static_cast<std::int32_t>(std::count_if(hand->begin(), hand->end(), isLongNote));
    if (staff) {
        for (const auto& phrase : staff->phrases()) {
            for (const PhraseSlot& slot : phrase->slots()) {
                ScorePosition position;
                position.start = slot.startTick;
                position.end = slot.endTick;
                for (const NoteInfo& note : chordNotes) {
                    // The walk stops at the first chord note starting after the slot. Only notes
                    // starting exactly at the slot's start count.
                    if (note.startUs > slot.startTick)
                        break;
                    if (note.startUs == slot.startTick)
                        ++position.positionNotes;
                }
                made.hits.push_back(position);
            }
        }
    }
    // Only positions that have notes become pending group starts. Positions without notes are
    // still counted for overplay.
    for (const ScorePosition& position : made.hits) {
        if (position.positionNotes > 0)
            made.groups.insert(position.start);
    }
    return made;
}

// The three grades and the first three kinds share their numbers.
Kind hitOf(Grade grade)
{
    return static_cast<Kind>(static_cast<int>(grade));
}

void applyScore(ScoreRecord& record, Kind kind)
{
    switch (kind) {
    case Kind::PerfectHit:
    case Kind::GoodHit:
        // Bad and miss leave maxCombo as it is and only end the combo.
        record.score += kind == Kind::PerfectHit ? 20 : 15;
        ++(kind == Kind::PerfectHit ? record.perfectCount : record.goodCount);
        ++record.combo;
        updateMaxCombo(record, MaxCombo::Raise);
        return;
    case Kind::BadHit:
    case Kind::Miss:
        ++(kind == Kind::BadHit ? record.badCount : record.missCount);
        record.combo = 0;
        return;
    }
    // A value outside the four kinds also ends the combo.
    record.combo = 0;
}

int updateMaxCombo(ScoreRecord& record, MaxCombo update)
{
    record.maxCombo = update == MaxCombo::Reset ? 0 : std::max(record.maxCombo, record.combo);
    return record.maxCombo;
}

void judgeChordPosition(ScoreRecord& record, std::int64_t time, std::int64_t latencyOffset, Speeds speeds)
{
    std::int64_t corrected = time;
    // The latency offset is scaled by (1 − current / base). For example, offset 100000, base 120
    // and current 60 give time + 100000 − 50000.
    if (speeds.base > 0)
        corrected = time + latencyOffset - latencyOffset * speeds.current / speeds.base;
    const std::int64_t window = goodWindow(speeds);
    // The window is inclusive at both ends, and the first matching start in the container's order
    // wins.
    const auto hit = std::find_if(record.groups.begin(), record.groups.end(), [&](std::int64_t start) {
        return start - window <= corrected && start + window >= corrected;
    });
    if (hit == record.groups.end()) {
        ++record.counters[kWrongRun];
        return;
    }
    // A recovery is counted only when a run of wrong presses is open.
    if (record.counters[kWrongRun] > 0)
        closeWrongRun(record);
    // The hit start is removed so that the same position cannot be hit twice.
    record.groups.erase(hit);
}

void countPositionPress(ScoreRecord& record, std::int64_t time, Press press)
{
    ScorePosition* position = positionHolding(record, time);
    if (!position)
        return;
    stage::log("startTime %lld tempTime %lld", static_cast<long long>(time),
               static_cast<long long>(position->start));
    ++position->presses;
    if (press == Press::Matched)
        ++position->matchedPresses;
}

void countShortNoteHit(ScoreRecord& record, std::int64_t time)
{
    if (ScorePosition* position = positionHolding(record, time))
        ++position->shortNotesHit;
}

void collectMissedPositions(ScoreRecord& record, std::int64_t now)
{
    // In order of start: the passed ones lead.
    while (!record.groups.empty() && *record.groups.begin() <= now - kMissedAfter) {
        record.groups.erase(record.groups.begin());
        // Each position that passes without being hit extends the wrong run, in the same way as a
        // wrong press.
        ++record.counters[kWrongRun];
    }
}

float evennessRate(const ScoreRecord& record)
{
    // With no timings the rate is 0.
    if (record.timings.empty())
        return percent(0, record.noteCount);
    std::int64_t sum = 0;
    for (const auto& timing : record.timings)
        sum += timing[3];
    const float average = static_cast<float>(sum) / static_cast<float>(record.timings.size());
    const auto even =
        std::count_if(record.timings.begin(), record.timings.end(), [average](const auto& timing) {
            const auto velocity = static_cast<float>(timing[3]);
            // A note is even when its velocity is within 20 of the average. The count is divided
            // by noteCount, not by the number of timings.
            return average - 20 <= velocity && velocity <= average + 20;
        });
    return percent(static_cast<double>(even), record.noteCount);
}

float recoveryRate(ScoreRecord& record)
{
    // With no recoveries the rate is 100, even while a run is still open.
    if (record.counters[kRecoveries] <= 0)
        return 100.0f;
    if (record.counters[kWrongRun] > 0)
        closeWrongRun(record);
    // For example, runs of 1 and 3 weigh 1 + 0.75, and 1.75 / 2 recoveries gives 87.5.
    return percent(record.rate3, record.counters[kRecoveries]);
}

float shortNoteRate(ScoreRecord& record)
{
    float sum = 0;
    int counted = 0;
    for (ScorePosition& position : record.hits) {
        if (position.positionNotes <= 0)
            continue;
        position.shortNotesHit = std::min(position.shortNotesHit, position.positionNotes);
        sum += static_cast<float>(position.shortNotesHit) / static_cast<float>(position.positionNotes);
        ++counted;
    }
    // The rate averages each position's fraction of notes hit. Fractions of 1 and 0.5 give 75.
    return percent(sum, counted);
}

void computeRates(ScoreRecord& record)
{
    // A maxCombo below 1 means no perfect or good hit was ever counted.
    if (record.maxCombo < 1) {
        record.rate1 = record.rate2 = record.rate3 = record.rate4 = record.rate5 = record.rate6 = 0;
        record.accuracy = 0;
        return;
    }
    int withNotes = 0;
    int wrongPlaces = 0;
    int overplayed = 0;
    for (const ScorePosition& position : record.hits) {
        if (position.positionNotes > 0)
            ++withNotes;
        // A place is wrong when it has notes but was never pressed, or has no notes but was
        // pressed.
        if ((position.positionNotes > 0 && position.presses == 0) ||
            (position.positionNotes <= 0 && position.presses > 0))
            ++wrongPlaces;
        if (position.positionNotes > 0 && position.presses > position.positionNotes)
            ++overplayed;
    }
    const double hitNotes = static_cast<double>(record.perfectCount) + record.goodCount;
    record.rate1 = percent(withNotes - wrongPlaces, withNotes);
    record.rate2 = shortNoteRate(record);
    record.rate6 = percent(static_cast<double>(record.counters[kHeldNotes]) + record.counters[kHeldGoodNotes],
                           record.noteCount);
    record.rate4 = evennessRate(record);
    // recoveryRate reads the summed weights in rate3 before this assignment replaces them.
    record.rate3 = recoveryRate(record);
    // Positions pressed more times than they have notes lower the rate by one each.
    record.rate5 = percent(hitNotes - overplayed, record.noteCount);
    record.accuracy = percent(hitNotes, record.noteCount);
}

}  // namespace scoring
