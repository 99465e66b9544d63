/*
 * Moves a loaded song's play cursor and answers bar, beat and tempo questions from the grids built
 * at load. resetWithOffset and rewind set m_justReset, so the next eventsUntil advances the
 * rewound tracks from song time 0 to the cursor in one step. Later calls advance by the elapsed
 * time and wrap the cursor at the loop bounds. seek moves the tracks itself and clears that mark.
 */
#include "music/midi_song.h"

#include <algorithm>

// Preparation

void MidiSong::resetWithOffset(std::int64_t offset)
{
    m_cursor = 0;
    m_justReset = true;
    for (MidiTrack& track : m_tracks)
        track.resetPlay();
    // Only the first call shifts start, end and cursor by the offset; with offset 20000 the cursor
    // becomes -20000, so eventsUntil answers nothing until 20000 µs have passed.
    if (m_firstReset) {
        m_end -= offset;
        m_start -= offset;
        m_cursor -= offset;
        m_offset = offset;
        m_firstReset = false;
    }
}

void MidiSong::setLoop(std::int64_t a, std::int64_t b)
{
    // Loop bounds are kept in cursor time, but the tracks get song time, so start and end are
    // shifted back for them.
    m_loopA = a - m_offset;
    m_loopB = b - m_offset;
    for (MidiTrack& track : m_tracks)
        track.setLoop(a, b, m_start + m_offset, m_end + m_offset);
}

void MidiSong::selectPlayTrack(const std::string& name)
{
    if (!isPlayTrackSelected(name))
        m_playTrackNames.push_back(name);
}

bool MidiSong::isPlayTrackSelected(std::string_view name) const
{
    return std::find(m_playTrackNames.begin(), m_playTrackNames.end(), name) != m_playTrackNames.end();
}

void MidiSong::selectFingerTrack(const std::string& name)
{
    if (std::find(m_fingerTrackNames.begin(), m_fingerTrackNames.end(), name) != m_fingerTrackNames.end())
        return;
    m_fingerTrackNames.push_back(name);
    if (!m_loaded)
        return;
    // Only the file's tracks: the time-signature and tempo tracks stay the last two.
    const auto fileEnd = m_tracks.begin() + static_cast<std::ptrdiff_t>(fileTrackCount());
    const auto named =
        std::find_if(m_tracks.begin(), fileEnd, [&](const MidiTrack& t) { return t.sharedName() == name; });
    if (named != fileEnd)
        m_tracks.erase(named);
}

NoteMap MidiSong::notesOfTrack(std::string_view name) const
{
    std::vector<NoteInfo> notes;
    for (const NoteInfo& note : m_allNotes) {
        if (note.trackName == name)
            notes.push_back(note);
    }
    NoteMap map;
    map.assignDistinct(std::move(notes));
    return map;
}

// Play cursor

std::vector<TrackEvent> MidiSong::eventsUntil(std::int64_t elapsed, Looping loop)
{
    std::vector<TrackEvent> due;
    if (!m_loaded || elapsed < 0)
        return due;
    m_cursor += elapsed;
    const std::int64_t c = m_cursor;
    std::int64_t d = elapsed;
    if (m_justReset) {
        // After a reset the tracks jump from 0 straight to the cursor.
        m_justReset = false;
        // For example, with offset 20000, cursor -20000 and elapsed 25000, c is 5000 and d is
        // 50000, and the clamp below cuts d to songTime 25000.
        d = elapsed + m_offset + c;
    }
    const std::int64_t songTime = m_offset + c;
    if (d == 0 || songTime < 0)
        return due;
    d = std::min(d, songTime);

    if (loop == Looping::On) {
        if (m_loopA < m_loopB) {
            // With A before B, passing B moves the cursor back by the loop length: A=1000, B=5000,
            // c=5200 gives 1200.
            if (c >= m_loopB)
                m_cursor = c - (m_loopB - m_loopA);
        } else if (m_loopA > m_loopB) {
            // Across the song's end: A to the end, on from the start, B jumps to A.
            if (c >= m_end)
                m_cursor = c - (m_end - m_start);
            else if (m_loopB <= c && c < m_loopA)
                m_cursor = c + (m_loopA - m_loopB);
        }
    }
    // Every track appends to the same vector along with its index, so events come grouped in track
    // order.
    for (std::size_t i = 0; i < m_tracks.size(); ++i)
        m_tracks[i].advance(d, loop, static_cast<int>(i), due);
    return due;
}

