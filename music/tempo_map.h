// The song's tempo track as a lookup table: absolute ticks to song time in microseconds, and the
// tempo in force at a song time. Built once at load so every conversion is a binary search, or a
// forward walk for ticks that come in order.
#pragma once

#include <cstdint>
#include <vector>

class MidiTrack;

// Song time of `ticks` at one tempo: (ticks / division) x tempo in double precision, truncated
// toward zero. Staff files are timed against these numbers, and the games compare the two
// directly, so everything that turns ticks into song time goes through here.
std::int64_t tempoSpanMicros(std::uint32_t ticks, std::uint16_t division, std::int64_t tempo);

class TempoMap {
public:
    static constexpr std::int64_t DefaultTempo = 500000;  // microseconds a quarter note

    TempoMap() = default;  // converts every tick to 0: a song that holds no tracks
    // Throws MidiError NotTempoEvent when the track holds anything but tempo events.
    TempoMap(const MidiTrack& tempoTrack, std::uint16_t division);

    // Song time of an absolute tick. The tempo of an event applies after its own tick; before the
    // first tempo event the default tempo applies.
    // The sum of tempoSpanMicros over the tempo spans up to the tick.
    std::int64_t ticksToMicros(std::uint32_t tick) const;
    // ticksToMicros of every tick, walking the tempo changes forward while the ticks ascend.
    std::vector<std::int64_t> ticksToMicros(const std::vector<std::uint32_t>& ticks) const;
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
    // Index of the first change at or after `tick` (the change before it governs the tick).
    std::size_t changeAfter(std::uint32_t tick) const;
    std::int64_t microsFrom(std::size_t after, std::uint32_t tick) const;

    std::uint16_t m_division = 0;
    std::vector<Change> m_changes;
};
