#include "standin/song_maker/staff_layout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <set>
#include <tuple>

#include "music/staff_kind.h"

namespace {

using kovawriter::Cell;
using kovawriter::Decimal;
using kovawriter::FractionValue;
using kovawriter::Point;

constexpr double kHeaderWidth = 170;
constexpr double kBarWidth = 400;
constexpr double kLineGap = 15;               // between staff lines: two steps of 7.5
constexpr std::uint32_t kFractionTicks = 15;  // positions in a bar count in 128ths of a whole note

// The note picture: 22 wide with the head centred, the head's centre 9 above its bottom and the
// stem up its right side, 76 tall at most (the drawing keeps the part as tall as the cell).
constexpr double kHeadFromBottom = 9;
constexpr double kTallestNote = 76;
constexpr double kStem = 51;          // from the head's centre to the stem's end: 3.4 spaces
constexpr double kShortestStem = 36;  // under a beam
constexpr double kStemLeft = 8.1;     // the stem's sides right of the head's centre
constexpr double kStemRight = 9.8;
constexpr double kBeamThickness = 7;     // the beam picture's height
constexpr double kBeamGap = 10;          // from one beam to the next below it
constexpr double kSteepestBeam = 7.5;    // a beam rises or falls half a space at most
constexpr double kBeamStub = 12;         // a sixteenth's own short beam
constexpr double kFingerClearance = 12;  // half a finger number's height and a little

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

// A length without its dot: 1920 (whole) down to 120 (sixteenth), each half the one before.
std::uint32_t plainLength(std::uint32_t length)
{
    const std::uint32_t undotted = length * 2 / 3;
    const bool dotted = length % 3 == 0 && undotted % 120 == 0 && std::has_single_bit(undotted / 120);
    return dotted ? undotted : length;
}

bool isDotted(std::uint32_t length)
{
    return plainLength(length) != length;
}

// Beams (and flags) a note of that length carries: one for an eighth, two for a sixteenth.
int beamsOf(std::uint32_t length)
{
    const std::uint32_t plain = plainLength(length);
    return plain <= 120 ? 2 : plain <= 240 ? 1 : 0;
}

// The notes that start together, drawn as one chord with one stem end.
struct Chord {
    std::uint32_t tick = 0;
    std::uint32_t length = 0;
    std::vector<const ScoreNote*> notes;
    double x = 0;        // the heads' centre
    double top = 0;      // the highest head's centre
    double stemEnd = 0;  // where the stems end
    bool beamed = false;
};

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
        Cell root = cell(StaffKV::Group, bass_ ? 1 : 0, start, end);
        root.position = point(0, 0);
        const double width = x(end);
        // Staff lines: the treble lines run from E4 to F5, the bass lines from G2 to A3.
        for (int i = 0; i < 5; ++i) {
            Cell line = cell(StaffKV::StaffLine, 0, start, end);
            line.position = point(0, bottomLine() + i * kLineGap);
            line.anchorPoint = point(0, 0.5);
            line.contentSize = point(width, 2);
            line.value3 = static_cast<std::uint32_t>(i);
            root.children.push_back(line);
        }
        Cell clef = cell(StaffKV::Clef, bass_ ? 1 : 0, start, start);
        clef.position = point(40, bottomLine() + 2 * kLineGap);
        clef.scale = point(1, 1);
        root.children.push_back(clef);
        if (!bass_) {
            Cell brace = cell(StaffKV::Brace, 0, start, start);
            brace.position = point(8, -75);
            root.children.push_back(brace);
        }
        if (firstBar == 0) {
            for (const auto& [kind, digit, y] :
                 {std::tuple{StaffKV::MeterAmount, score_.meterNumerator, 1},
                  std::tuple{StaffKV::MeterUnit, score_.meterDenominator, -1}}) {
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
                Cell number = cell(StaffKV::BarNumber, 0, barStart, barEnd);
                // Over the bar line, clear of the fingering of the bar's first note.
                number.position = point(x(barStart) + 2, bottomLine() + 4 * kLineGap + 24);
                number.contentSize = point(10, 16);
                number.value3 = static_cast<std::uint32_t>(bar + 1);
                root.children.push_back(number);
            }
            const bool closing = bar + 1 == score_.barCount;
            Cell line = cell(StaffKV::BarLine, closing ? StaffKV::kClosingBarLine : 0, barEnd, barEnd);
            line.position = point(x(barEnd), bottomLine() + 2 * kLineGap);
            line.contentSize = point(closing ? 8 : 2, 4 * kLineGap);
            root.children.push_back(line);
        }
        std::vector<Chord> chords = chordsIn(start, end);
        std::vector<Cell> spanning = beams(chords);
        for (Cell& column : columns(start, end, chords))
            root.children.push_back(std::move(column));
        for (const Chord& chord : chords)
            addTies(spanning, chord, end);
        for (Cell& across : spanning)
            root.children.push_back(std::move(across));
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
    const std::vector<ScoreRest>& rests() const { return bass_ ? score_.leftRests : score_.rightRests; }

