/*
 * Turns the song's beat grid into General MIDI percussion clicks on channel 10. BeatCounter adds
 * up frame steps and fires at most one beat per step. Metronome keeps two counters: one phased to
 * the song, and one for the count-in and for time past the song's end. It re-reads the signature,
 * tempo and phase through init before each tick.
 */
#include "music/metronome.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kNoteOff = 0x89;  // channel 10
constexpr std::uint8_t kNoteOn = 0x99;
constexpr std::uint8_t kFullVelocity = 127;
constexpr std::uint8_t kSideStick = 37;
constexpr std::uint8_t kCowbell = 56;
constexpr std::uint8_t kOpenTriangle = 81;

// The Standard MIDI File defaults stand in for a signature or tempo that would divide by zero.
constexpr int kDefaultBeatsPerBar = 4;
constexpr int kDefaultBeatUnit = 4;
constexpr std::int64_t kDefaultTempo = 500000;

MidiEvent message(std::uint8_t status, std::uint8_t note)
{
    return MidiEvent::fromShortMessage(status, note, kFullVelocity);
}

std::vector<MidiEvent> barClick()
{
    return {message(kNoteOff, kCowbell), message(kNoteOff, kOpenTriangle), message(kNoteOn, kOpenTriangle)};
}

std::vector<MidiEvent> beatClick()
{
    return {message(kNoteOff, kSideStick), message(kNoteOn, kSideStick)};
}

std::vector<MidiEvent> countInClick()
{
    return {message(kNoteOff, kCowbell), message(kNoteOn, kCowbell)};
}

}  // namespace

int BeatCounter::tick(std::int64_t elapsed)
{
    if (elapsed <= 0) {
        return None;
    }
    acc += elapsed;
    if (acc < period && !first) {
        return None;
    }
    first = false;
    // Only the remainder stays, so a long step still fires once: period 500000, with acc 480000
    // plus a 40000 step, fires and leaves 20000. init keeps period and beatsPerBar above 0 so this
    // modulo and the next never divide by zero.
    acc %= period;
    const int beat = beatIndex == 0 ? BarStart : Other;
    beatIndex = (beatIndex + 1) % beatsPerBar;
    return beat;
}

Metronome::Metronome(std::int64_t lead, const MidiSong& song)
    : m_lead(lead)
{
    init(song);
    m_wasOn = false;
    m_running = false;
    m_countIn = false;
    m_disabled = false;
}

void Metronome::init(const MidiSong& song)
{
    const std::int64_t t = m_lead + song.cursor();
    TimeSignature signature = song.timeSignatureAt(t);
    if (signature.numerator <= 0 || signature.denominator <= 0) {
        signature = {kDefaultBeatsPerBar, kDefaultBeatUnit};
    }
    std::int64_t tempo = song.tempoAt(t);
    if (tempo <= 0) {
        tempo = kDefaultTempo;
    }
    // tempo is microseconds per quarter note, so denominator 8 at tempo 500000 gives a 250000
    // beat, and 4/4 at 500000 gives a count-in of 2000000. Both are held at 1 or more because tick
    // divides by the period.
    m_beatLength = std::max<std::int64_t>(1, tempo * 4 / signature.denominator);
    m_countInLength =
        std::max<std::int64_t>(1, signature.numerator * m_beatLength * 4 / signature.denominator);

    const BarBeat position = song.beatAt(t);
    const std::int64_t intoBeat = t - song.beatStartTime(position.bar, position.beat);
    // Between beats the next beat to fire is the following one, wrapping to 0 after the bar's
    // last; exactly on a beat's start it is that beat. Example: in 3/4, beat 2 with 100000 into it
    // gives 0.
    const int nextBeat = intoBeat > 0 ? (position.beat + 1) % signature.numerator : position.beat;

    if (m_running && t >= song.end()) {
        m_running = false;
    }
    const BeatCounter fresh{0, m_beatLength, 0, signature.numerator, true};
    if (!m_countInCounter) {
        m_countInCounter = fresh;
    } else {
        // In any other case the count-in counter keeps its own phase and takes only the new period
        // and bar size.
        if (m_running && !m_countIn) {
            m_countInCounter->acc = intoBeat;
            m_countInCounter->beatIndex = nextBeat;
        }
        m_countInCounter->period = m_beatLength;
        m_countInCounter->beatsPerBar = signature.numerator;
    }
    if (!m_clickCounter) {
        m_clickCounter = fresh;
    } else {
        m_clickCounter->acc = intoBeat;
        m_clickCounter->beatIndex = nextBeat;
        m_clickCounter->period = m_beatLength;
        m_clickCounter->beatsPerBar = signature.numerator;
    }
}

void Metronome::reset()
{
    // Needs both counters present, which the constructor's call to init ensures.
    for (auto* counter : {&m_countInCounter, &m_clickCounter}) {
        (*counter)->acc = 0;
        (*counter)->beatIndex = 0;
        (*counter)->first = true;
    }
    m_countInElapsed = 0;
    m_wasOn = false;
    m_running = false;
    m_countIn = false;
}

std::vector<MidiEvent> Metronome::stop()
{
    return {message(kNoteOff, kSideStick), message(kNoteOff, kOpenTriangle), message(kNoteOff, kCowbell)};
}

std::vector<MidiEvent> Metronome::update(std::int64_t& elapsed, const MidiSong& song, bool on, bool countIn)
{
    if (m_disabled || elapsed <= 0) {
        return {};
    }
    if (!on) {
        if (m_wasOn) {
            reset();
            return stop();
        }
        m_wasOn = false;
        return {};
    }
    m_wasOn = true;
    // Past the song's end the counters are not rewound, and init below clears m_running again.
    if (!m_running && m_lead + song.cursor() < song.end()) {
        reset();
    }
    m_running = true;
    if (countIn && m_countInElapsed == 0) {
        m_countIn = true;
    }
    init(song);
    // Its result makes the count-in clicks, and past the song's end the bar and beat clicks.
    int beat = m_countInCounter->tick(elapsed);
    if (m_running) {
        if (m_countIn) {
            m_countInElapsed += elapsed;
            if (m_countInElapsed < m_countInLength) {
                elapsed = 0;
                return beat != BeatCounter::None ? countInClick() : std::vector<MidiEvent>{};
            }
            m_countIn = false;
            // The surplus moves the song this frame: a 2000000 count-in reached at 2016000 gives
            // elapsed 16000.
            elapsed = m_countInElapsed % m_countInLength;
        }
        beat = m_clickCounter->tick(elapsed);
    }
    if (beat == BeatCounter::BarStart) {
        return barClick();
    }
    return beat == BeatCounter::Other ? beatClick() : std::vector<MidiEvent>{};
}
