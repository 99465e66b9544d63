#include "standin/song_maker/staff_layout.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

using kovawriter::Cell;
using kovawriter::Decimal;
using kovawriter::FractionValue;
using kovawriter::Point;

// Kinds of staff cells.
enum Kind : std::uint8_t {
    kStaffLine = 2,
    kGroup = 4,
    kBarNumber = 5,
    kBarLine = 6,
    kClef = 7,
    kBrace = 8,
    kMeterAmount = 11,
    kMeterUnit = 12,
    kColumn = 13,
    kSubPosition = 14,
    kNoteHead = 21,
    kAccidental = 24,
    kFingering = 28,
    kLegerLine = 29,
    kChord = 30,
};

constexpr double kHeaderWidth = 170;
constexpr double kBarWidth = 400;
constexpr double kLineGap = 15;               // between staff lines: two steps of 7.5
constexpr std::uint32_t kFractionTicks = 15;  // positions in a bar count in 128ths of a whole note

Point point(double x, double y)
{
    return {Decimal::nearest(x), Decimal::nearest(y)};
}

// y of a pitch in its staff's own drawing, as the phrase index places heads: the treble staff
// refers to C5 and the bass staff to C3; black keys share the place of the key above.
double headY(int pitch, bool bass)
{
    static constexpr double kSteps[12] = {0, 7.5, 7.5, 15, 15, 22.5, 30, 30, 37.5, 37.5, 45, 45};
    const int reference = bass ? 48 : 72;
    const int offset = pitch - reference;
    const int octave = offset >= 0 ? offset / 12 : -((-offset + 11) / 12);
    return octave * 52.5 + kSteps[((pitch % 12) + 12) % 12] - 7.5;
}

bool isBlackKey(int pitch)
{
    const int step = pitch % 12;
    return step == 1 || step == 3 || step == 6 || step == 8 || step == 10;
}

class StaffBuilder {
public:
    StaffBuilder(const Score& score, bool bass)
        : score_(score)
        , bass_(bass)
    {
    }

    Cell phrase(int firstBar, int lastBar)
    {
        const std::uint32_t start = static_cast<std::uint32_t>(firstBar) * score_.barTicks();
        const std::uint32_t end = static_cast<std::uint32_t>(lastBar) * score_.barTicks();
        phraseStart_ = start;
        Cell root = cell(kGroup, bass_ ? 1 : 0, start, end);
        root.position = point(0, 0);
        const double width = x(end);
        // Staff lines: the treble lines run from E4 to F5, the bass lines from G2 to A3.
        for (int i = 0; i < 5; ++i) {
            Cell line = cell(kStaffLine, 0, start, end);
            line.position = point(0, bottomLine() + i * kLineGap);
            line.anchorPoint = point(0, 0.5);
            line.contentSize = point(width, 2);
            line.value3 = static_cast<std::uint32_t>(i);
            root.children.push_back(line);
        }
        Cell clef = cell(kClef, bass_ ? 1 : 0, start, start);
        clef.position = point(40, bottomLine() + 2 * kLineGap);
        clef.scale = point(1, 1);
        root.children.push_back(clef);
        if (!bass_) {
            Cell brace = cell(kBrace, 0, start, start);
            brace.position = point(8, -75);
            root.children.push_back(brace);
        }
        if (firstBar == 0) {
            for (const auto& [kind, digit, y] : {std::tuple{kMeterAmount, score_.meterNumerator, 1},
                                                 std::tuple{kMeterUnit, score_.meterDenominator, -1}}) {
                Cell meter = cell(kind, 0, start, start);
                meter.position = point(110, bottomLine() + 2 * kLineGap + y * kLineGap);
                meter.contentSize = point(24, 30);
                meter.bytes = kovawriter::Bytes{static_cast<std::uint8_t>('0' + digit)};
                root.children.push_back(meter);
            }
        }
        for (int bar = firstBar; bar < lastBar; ++bar) {
            const std::uint32_t barStart = static_cast<std::uint32_t>(bar) * score_.barTicks();
            const std::uint32_t barEnd = barStart + score_.barTicks();
            if (!bass_) {
                Cell number = cell(kBarNumber, 0, barStart, barEnd);
                // Over the bar line, clear of the fingering of the bar's first note.
                number.position = point(x(barStart) + 2, bottomLine() + 4 * kLineGap + 24);
                number.contentSize = point(10, 16);
                number.value3 = static_cast<std::uint32_t>(bar + 1);
                root.children.push_back(number);
            }
            const bool closing = bar + 1 == score_.barCount;
            Cell line = cell(kBarLine, closing ? 3 : 0, barEnd, barEnd);
            line.position = point(x(barEnd), bottomLine() + 2 * kLineGap);
            line.contentSize = point(closing ? 8 : 2, 4 * kLineGap);
            root.children.push_back(line);
        }
        for (Cell& column : columns(start, end)) {
            root.children.push_back(std::move(column));
        }
        return root;
    }

private:
    double bottomLine() const { return bass_ ? -30 : -45; }
    double x(std::uint32_t tick) const
    {
        return kHeaderWidth + static_cast<double>(tick - phraseStart_) * kBarWidth / score_.barTicks();
    }