    // Quarter-note beats; in a compound meter (6/8, 9/8, ...) dotted quarters.
    std::uint32_t beat() const
    {
        return score_.meterDenominator == 8 && score_.meterNumerator % 3 == 0 ? 720 : 480;
    }

    std::vector<Chord> chordsIn(std::uint32_t start, std::uint32_t end) const
    {
        std::vector<Chord> chords;
        for (const ScoreNote& note : notes()) {
            if (note.tick < start || note.tick >= end)
                continue;
            auto chord = std::find_if(chords.begin(), chords.end(),
                                      [&](const Chord& c) { return c.tick == note.tick; });
            if (chord == chords.end()) {
                chords.push_back({note.tick, note.length, {}, x(note.tick) + 20, headY(note.pitch, bass_)});
                chord = chords.end() - 1;
            }
            chord->notes.push_back(&note);
            chord->top = std::max(chord->top, headY(note.pitch, bass_));
        }
        std::sort(chords.begin(), chords.end(),
                  [](const Chord& a, const Chord& b) { return a.tick < b.tick; });
        for (Chord& chord : chords)
            chord.stemEnd = chord.top + kStem;
        return chords;
    }

    // Eighths and shorter that follow each other within a beat share beams; their stems end on
    // the beams. The beams, in the phrase's own drawing.
    std::vector<Cell> beams(std::vector<Chord>& chords)
    {
        std::vector<Cell> made;
        for (std::size_t first = 0; first < chords.size();) {
            std::size_t last = first;
            while (last + 1 < chords.size() && beamsOf(chords[last].length) > 0 &&
                   beamsOf(chords[last + 1].length) > 0 &&
                   chords[last + 1].tick == chords[last].tick + chords[last].length &&
                   chords[last + 1].tick / beat() == chords[first].tick / beat())
                ++last;
            if (last > first)
                beamGroup(made, chords, first, last);
            first = last + 1;
        }
        return made;
    }

    void beamGroup(std::vector<Cell>& made, std::vector<Chord>& chords, std::size_t first, std::size_t last)
    {
        const double left = chords[first].x + kStemLeft;
        const double span = chords[last].x - chords[first].x;
        const double rise =
            std::clamp(chords[last].stemEnd - chords[first].stemEnd, -kSteepestBeam, kSteepestBeam);
        double start = chords[first].stemEnd;
        // Raised until every stem under it is long enough.
        for (std::size_t i = first; i <= last; ++i) {
            const double at = start + rise * (chords[i].x - chords[first].x) / span;
            start += std::max(0.0, chords[i].top + kShortestStem - at);
        }
        const auto heightAt = [&](double x) { return start + rise * (x - left) / span; };
        for (std::size_t i = first; i <= last; ++i) {
            chords[i].beamed = true;
            chords[i].stemEnd = heightAt(chords[i].x + kStemLeft);
        }
        const auto beam = [&](double from, double to, int level) {
            Cell line =
                cell(StaffKV::NoteBeam, 0, chords[first].tick, chords[last].tick + chords[last].length);
            line.anchorPoint = point(0, 1);
            line.position = point(from, heightAt(from) - level * kBeamGap);
            line.contentSize = point(to - from, kBeamThickness);
            line.skew = point(0, std::atan(rise / span) * 180 / std::numbers::pi);
            made.push_back(line);
        };
        beam(left, chords[last].x + kStemRight, 0);
        // Sixteenths: a second beam over each run of them, a short one for a sixteenth alone.
        for (std::size_t i = first; i <= last; ++i) {
            if (beamsOf(chords[i].length) < 2)
                continue;
            std::size_t run = i;
            while (run + 1 <= last && beamsOf(chords[run + 1].length) >= 2)
                ++run;
            if (run > i)
                beam(chords[i].x + kStemLeft, chords[run].x + kStemRight, 1);
            else if (i == last)
                beam(chords[i].x + kStemRight - kBeamStub, chords[i].x + kStemRight, 1);
            else
                beam(chords[i].x + kStemLeft, chords[i].x + kStemLeft + kBeamStub, 1);
            i = run;
        }
    }

