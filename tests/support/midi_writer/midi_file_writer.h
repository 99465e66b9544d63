// Writes Standard MIDI Files from a few calls: tracks with names, tempos, time signatures, notes
// on any channel, running status on request, and raw bytes for hostile fixtures. Tests make their
// fixtures with it instead of committing opaque binaries; the demo songs are built with it too.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// How an event's status byte is written when it repeats the previous channel status.
enum class RunningStatus { Off, Use };
// How the end of a note is written.
enum class NoteOffStyle { NoteOff, NoteOnZero };

class MidiTrackWriter {
public:
    // Events are placed at absolute ticks and written in tick order; at one tick, note ends come
    // before everything else, the rest in call order.

    // Meta events
    MidiTrackWriter& name(std::uint32_t tick, const std::string& text);
    MidiTrackWriter& text(std::uint32_t tick, std::uint8_t type, const std::string& text);
    MidiTrackWriter& tempo(std::uint32_t tick, std::uint32_t microsPerQuarter);
    MidiTrackWriter& timeSignature(std::uint32_t tick, std::uint8_t numerator, std::uint8_t denominatorPower,
                                   std::uint8_t clocksPerClick = 24,
                                   std::uint8_t thirtySecondsPerQuarter = 8);
    MidiTrackWriter& meta(std::uint32_t tick, std::uint8_t type, std::vector<std::uint8_t> data);

    // Channel messages (channel 0-15)
    // A note on and its end `length` ticks later.
    MidiTrackWriter& note(std::uint32_t tick, std::uint32_t length, std::uint8_t pitch,
                          std::uint8_t velocity = 100, std::uint8_t channel = 0);
    MidiTrackWriter& noteOn(std::uint32_t tick, std::uint8_t pitch, std::uint8_t velocity = 100,
                            std::uint8_t channel = 0);
    // Written in the file's note-off style.
    MidiTrackWriter& noteOff(std::uint32_t tick, std::uint8_t pitch, std::uint8_t channel = 0);
    MidiTrackWriter& controlChange(std::uint32_t tick, std::uint8_t controller, std::uint8_t value,
                                   std::uint8_t channel = 0);
    MidiTrackWriter& programChange(std::uint32_t tick, std::uint8_t program, std::uint8_t channel = 0);
    MidiTrackWriter& pitchBend(std::uint32_t tick, std::uint16_t value, std::uint8_t channel = 0);

    // System exclusive: 0xF0, the length, then `data`.
    MidiTrackWriter& sysex(std::uint32_t tick, std::vector<std::uint8_t> data);
    // Any bytes after the delta time, written as they are (no running status bookkeeping).
    MidiTrackWriter& raw(std::uint32_t tick, std::vector<std::uint8_t> bytes);
    // No end-of-track meta event at the end (it is written by default).
    MidiTrackWriter& withoutEndOfTrack();

    // The chunk's body: every event with its delta time.
    std::vector<std::uint8_t> body(RunningStatus running, NoteOffStyle offStyle) const;

private:
    enum class Kind { Channel, NoteEnd, Meta, Raw };
    struct Event {
        std::uint32_t tick;
        Kind kind;
        std::vector<std::uint8_t> bytes;  // status and data; for Meta: type and data
    };
    MidiTrackWriter& add(std::uint32_t tick, Kind kind, std::vector<std::uint8_t> bytes);

    std::vector<Event> m_events;
    bool m_endOfTrack = true;
};

class MidiFileWriter {
public:
    explicit MidiFileWriter(std::uint16_t division = 480, std::uint16_t format = 1);

    // Tracks
    MidiTrackWriter& addTrack();
    MidiTrackWriter& addTrack(const std::string& name);  // with its name at tick 0
    // A track chunk whose body is exactly `body`.
    void addRawTrack(std::vector<std::uint8_t> body);

    // Options
    MidiFileWriter& setRunningStatus(RunningStatus running);
    MidiFileWriter& setNoteOffStyle(NoteOffStyle style);
    // Header fields written instead of the true ones, for hostile fixtures.
    MidiFileWriter& overrideTrackCount(std::uint16_t count);
    MidiFileWriter& overrideHeaderLength(std::uint32_t length);

    // Output
    std::vector<std::uint8_t> bytes() const;
    void save(const std::filesystem::path& path) const;  // throws std::runtime_error on failure

private:
    struct Chunk {
        bool raw = false;
        MidiTrackWriter track;
        std::vector<std::uint8_t> body;
    };

    std::uint16_t m_division;
    std::uint16_t m_format;
    RunningStatus m_running = RunningStatus::Off;
    NoteOffStyle m_offStyle = NoteOffStyle::NoteOff;
    int m_trackCount = -1;
    std::uint32_t m_headerLength = 6;
    std::deque<Chunk> m_chunks;  // a deque keeps handed-out track references valid
};

// Byte helpers shared by fixtures
namespace midi_bytes {
std::vector<std::uint8_t> variableLength(std::uint32_t value);
void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int byteCount);
// "RIFF", size, "RMID", "data", size, then the file.
std::vector<std::uint8_t> wrapInRiff(std::span<const std::uint8_t> file);
}  // namespace midi_bytes
