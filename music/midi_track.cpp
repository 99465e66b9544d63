/*
 * Holds a track as two parallel vectors, events and their absolute ticks, built through append or
 * fromTimedEvents and trimmed by takeMetaEvents. computeTimes adds a third parallel vector of song
 * times, which playback binary-searches and walks in order, so those times must ascend. During
 * play, m_position is the track's song time and m_lastSent the last event handed out. Every jump
 * resets m_lastSent, so the events from the jump target on are handed out again.
 */
#include "music/midi_track.h"

#include <algorithm>
#include <array>

#include "music/tempo_map.h"

void MidiTrack::append(MidiEvent&& event, std::uint32_t tick)
{
    // Counts note ons on any channel with a velocity above 0; pairNotes reserves this many notes.
    m_soundingNoteOns += (event.m_status & 0xF0) == 0x90 && event.m_data2 > 0;
    m_events.push_back(std::move(event));
    m_ticks.push_back(tick);
}

void MidiTrack::reserve(std::size_t eventCount)
{
    m_events.reserve(eventCount);
    m_ticks.reserve(eventCount);
}

void MidiTrack::shrinkToFit()
{
    // Spare room of at most a quarter of the size stays: 100 events keep a capacity of 125, but a
    // capacity of 126 shrinks.
    if (m_events.capacity() - m_events.size() <= m_events.size() / 4)
        return;
    m_events.shrink_to_fit();
    m_ticks.shrink_to_fit();
}

MidiTrack MidiTrack::fromTimedEvents(std::vector<std::pair<std::uint32_t, MidiEvent>> timed)
{
    MidiTrack track;
    track.reserve(timed.size());
    std::uint32_t previous = 0;
    for (auto& [tick, event] : timed) {
        // The delta is the distance from the previous tick, starting from 0, so ticks 0, 96, 96
        // give deltas 0, 96, 0.
        event.m_delta = static_cast<std::int32_t>(tick - previous);
        previous = tick;
        track.append(std::move(event), tick);
    }
    return track;
}

std::vector<std::pair<std::uint32_t, MidiEvent>> MidiTrack::takeMetaEvents(std::uint8_t type)
{
    std::vector<std::pair<std::uint32_t, MidiEvent>> taken;
    // Most tracks hold none: leave them untouched.
    std::size_t kept = static_cast<std::size_t>(
        std::find_if(m_events.begin(), m_events.end(), [&](const MidiEvent& e) { return e.isMeta(type); }) -
        m_events.begin());
    if (kept == m_events.size())
        return taken;
    // Deltas are 32-bit tick counts: add them modulo 2^32 as the file stores them.
    std::uint32_t carried = 0;
    // Compacts in place from the first match: kept is the next free slot, so kept events stay in
    // order with their ticks.
    for (std::size_t i = kept; i < m_events.size(); ++i) {
        if (m_events[i].isMeta(type)) {
            // Consecutive metas add up: metas with deltas 10 and 5 before a note with delta 3 give
            // the note 18. Carried deltas of metas at the very end go to no event.
            carried += static_cast<std::uint32_t>(m_events[i].m_delta);
            taken.emplace_back(m_ticks[i], std::move(m_events[i]));
            continue;
        }
        m_events[i].m_delta =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(m_events[i].m_delta) + carried);
        carried = 0;
        if (kept != i) {
            m_events[kept] = std::move(m_events[i]);
            m_ticks[kept] = m_ticks[i];
        }
        ++kept;
    }
    m_events.resize(kept);
    m_ticks.resize(kept);
    return taken;
}

TrackNoteSet MidiTrack::pairNotes() const
{
    // Notes are laid out in the order of their note ons, which is already the order of their
    // start ticks; only notes sharing a start tick still need sorting, and they are few.
    constexpr std::size_t Unclosed = ~std::size_t{0};
    constexpr std::int32_t Sounding = -1;  // in `track` until the note ends; 0 once it has
    std::array<std::size_t, 256> open;     // by note number: index of the sounding note in `notes`
    open.fill(Unclosed);
    std::vector<TrackNote> notes;
    // Each counted note on starts at most one note, so this vector never reallocates.
    notes.reserve(m_soundingNoteOns);
    std::size_t closed = 0;
    for (std::size_t i = 0; i < m_events.size(); ++i) {
        const MidiEvent& event = m_events[i];
        if (!event.isNote())
            continue;
        const std::uint8_t pitch = event.m_data1;
        // The channel takes no part: any end of the number ends the sounding note.
        if (open[pitch] != Unclosed) {
            // Any note event of a sounding number ends that note: on at 0, on at 10 and off at 20
            // for pitch 60 give notes 0-10 and 10-20.
            notes[open[pitch]].endTick = m_ticks[i];
            notes[open[pitch]].endEvent = static_cast<std::uint32_t>(i);
            // track doubles as the marker, so only notes still at Sounding are unended.
            notes[open[pitch]].track = 0;
            open[pitch] = Unclosed;
            ++closed;
        }
        if (event.kind() == MidiEventKind::NoteOn && event.m_data2 > 0) {
            open[pitch] = notes.size();
            notes.push_back({m_ticks[i], 0, pitch, Sounding, static_cast<std::uint8_t>(event.m_status & 0x0F),
                             event.m_data2, static_cast<std::uint32_t>(i), 0});
        }
    }
    // Notes never ended are dropped.
    if (closed != notes.size())
        std::erase_if(notes, [](const TrackNote& note) { return note.track == Sounding; });
    // Insertion sort: stable, and next to nothing for notes already in place.
    for (std::size_t i = 1; i < notes.size(); ++i) {
        // Only notes sharing a start tick can be out of end or pitch order, and each moves back
        // past larger neighbours only.
        for (std::size_t j = i; j > 0 && TrackNoteOrder{}(notes[j], notes[j - 1]); --j)
            std::swap(notes[j], notes[j - 1]);
    }
    TrackNoteSet set;
    // assignSorted drops notes equal in start, end, pitch and track, keeping the first.
    set.assignSorted(std::move(notes));
    return set;
}