    Cell cell(std::uint8_t kind, std::uint8_t subId, std::uint32_t start, std::uint32_t end)
    {
        Cell made;
        made.kind = kind;
        made.subId = subId;
        made.startTick = static_cast<std::uint64_t>(score_.micros(start));
        made.endTick = static_cast<std::uint64_t>(score_.micros(end));
        made.value2 = ++serial_;  // glyph names must differ within a staff
        made.value3 = 0;
        return made;
    }

    const std::vector<ScoreNote>& notes() const { return bass_ ? score_.left : score_.right; }

    // One column for every position where either hand starts a note, and at every bar start,
    // in both staves, so the bass columns meet the treble slots tick for tick.
    std::vector<Cell> columns(std::uint32_t start, std::uint32_t end)
    {
        std::set<std::uint32_t> positions;
        for (std::uint32_t bar = start; bar < end; bar += score_.barTicks())
            positions.insert(bar);
        for (const auto* part : {&score_.right, &score_.left}) {
            for (const ScoreNote& note : *part) {
                if (note.tick >= start && note.tick < end)
                    positions.insert(note.tick);
            }
        }
        std::vector<Cell> result;
        for (auto it = positions.begin(); it != positions.end(); ++it) {
            const std::uint32_t columnStart = *it;
            const std::uint32_t columnEnd = std::next(it) == positions.end() ? end : *std::next(it);
            Cell column = cell(kColumn, bass_ ? 1 : 0, columnStart, columnEnd);
            column.position = point(x(columnStart), 0);
            column.contentSize = point(x(columnEnd) - x(columnStart), 4 * kLineGap);
            // The rhythmic position that the games' cursor and judging walk through.
            Cell position = cell(kSubPosition, 0, columnStart, columnEnd);
            position.position = point(x(columnStart), 0);
            column.children.push_back(position);
            std::vector<const ScoreNote*> chord;
            for (const ScoreNote& note : notes()) {
                if (note.tick == columnStart)
                    chord.push_back(&note);
            }
            if (!chord.empty()) {
                addChord(column, chord, columnStart);
            }
            result.push_back(std::move(column));
        }
        return result;
    }

    void addChord(Cell& column, const std::vector<const ScoreNote*>& chord, std::uint32_t tick)
    {
        const std::uint32_t barStart = tick / score_.barTicks() * score_.barTicks();
        const double headX = x(tick) + 20;
        Cell group = cell(kChord, 0, tick, tick);
        const bool fingered =
            std::all_of(chord.begin(), chord.end(), [](const ScoreNote* note) { return note->finger > 0; });
        for (const ScoreNote* note : chord) {
            Cell head = cell(kNoteHead, static_cast<std::uint8_t>(note->pitch), tick, tick + note->length);
            const auto startPosition = static_cast<int>((tick - barStart) / kFractionTicks);
            head.startFraction = FractionValue{startPosition, 0, 1};
            head.endFraction =
                FractionValue{startPosition + static_cast<int>(note->length / kFractionTicks), 0, 1};
            const double y = headY(note->pitch, bass_);
            head.position = point(headX, y);
            head.contentSize = point(20, 60);
            head.anchorPoint = point(0.5, 0.1);
            head.bytes = kovawriter::Bytes{0};
            group.children.push_back(head);
            if (isBlackKey(note->pitch)) {
                Cell flat = cell(kAccidental, 1, tick, tick);
                flat.position = point(headX - 18, y);
                flat.scale = point(1, 1);
                column.children.push_back(flat);
            }
            for (double line : legerLines(y)) {
                Cell leger = cell(kLegerLine, 0, tick, tick);
                leger.position = point(headX, line);
                leger.contentSize = point(30, 2);
                column.children.push_back(leger);
            }
        }
        if (fingered) {
            for (const ScoreNote* note : chord) {
                Cell finger = cell(kFingering, static_cast<std::uint8_t>(note->finger), tick, tick);
                finger.position = point(headX, headY(note->pitch, bass_) + (bass_ ? -28 : 28));
                finger.contentSize = point(14, 20);
                finger.scale = point(1, 1);
                group.children.push_back(finger);
            }
        }
        column.children.push_back(std::move(group));
    }

    std::vector<double> legerLines(double y) const
    {
        std::vector<double> lines;
        const double top = bottomLine() + 4 * kLineGap;
        for (double line = bottomLine() - kLineGap; line >= y - 0.1; line -= kLineGap)
            lines.push_back(line);
        for (double line = top + kLineGap; line <= y + 0.1; line += kLineGap)
            lines.push_back(line);
        return lines;
    }

    const Score& score_;
    bool bass_;
    std::uint32_t phraseStart_ = 0;
    std::uint32_t serial_ = 0;
};

}  // namespace

kovawriter::Bytes staffFileOfScore(const Score& score)
{
    StaffBuilder treble(score, false);
    StaffBuilder bass(score, true);
    std::vector<Cell> trebleRoots;
    std::vector<Cell> bassRoots;
    for (int first = 0; first < score.barCount; first += kBarsPerPhrase) {
        const int last = std::min(first + kBarsPerPhrase, score.barCount);
        trebleRoots.push_back(treble.phrase(first, last));
        bassRoots.push_back(bass.phrase(first, last));
    }
    return kovawriter::encodeGrandStaff(trebleRoots, bassRoots);
}
