// One track of a song: its events in file order with their absolute ticks and song times, and the
// track's own play position, which the song's play cursor advances every frame.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "music/midi_event.h"
#include "music/note_map.h"
#include "music/shared_text.h"

class TempoMap;

enum class Looping { Off, On };

// A due event, the index of its track in the song and the track's name, by which the game tells
// the player's hand from the accompaniment.
struct TrackEvent {
    int track = 0;
    SharedText trackName;
    MidiEvent event;
};

class MidiTrack {
public:
    // Building
    // Appends an event at `tick` ticks from the start of the track (its delta is kept as given).
    void append(MidiEvent&& event, std::uint32_t tick);
    void reserve(std::size_t eventCount);
    // Gives back reserved room beyond a quarter of the events (giving it back copies the track).
    void shrinkToFit();
    // Events at ascending ticks, each delta set from the tick before it.
    static MidiTrack fromTimedEvents(std::vector<std::pair<std::uint32_t, MidiEvent>> timed);
    // Removes every meta event of `type` and returns them with their ticks; the delta of each is
    // added to the event that follows it, so later events keep their ticks.
    std::vector<std::pair<std::uint32_t, MidiEvent>> takeMetaEvents(std::uint8_t type);
    // Pairs note ons with the events that end them (overlapping notes of one number end each
    // other; notes never ended are dropped). The notes' track index is 0.
    TrackNoteSet pairNotes() const;
    // Song time of every event.
    void computeTimes(const TempoMap& tempos);

    // Name
    // Text of the first track-name meta event; empty without one.
    std::string name() const;
    // The name handed out with every due event; notes indexed later take it from here.
    void setName(const std::string& name) { m_name = SharedText(name); }
    const SharedText& sharedName() const { return m_name; }

    const std::vector<MidiEvent>& events() const { return m_events; }
    // Note ons with a velocity above 0: each starts at most one note.
    std::size_t soundingNoteOnCount() const { return m_soundingNoteOns; }
    const std::vector<std::uint32_t>& ticks() const { return m_ticks; }
    const std::vector<std::int64_t>& times() const { return m_times; }  // valid after computeTimes()

    // Play (song time)
    void resetPlay();  // position 0, nothing handed out yet
    void setLoop(std::int64_t loopA, std::int64_t loopB, std::int64_t start, std::int64_t end);
    // Moves the position by `d` and appends the events that became due to `out`.
    void advance(std::int64_t d, Looping loop, int trackIndex, std::vector<TrackEvent>& out);
    // Jumps to `t` and appends every event at or before it that is no note on or off.
    void seek(std::int64_t t, int trackIndex, std::vector<TrackEvent>& out);
    std::int64_t position() const { return m_position; }

private:
    // Index of the first event at or after `t`, minus one.
    int lastBefore(std::int64_t t) const;
    void appendStateEvents(int trackIndex, std::vector<TrackEvent>& out) const;

    std::vector<MidiEvent> m_events;
    std::vector<std::uint32_t> m_ticks;
    std::vector<std::int64_t> m_times;
    std::size_t m_soundingNoteOns = 0;
    SharedText m_name;
    bool m_wrapped = false;    // jumped: hand out the state events before the next events
    std::int64_t m_start = 0;  // the song's start and end in song time
    std::int64_t m_end = 0;
    std::int64_t m_loopA = 0;  // the loop bounds in song time
    std::int64_t m_loopB = 0;
    std::int64_t m_position = 0;
    int m_lastSent = -1;  // index of the last event handed out
};