void MidiTrack::computeTimes(const TempoMap& tempos)
{
    // lastBefore, advance and appendStateEvents all read m_times, so this must run before play.
    m_times = tempos.ticksToMicros(m_ticks);
}

std::string MidiTrack::name() const
{
    const auto named = std::find_if(m_events.begin(), m_events.end(),
                                    [](const MidiEvent& e) { return e.isMeta(MidiMeta::TrackName); });
    return named == m_events.end() ? std::string() : std::string(named->text());
}

void MidiTrack::resetPlay()
{
    m_position = 0;
    // -1 makes event 0 the next one handed out.
    m_lastSent = -1;
}

void MidiTrack::setLoop(std::int64_t loopA, std::int64_t loopB, std::int64_t start, std::int64_t end)
{
    m_loopA = loopA;
    m_loopB = loopB;
    m_start = start;
    m_end = end;
}

int MidiTrack::lastBefore(std::int64_t t) const
{
    const auto first = std::lower_bound(m_times.begin(), m_times.end(), t);
    // For times 0, 100, 100, 200 and t 100, lower_bound finds 1, so 0 is returned and both events
    // at 100 count as unsent.
    return static_cast<int>(first - m_times.begin()) - 1;
}

void MidiTrack::appendStateEvents(int trackIndex, std::vector<TrackEvent>& out) const
{
    // Resends non-note events from the track's start up to the position, such as controllers,
    // after a jump. The loop stops at the first later event because the times ascend.
    for (std::size_t i = 0; i < m_events.size() && m_times[i] <= m_position; ++i) {
        if (!m_events[i].isNote())
            out.push_back({trackIndex, m_name, m_events[i]});
    }
}

void MidiTrack::advance(std::int64_t d, Looping loop, int trackIndex, std::vector<TrackEvent>& out)
{
    m_position += d;
    if (loop == Looping::On) {
        if (m_loopA < m_loopB) {
            if (m_position > m_loopB) {
                // A 1000, B 5000 and position 5100 give 1100, and every event from A on is due
                // again.
                m_lastSent = lastBefore(m_loopA);
                m_wrapped = true;
                m_position -= m_loopB - m_loopA;
            }
        } else if (m_loopA > m_loopB) {
            // A loop across the song's end: no state is resent where the song starts over.
            if (m_position > m_end) {
                // Start 0, end 10000, A 8000, B 2000: past 10000 the position wraps back by 10000
                // and every event is due again. Between 2000 and 8000 it jumps forward by 6000.
                m_lastSent = -1;
                m_position -= m_end - m_start;
            } else if (m_loopB < m_position && m_position < m_loopA) {
                m_lastSent = lastBefore(m_loopA);
                m_wrapped = true;
                m_position += m_loopA - m_loopB;
            }
        }
    }
    if (m_wrapped) {
        appendStateEvents(trackIndex, out);
        m_wrapped = false;
    }
    const int count = static_cast<int>(m_events.size());
    // Hands out the due events in order, including those exactly at the position.
    while (m_lastSent + 1 < count && m_times[m_lastSent + 1] <= m_position) {
        ++m_lastSent;
        out.push_back({trackIndex, m_name, m_events[static_cast<std::size_t>(m_lastSent)]});
    }
}

void MidiTrack::seek(std::int64_t t, int trackIndex, std::vector<TrackEvent>& out)
{
    // Events before t count as sent, and those at t stay due for the next advance.
    m_lastSent = lastBefore(t);
    m_position = t;
    m_wrapped = true;
    appendStateEvents(trackIndex, out);
}
