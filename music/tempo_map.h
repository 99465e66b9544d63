// The song's tempo track as a lookup table: absolute ticks to song time in microseconds, and the
// tempo in force at a song time. Exact integer arithmetic throughout; built once at load so every
// conversion is a binary search.
#pragma once

#include <cstdint>
#include <vector>

class MidiTrack;

class TempoMap {
public:
    static constexpr std::int64_t DefaultTempo = 500000;  // microseconds a quarter note

    TempoMap() = default;  // converts every tick to 0: a song that holds no tracks
    // Throws MidiError NotTempoEvent when the track holds anything but tempo events.
    TempoMap(const MidiTrack& tempoTrack, std::uint16_t division);

    // Song time of an absolute tick. The tempo of an event applies after its own tick; before the
    // first tempo event the default tempo applies.
    std::int64_t ticksToMicros(std::uint32_t tick) const;
    // Tempo in force at song time `t`: the first event's tempo whatever its time, then each later
    // event's at or before `t`; the default tempo without any.
    std::int64_t tempoAt(std::int64_t t) const;

private:
    struct Change {
        std::uint32_t tick;
        std::int64_t micros;  // song time of the tick
        std::int64_t tempo;   // microseconds a quarter from this tick on
    };

    std::int64_t span(std::int64_t tempo, std::uint32_t ticks) const;

    std::uint16_t m_division = 0;
    std::vector<Change> m_changes;
};
