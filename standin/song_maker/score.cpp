/*
 * Parses the text score format into a Score. Each line is either a header word (title, tempo,
 * program, meter) or a part name with a colon followed by bars. Each part keeps a PartBuilder
 * whose running tick, bar count and bar start carry over between lines, so a part may go on over
 * several lines. After the text, the parts are checked together: the right hand must exist, every
 * tie must reach a note, and each non-empty part must have the right hand's bar count.
 */
#include "standin/song_maker/score.h"

#include "platform/os/text_tools.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>

namespace {

// Every parse error is a ScoreError that names the line where it was found.
[[noreturn]] void fail(int line, const std::string& what)
{
    throw ScoreError("score line " + std::to_string(line) + ": " + what);
}

// The whole text must be a decimal int in lowest..highest; trailing characters fail too.
int number(const std::string& text, int line, int lowest, int highest)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest) {
        fail(line,
             "\"" + text + "\" is not a number in " + std::to_string(lowest) + ".." +
                 std::to_string(highest));
    }
    return value;
}

// "c4" is middle C (60); "#" raises and "b" lowers by a semitone: "f#4", "bb3".
int pitchOf(const std::string& name, int line)
{
    static const std::map<char, int> kSteps = {{'c', 0}, {'d', 2}, {'e', 4}, {'f', 5},
                                               {'g', 7}, {'a', 9}, {'b', 11}};
    const auto step = name.empty() ? kSteps.end() : kSteps.find(name[0]);
    if (step == kSteps.end())
        fail(line, "\"" + name + "\" is no pitch");
    std::size_t at = 1;
    int alter = 0;
    // A 'b' after the letter is a flat only when more text follows it, so "bb3" is B flat while
    // "bb" alone fails as an octave.
    if (at < name.size() && (name[at] == '#' || (name[at] == 'b' && at + 1 < name.size()))) {
        alter = name[at] == '#' ? 1 : -1;
        ++at;
    }
    const int octave = number(name.substr(at), line, 0, 8);
    // Octave 4 starts at 60, so "f#4" is 60+5+1 = 66 and "bb3" is 48+11−1 = 58.
    const int pitch = (octave + 1) * 12 + step->second + alter;
    // 21..108 are the 88 piano keys, so "cb0" (11) is refused even though its octave is in range.
    if (pitch < 21 || pitch > 108)
        fail(line, "\"" + name + "\" is off the piano");
    return pitch;
}

std::uint32_t lengthOf(const std::string& token, int line)
{
    const bool dotted = !token.empty() && token.back() == '.';
    const std::string base = dotted ? token.substr(0, token.size() - 1) : token;
    static const std::map<std::string, std::uint32_t> kLengths = {
        {"1", 1920}, {"2", 960}, {"4", 480}, {"8", 240}, {"16", 120}};
    const auto found = kLengths.find(base);
    if (found == kLengths.end())
        fail(line, "\"" + token + "\" is no duration (1, 2, 4, 8, 16, dotted with .)");
    // A dot adds half: "4." is 480+240 = 720, and "16." is 180.
    return dotted ? found->second * 3 / 2 : found->second;
}

struct PartBuilder {
    std::vector<ScoreNote>* notes = nullptr;
    std::vector<ScoreRest>* rests = nullptr;  // null: the part's rests are not kept
    // tick is where the part's next event starts, and barStart is where its current bar began.
    std::uint32_t tick = 0;
    int bars = 0;
    std::uint32_t barStart = 0;
};

void addBars(PartBuilder& part, const std::string& text, std::uint32_t barTicks, int line)
{
    std::istringstream bars(text);
    std::string bar;
    // Empty pieces from a leading, trailing or doubled "|" hold no tokens and are skipped without
    // counting a bar.
    while (std::getline(bars, bar, '|')) {
        std::istringstream tokens(bar);
        std::string token;
        bool any = false;
        while (tokens >> token) {
            any = true;
            std::string length;
            // Tokens come in pairs, pitch then duration. A trailing "~" on the duration ties the
            // note to the next note of the same pitch.
            if (!(tokens >> length))
                fail(line, "\"" + token + "\" has no duration");
            const bool tied = !length.empty() && length.back() == '~';
            if (tied)
                length.pop_back();
            const std::uint32_t ticks = lengthOf(length, line);
            if (token == "r") {
                if (tied)
                    fail(line, "a rest is not tied");
                if (part.rests)
                    part.rests->push_back({part.tick, ticks});
            } else {
                std::istringstream pitches(token);
                std::string pitch;
                // All pitches of a chord such as "c4+e4'3+g4" start on the same tick and share the
                // duration. A finger follows an apostrophe and must be 1..5; 0 means none was
                // given.
                while (std::getline(pitches, pitch, '+')) {
                    int finger = 0;
                    if (const std::size_t mark = pitch.find('\''); mark != std::string::npos) {
                        finger = number(pitch.substr(mark + 1), line, 1, 5);
                        pitch = pitch.substr(0, mark);
                    }
                    part.notes->push_back({part.tick, ticks, pitchOf(pitch, line), finger, tied});
                }
            }
            // Time advances once per token, so the notes of a chord do not add up.
            part.tick += ticks;
        }
        if (!any)
            continue;
        // Each bar must fill the meter exactly: "c4 4 e4 2" holds 480+960 = 1440 ticks and passes
        // only when barTicks() is 1440.
        if (part.tick - part.barStart != barTicks) {
            fail(line,
                 "bar " + std::to_string(part.bars + 1) + " holds " +
                     std::to_string(part.tick - part.barStart) + " ticks, the meter " +
                     std::to_string(barTicks));
        }
        ++part.bars;
        part.barStart = part.tick;
    }
}

}  // namespace

