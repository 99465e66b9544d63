// One MIDI event of a song track, or one short message from or to a MIDI device. A plain value:
// songs hand out copies of due events, the metronome builds click events, the MIDI input wraps
// every incoming message as one.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The class of a status byte.
enum class MidiEventKind : int {
    Meta = 0,             // 0xFF
    System = 1,           // 0xF0-0xFE
    Data = 2,             // 0x00-0x7F: a data byte, no status
    NoteOff = 3,          // 0x8n
    NoteOn = 4,           // 0x9n, also with velocity 0
    KeyPressure = 5,      // 0xAn
    ControlChange = 6,    // 0xBn
    ProgramChange = 7,    // 0xCn
    ChannelPressure = 8,  // 0xDn
    PitchBend = 9,        // 0xEn
};

// Inline: the reader asks it several times for every event of a song.
inline MidiEventKind midiEventKind(std::uint8_t status)
{
    if (status == 0xFF)
        return MidiEventKind::Meta;
    if (status >= 0xF0)
        return MidiEventKind::System;
    if (status < 0x80)
        return MidiEventKind::Data;
    return static_cast<MidiEventKind>((status >> 4) - 0x8 + static_cast<int>(MidiEventKind::NoteOff));
}

namespace MidiMeta {
inline constexpr std::uint8_t TrackName = 0x03;
inline constexpr std::uint8_t EndOfTrack = 0x2F;
inline constexpr std::uint8_t Tempo = 0x51;
inline constexpr std::uint8_t TimeSignature = 0x58;
}  // namespace MidiMeta

class MidiEvent {
public:
    MidiEvent() = default;
    MidiEvent(const MidiEvent& other);
    MidiEvent& operator=(const MidiEvent& other);
    MidiEvent(MidiEvent&&) noexcept = default;
    MidiEvent& operator=(MidiEvent&&) noexcept = default;
    ~MidiEvent() = default;

    // Construction
    // Throws MidiError MetaShortMessage for status 0xFF.
    static MidiEvent fromShortMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    static MidiEvent channel(std::int32_t delta, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
    {
        MidiEvent event;
        event.m_delta = delta;
        event.m_status = status;
        event.m_data1 = data1;
        event.m_data2 = data2;
        return event;
    }
    static MidiEvent system(std::int32_t delta, std::uint8_t status);
    // `data` is the meta event's bytes (kept as bytes or as text by type); a tempo keeps its value.
    static MidiEvent meta(std::int32_t delta, std::uint8_t type, std::span<const std::uint8_t> data);
    static MidiEvent tempo(std::int32_t delta, std::int32_t microsPerQuarter);

    // Classes and notes
    MidiEventKind kind() const { return midiEventKind(m_status); }
    bool isMeta(std::uint8_t type) const { return m_status == 0xFF && m_metaType == type; }
    // Note on or note off (any velocity).
    bool isNote() const { return (m_status & 0xE0) == 0x80; }
    int pitch() const { return isNote() ? m_data1 : 0; }  // note number of a note on or off; 0 otherwise
    int velocity() const;  // 0 for a note off, data2 for a note on, -1 otherwise
    // Only meaningful for a time signature: 2^power for powers 0-3, 0 for any other power.
    int timeSignatureDenominator() const;

    // Meta data
    // Bytes of a meta event of type 0x00, 0x20, 0x21, 0x2F, 0x54, 0x58, 0x59 or 0x7F; else empty.
    std::span<const std::uint8_t> bytes() const;
    // Text of a meta event of type 0x01-0x09; else empty.
    std::string_view text() const;

    std::uint8_t m_status = 0;  // for an event written without one, its running status
    std::uint8_t m_data1 = 0;
    std::uint8_t m_data2 = 0;
    std::uint8_t m_metaType = 0;  // meaningful for meta events only
    std::int32_t m_delta = 0;     // ticks since the previous event of the track
    std::int32_t m_value = 0;     // microseconds per quarter note of a tempo event; else 0

private:
    static bool isTextType(std::uint8_t type) { return type >= 0x01 && type <= 0x09; }

    // A meta event's data: its bytes or its text, by type. Absent for the many channel events,
    // which keeps a song of many events small; copied with the event.
    std::unique_ptr<const std::vector<std::uint8_t>> m_payload;
};