    // One column for every position where either hand starts a note or a rest, and at every bar
    // start, in both staves, so the bass columns meet the treble slots tick for tick.
    std::vector<Cell> columns(std::uint32_t start, std::uint32_t end, const std::vector<Chord>& chords)
    {
        std::set<std::uint32_t> positions;
        for (std::uint32_t bar = start; bar < end; bar += score_.barTicks())
            positions.insert(bar);
        const auto inPhrase = [&](std::uint32_t tick) {
            if (tick >= start && tick < end)
                positions.insert(tick);
        };
        for (const auto* part : {&score_.right, &score_.left}) {
            for (const ScoreNote& note : *part)
                inPhrase(note.tick);
        }
        for (const auto* part : {&score_.rightRests, &score_.leftRests}) {
            for (const ScoreRest& rest : *part)
                inPhrase(rest.tick);
        }
        std::vector<Cell> result;
        for (auto it = positions.begin(); it != positions.end(); ++it) {
            const std::uint32_t columnStart = *it;
            const std::uint32_t columnEnd = std::next(it) == positions.end() ? end : *std::next(it);
            Cell column = cell(StaffKV::Column, bass_ ? 1 : 0, columnStart, columnEnd);
            column.position = point(x(columnStart), 0);
            column.contentSize = point(x(columnEnd) - x(columnStart), 4 * kLineGap);
            // The rhythmic position that the games' cursor and judging walk through.
            Cell position = cell(StaffKV::SubPosition, 0, columnStart, columnEnd);
            position.position = point(x(columnStart), 0);
            column.children.push_back(position);
            for (const Chord& chord : chords) {
                if (chord.tick == columnStart)
                    addChord(column, chord);
            }
            for (const ScoreRest& rest : rests()) {
                if (rest.tick == columnStart)
                    addRest(column, rest);
            }
            result.push_back(std::move(column));
        }
        return result;
    }

    bool continuesTie(const ScoreNote& note) const
    {
        return std::any_of(notes().begin(), notes().end(), [&](const ScoreNote& other) {
            return other.tied && tieContinuation(notes(), other) == &note;
        });
    }

    // A dot right of the head, in the space above when the head sits on a line.
    Cell dotBeside(double headX, double y, std::uint32_t tick)
    {
        const bool onLine = static_cast<long>(std::lround((y - bottomLine()) / 7.5)) % 2 == 0;
        Cell dot = cell(StaffKV::Dot, 0, tick, tick);
        dot.position = point(headX + 13, y + (onLine ? 7.5 : 0));
        return dot;
    }