const ScoreNote* tieContinuation(const std::vector<ScoreNote>& notes, const ScoreNote& tied)
{
    for (const ScoreNote& note : notes) {
        // Finds the first note that starts exactly where the tied one ends, on the same pitch.
        if (note.tick == tied.tick + tied.length && note.pitch == tied.pitch)
            return &note;
    }
    return nullptr;
}

std::vector<ScoreNote> soundingNotes(const std::vector<ScoreNote>& notes)
{
    std::vector<ScoreNote> sounding;
    std::vector<const ScoreNote*> continuations;
    // Notes already reached as continuations are skipped, so each tie chain yields one note at its
    // first tick.
    for (const ScoreNote& note : notes) {
        if (std::find(continuations.begin(), continuations.end(), &note) != continuations.end())
            continue;
        ScoreNote whole = note;
        // Relies on every tie having a continuation, which parseScore checks. A c4 at tick 0 for
        // 480, tied to a c4 at 480 for 480, becomes one c4 at 0 for 960.
        for (const ScoreNote* last = &note; last->tied;) {
            last = tieContinuation(notes, *last);
            continuations.push_back(last);
            whole.length = last->tick + last->length - whole.tick;
        }
        whole.tied = false;
        sounding.push_back(whole);
    }
    return sounding;
}

Score parseScore(const std::string& text)
{
    Score score;
    // Only the hands keep their rests; the accompaniment's are dropped.
    std::map<std::string, PartBuilder> parts = {{"right", {&score.right, &score.rightRests}},
                                                {"left", {&score.left, &score.leftRests}},
                                                {"accompaniment", {&score.accompaniment}}};
    std::istringstream lines(text);
    std::string raw;
    int line = 0;
    while (std::getline(lines, raw)) {
        ++line;
        const std::string content = std::string(os::trimmed(raw, " \t\r"));
        if (content.empty() || content[0] == '#')
            continue;
        // A colon anywhere makes the line a part line, and this is tested before any header word.
        if (const std::size_t colon = content.find(':'); colon != std::string::npos) {
            const auto part = parts.find(std::string(os::trimmed(content.substr(0, colon), " \t\r")));
            if (part == parts.end())
                fail(line, "unknown part \"" + content.substr(0, colon) + "\"");
            addBars(part->second, content.substr(colon + 1), score.barTicks(), line);
            continue;
        }
        const std::size_t space = content.find(' ');
        const std::string word = content.substr(0, space);
        const std::string value = space == std::string::npos
            ? std::string()
            : std::string(os::trimmed(content.substr(space), " \t\r"));
        if (word == "title") {
            score.title = value;
        } else if (word == "tempo") {
            score.tempoBpm = number(value, line, 30, 240);
        } else if (word == "program") {
            score.accompanimentProgram = number(value, line, 0, 127);
        } else if (word == "meter") {
            const std::size_t slash = value.find('/');
            if (slash == std::string::npos)
                fail(line, "a meter is written like 3/4");
            score.meterNumerator = number(value.substr(0, slash), line, 1, 12);
            score.meterDenominator = number(value.substr(slash + 1), line, 2, 8);
            if (score.meterDenominator != 2 && score.meterDenominator != 4 && score.meterDenominator != 8) {
                fail(line, "the meter's unit must be 2, 4 or 8");
            }
            // The meter sets barTicks() for the bar checks, so it must come before all notes.
            if (!score.right.empty() || !score.left.empty() || !score.accompaniment.empty()) {
                fail(line, "the meter comes before the notes");
            }
        } else {
            fail(line, "unknown word \"" + word + "\"");
        }
    }
    // line is now the last line read, so the errors found after the text name that line.
    if (parts["right"].bars == 0)
        fail(line, "the score has no right hand");
    score.barCount = parts["right"].bars;
    // Parts are checked in map order: accompaniment, left, right.
    for (const auto& [name, part] : parts) {
        for (const ScoreNote& note : *part.notes) {
            if (note.tied && !tieContinuation(*part.notes, note))
                fail(line, "a tie in the " + name + " part leads to no note of its pitch");
        }
        // A part with no bars is allowed; any other part must match the right hand's count.
        if (part.bars != 0 && part.bars != score.barCount) {
            fail(line,
                 "the " + name + " part has " + std::to_string(part.bars) + " bars, the right hand " +
                     std::to_string(score.barCount));
        }
    }
    return score;
}
