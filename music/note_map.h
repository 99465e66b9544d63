// Paired notes: TrackNote is a note of one track in ticks (made while loading), NoteInfo a note of
// the song in microseconds, and NoteMap the song's ordered set of them, by start, end, pitch and
// track, through which the games find the notes to play.
#pragma once

#include <cstdint>

#include "music/shared_text.h"
#include "music/sorted_set.h"

struct TrackNote {
    std::uint32_t startTick = 0;
    std::uint32_t endTick = 0;  // tick of the event that ended the note
    std::int32_t pitch = 0;
    std::int32_t track = 0;     // index of the track in the song
    std::uint8_t channel = 0;   // the note on's channel, 0-15
    std::int32_t velocity = 0;  // the note on's velocity
    // Indices in the track of the note on and of the event that ended the note, whose song times
    // are the note's start and end.
    std::uint32_t onEvent = 0;
    std::uint32_t endEvent = 0;
};

struct TrackNoteOrder {
    bool operator()(const TrackNote& a, const TrackNote& b) const
    {
        if (a.startTick != b.startTick)
            return a.startTick < b.startTick;
        if (a.endTick != b.endTick)
            return a.endTick < b.endTick;
        if (a.pitch != b.pitch)
            return static_cast<std::uint32_t>(a.pitch) < static_cast<std::uint32_t>(b.pitch);
        return static_cast<std::uint32_t>(a.track) < static_cast<std::uint32_t>(b.track);
    }
};

using TrackNoteSet = SortedSet<TrackNote, TrackNoteOrder>;

// Fields ordered for size: a song holds many.
struct NoteInfo {
    std::int64_t startUs = 0;  // song time
    std::int64_t endUs = 0;
    std::int64_t tempo = 0;  // microseconds per quarter note in force at the start
    SharedText trackName;    // "piano1L", "piano1R", "piano1LF", "piano1RF" in the game's songs
    std::int32_t pitch = 0;
    std::int32_t track = 0;     // index of the track in the song
    std::int32_t bar = 0;       // index into the song's bar times of the bar the note starts in
    std::int32_t velocity = 0;  // above 0
    // Play state takes no part in the order: the games mark notes in place in their NoteMap.
    mutable std::int32_t playState1 = 0;
    mutable std::int32_t playState2 = 0;
    mutable std::int32_t pending = 1;  // the games judge a key press only against pending notes
    std::uint8_t channel = 0;
};

struct NoteInfoOrder {
    bool operator()(const NoteInfo& a, const NoteInfo& b) const
    {
        if (a.startUs != b.startUs)
            return a.startUs < b.startUs;
        if (a.endUs != b.endUs)
            return a.endUs < b.endUs;
        if (a.pitch != b.pitch)
            return static_cast<std::uint32_t>(a.pitch) < static_cast<std::uint32_t>(b.pitch);
        return static_cast<std::uint32_t>(a.track) < static_cast<std::uint32_t>(b.track);
    }
};

using NoteMap = SortedSet<NoteInfo, NoteInfoOrder>;