    void addChord(Cell& column, const Chord& chord)
    {
        const std::uint32_t tick = chord.tick;
        const std::uint32_t barStart = tick / score_.barTicks() * score_.barTicks();
        Cell group = cell(StaffKV::Chord, 0, tick, tick);
        const bool fingered = std::all_of(chord.notes.begin(), chord.notes.end(),
                                          [](const ScoreNote* note) { return note->finger > 0; });
        for (const ScoreNote* note : chord.notes) {
            Cell head =
                cell(StaffKV::NoteHead, static_cast<std::uint8_t>(note->pitch), tick, tick + note->length);
            const auto startPosition = static_cast<int>((tick - barStart) / kFractionTicks);
            head.startFraction = FractionValue{startPosition, 0, 1};
            head.endFraction =
                FractionValue{startPosition + static_cast<int>(note->length / kFractionTicks), 0, 1};
            const double y = headY(note->pitch, bass_);
            // As tall as the stem needs, anchored at the head's centre.
            const double height = std::min(chord.stemEnd - y + kHeadFromBottom, kTallestNote);
            head.position = point(chord.x, y);
            head.contentSize = point(20, height);
            head.anchorPoint = point(0.5, kHeadFromBottom / height);
            head.bytes = kovawriter::Bytes{0};
            if (continuesTie(*note) || note->tied) {
                Cell mark = cell(StaffKV::TieMark, continuesTie(*note) ? 1 : 0, tick, tick);
                head.children.push_back(mark);
            }
            group.children.push_back(head);
            if (isDotted(note->length))
                group.children.push_back(dotBeside(chord.x, y, tick));
            if (isBlackKey(note->pitch)) {
                Cell flat = cell(StaffKV::Accidental, 1, tick, tick);
                flat.position = point(chord.x - 18, y);
                flat.scale = point(1, 1);
                column.children.push_back(flat);
            }
            for (double line : legerLines(y)) {
                Cell leger = cell(StaffKV::LegerLine, 0, tick, tick);
                leger.position = point(chord.x, line);
                leger.contentSize = point(30, 2);
                column.children.push_back(leger);
            }
        }
        if (const int flags = beamsOf(chord.length); flags > 0 && !chord.beamed) {
            // Hangs from the stem's end: an eighth's one hook, a sixteenth's two.
            Cell flag = cell(StaffKV::NoteFlag, static_cast<std::uint8_t>(flags - 1), tick, tick);
            flag.position = point(chord.x + kStemLeft, chord.stemEnd);
            group.children.push_back(flag);
        }
        if (fingered) {
            for (const ScoreNote* note : chord.notes) {
                Cell finger = cell(StaffKV::Fingering, static_cast<std::uint8_t>(note->finger), tick, tick);
                // Above the head beside its stem, or above a beam that comes down that far.
                double fingerY = headY(note->pitch, bass_) + (bass_ ? -28 : 28);
                const double lowestBeam =
                    chord.stemEnd - kBeamThickness - (beamsOf(chord.length) - 1) * kBeamGap;
                if (!bass_ && chord.beamed && fingerY + kFingerClearance > lowestBeam)
                    fingerY = chord.stemEnd + kFingerClearance;
                finger.position = point(chord.x, fingerY);
                finger.contentSize = point(14, 20);
                finger.scale = point(1, 1);
                group.children.push_back(finger);
            }
        }
        column.children.push_back(std::move(group));
    }

    // A rest of its length's picture, the digit 1 for a whole rest up to 5 for a sixteenth (8
    // less the length's power of two in 128ths); the whole rest hangs from the fourth line, the
    // others sit on the middle one.
    void addRest(Cell& column, const ScoreRest& rest)
    {
        const int power = std::countr_zero(plainLength(rest.length) / kFractionTicks);
        Cell made = cell(StaffKV::Rest, 0, rest.tick, rest.tick + rest.length);
        const double y = bottomLine() + (power == 7 ? 3 : 2) * kLineGap;
        made.position = point(x(rest.tick) + 12, y);
        made.bytes = kovawriter::Bytes{static_cast<std::uint8_t>('0' + 8 - power)};
        column.children.push_back(made);
        if (isDotted(rest.length))
            column.children.push_back(dotBeside(x(rest.tick) + 8, bottomLine() + 2 * kLineGap, rest.tick));
    }

    // An arc under the heads from each tied head to its continuation, or to the staff's end when
    // the continuation starts the next phrase.
    void addTies(std::vector<Cell>& made, const Chord& chord, std::uint32_t end)
    {
        for (const ScoreNote* note : chord.notes) {
            if (!note->tied)
                continue;
            const ScoreNote* next = tieContinuation(notes(), *note);
            const double to = next->tick < end ? x(next->tick) + 20 - 8 : x(end) - 4;
            Cell arc = cell(StaffKV::Tie, 0, note->tick, next->tick);
            arc.anchorPoint = point(0, 1);
            arc.position = point(chord.x + 8, headY(note->pitch, bass_) - 7);
            arc.contentSize = point(to - chord.x - 8, 0);
            arc.value4 = 1;  // the picture as drawn, curving down under the heads
            made.push_back(arc);
        }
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
