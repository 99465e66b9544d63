/*
 * Turns a tempo track into an ascending list of changes, each holding its tick, the song time of
 * that tick and the tempo from then on. A tick is converted by finding the change before it and
 * adding the span from that change at its tempo; tempoAt searches the same list by song time
 * instead.
 */
#include "music/tempo_map.h"

#include <algorithm>

#include "music/midi_error.h"
#include "music/midi_track.h"

TempoMap::TempoMap(const MidiTrack& tempoTrack, std::uint16_t division)
    : m_division(division)
{
    const std::vector<MidiEvent>& events = tempoTrack.events();
    const std::vector<std::uint32_t>& ticks = tempoTrack.ticks();
    m_changes.reserve(events.size());
    std::int64_t micros = 0;
    std::int64_t tempo = DefaultTempo;
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (!events[i].isMeta(MidiMeta::Tempo))
            throw MidiError(MidiErrorCode::NotTempoEvent);
        // Ticks are ascending in a tempo track; a tick below the previous one adds nothing.
        micros += span(tempo, ticks[i] > previous ? ticks[i] - previous : 0);
        tempo = events[i].m_value;
        // Clamping keeps the recorded ticks ascending, as both searches need: an out-of-order
        // event is filed at the previous tick.
        previous = std::max(previous, ticks[i]);
        m_changes.push_back({previous, micros, tempo});
    }
}

std::int64_t tempoSpanMicros(std::uint32_t ticks, std::uint16_t division, std::int64_t tempo)
{
    return static_cast<std::int64_t>(static_cast<double>(ticks) / division * static_cast<double>(tempo));
}

std::int64_t TempoMap::span(std::int64_t tempo, std::uint32_t ticks) const
{
    return tempoSpanMicros(ticks, m_division, tempo);
}

std::size_t TempoMap::changeAfter(std::uint32_t tick) const
{
    const auto after = std::lower_bound(m_changes.begin(), m_changes.end(), tick,
                                        [](const Change& c, std::uint32_t t) { return c.tick < t; });
    return static_cast<std::size_t>(after - m_changes.begin());
}

std::int64_t TempoMap::microsFrom(std::size_t after, std::uint32_t tick) const
{
    if (after == 0)
        return span(DefaultTempo, tick);
    const Change& change = m_changes[after - 1];
    // Division 480 and one event at tick 960 setting 250000 give the change {960, 1000000,
    // 250000}; tick 1440 is then 1000000 + 480/480 x 250000 = 1250000, while tick 960 itself,
    // which falls before that change, is 960/480 x 500000 = 1000000.
    return change.micros + span(change.tempo, tick - change.tick);
}

std::int64_t TempoMap::ticksToMicros(std::uint32_t tick) const
{
    if (m_division == 0)
        return 0;
    return microsFrom(changeAfter(tick), tick);
}

std::vector<std::int64_t> TempoMap::ticksToMicros(const std::vector<std::uint32_t>& ticks) const
{
    std::vector<std::int64_t> micros(ticks.size(), 0);
    if (m_division == 0)
        return micros;
    std::size_t after = 0;
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const std::uint32_t tick = ticks[i];
        if (tick < previous)
            after = changeAfter(tick);
        // Moves `after` to where changeAfter would put it; only a tick lower than the last one
        // needs a fresh search.
        while (after < m_changes.size() && m_changes[after].tick < tick)
            ++after;
        previous = tick;
        micros[i] = microsFrom(after, tick);
    }
    return micros;
}

std::int64_t TempoMap::tempoAt(std::int64_t t) const
{
    if (m_changes.empty())
        return DefaultTempo;
    // upper_bound passes every change at or before `t`, so of two changes at the same song time
    // the later one's tempo holds.
    const auto after = std::upper_bound(m_changes.begin(), m_changes.end(), t,
                                        [](std::int64_t time, const Change& c) { return time < c.micros; });
    return after == m_changes.begin() ? m_changes.front().tempo : (after - 1)->tempo;
}