LoopPosition MidiSong::loopPosition(std::int64_t elapsed) const
{
    // Looks ahead without moving the cursor; with A after B, the gap from B to A lies outside the
    // loop.
    const std::int64_t c = m_cursor + elapsed;
    if (m_loopA < m_loopB)
        return c <= m_loopB ? LoopPosition::Inside : LoopPosition::PastLoopEnd;
    if (m_loopA == m_loopB)
        return LoopPosition::Inside;
    if (m_loopB < c && c < m_loopA)
        return LoopPosition::PastLoopEnd;
    return c <= m_end ? LoopPosition::Inside : LoopPosition::PastSongEnd;
}

void MidiSong::rewind()
{
    m_cursor = m_start;
    m_justReset = true;
    for (MidiTrack& track : m_tracks)
        track.resetPlay();
}

std::vector<TrackEvent> MidiSong::seek(std::int64_t t)
{
    std::vector<TrackEvent> state;
    for (std::size_t i = 0; i < m_tracks.size(); ++i)
        m_tracks[i].seek(t, static_cast<int>(i), state);
    m_cursor = t - m_offset;
    // The tracks stand at the cursor already: a reset before the jump must not move them again.
    m_justReset = false;
    return state;
}

// Musical queries

TimeSignature MidiSong::timeSignatureAt(std::int64_t t) const
{
    if (!m_loaded)
        return {};
    if (t == -1)
        t = m_cursor;
    // The first signature holds from the song's start, wherever it lies.
    const MidiTrack& track = timeSignatureTrack();
    const std::vector<std::int64_t>& times = track.times();
    // The search starts after the first entry, so any t before the second signature finds the
    // first. For times {0, 9600}, t=-5 and t=100 give entry 0, and t=9600 gives entry 1.
    const auto after = std::upper_bound(times.begin() + 1, times.end(), t);
    const MidiEvent& event = track.events()[static_cast<std::size_t>(after - times.begin()) - 1];
    return {event.bytes()[0], event.timeSignatureDenominator()};
}

std::int64_t MidiSong::tempoAt(std::int64_t t) const
{
    return m_tempos.tempoAt(t);
}

std::int64_t MidiSong::ticksToMicros(std::uint32_t tick) const
{
    return m_tempos.ticksToMicros(tick);
}

BarIndex MidiSong::barIndexAt(std::int64_t t) const
{
    // For bar times {0, 2000, 4000}, t=3000 gives count 2 and index 1, and t=-10 gives count 0 and
    // index 0.
    const auto after = std::upper_bound(m_barTimes.begin(), m_barTimes.end(), t);
    const int count = static_cast<int>(after - m_barTimes.begin());
    return {std::max(count - 1, 0), count};
}

BarBeat MidiSong::beatAt(std::int64_t t) const
{
    if (m_beatStarts.empty())
        return {};
    if (t == -1)
        t = m_cursor;
    // The last entry of m_barTimes is the closing boundary, so size minus 2 is the last bar.
    if (t >= m_end) {
        const std::size_t lastBar = m_barTimes.size() - 2;
        return {static_cast<int>(lastBar), m_beatStarts[lastBar].back().beat};
    }
    const int bar = barIndexAt(t).index;
    int beat = 0;
    if (static_cast<std::size_t>(bar) < m_beatStarts.size()) {
        for (const BeatTime& start : m_beatStarts[static_cast<std::size_t>(bar)]) {
            if (start.time <= t)
                beat = start.beat;
        }
    }
    return {bar, beat};
}

std::int64_t MidiSong::beatStartTime(int bar, int beat) const
{
    if (bar < 0 || m_beatStarts.empty())
        return NoBeat;
    // A bar past the grid answers the end of the last bar's last beat.
    if (static_cast<std::size_t>(bar) >= m_beatStarts.size())
        return m_beatEnds.back().back().time;
    for (const BeatTime& start : m_beatStarts[static_cast<std::size_t>(bar)]) {
        if (start.beat == beat)
            return start.time;
    }
    return NoBeat;
}
