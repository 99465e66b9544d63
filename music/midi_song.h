// A loaded song: its tracks, bar and beat grid and note index, and the play cursor the games move
// every frame to get the events that became due. Times are signed 64-bit microseconds: song time
// from the start of the music, cursor time = song time minus the latency offset.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "music/midi_track.h"
#include "music/note_map.h"
#include "music/tempo_map.h"

struct BeatTime {
    int beat = 0;           // the beat's number in its bar, from 0
    std::int64_t time = 0;  // song time
};

struct TimeSignature {
    int numerator = 0;
    int denominator = 0;
};

struct BarBeat {
    int bar = 0;
    int beat = 0;
};

struct BarIndex {
    int index = 0;  // of the last bar boundary at or before the time; 0 when none
    int count = 0;  // of bar boundaries at or before the time
};

enum class LoopPosition : int {
    PastLoopEnd = 0,  // past the loop's end (the falling-notes game ends the song here)
    PastSongEnd = 1,  // past the song's end while a loop across the end (A after B) is set
    Inside = 2,       // inside the song or the loop
};

class MidiSong {
public:
    MidiSong() = default;
    // Completes a song from the file's tracks: takes out the time-signature and tempo tracks,
    // builds the bar grid, names the tracks, times every event and indexes the notes.
    // Throws MidiError BadDivision for 0 ticks a quarter, SongTooLong for a runaway bar grid.
    static MidiSong fromTracks(std::vector<MidiTrack> fileTracks, std::uint16_t division);

    // Preparation
    // Cursor to 0 and every track to its start; the first call also moves start, end and
    // cursor into cursor time by `offset` (the output latency in microseconds).
    void resetWithOffset(std::int64_t offset);
    // Loop bounds in song time (the staff game's bar starts, or 0 and the end).
    void setLoop(std::int64_t a, std::int64_t b);
    void selectPlayTrack(const std::string& name);
    bool isPlayTrackSelected(std::string_view name) const;
    // Takes the first file track of that name out of play; its notes stay in the note index.
    void selectFingerTrack(const std::string& name);
    NoteMap notesOfTrack(std::string_view name) const;

    // Play cursor
    // Moves the cursor by `elapsed` and answers the events that became due, by track in track
    // order. Nothing for an unloaded song or a negative time.
    std::vector<TrackEvent> eventsUntil(std::int64_t elapsed, Looping loop);
    LoopPosition loopPosition(std::int64_t elapsed) const;
    void rewind();
    // Jumps to song time `t` and answers every state event (no note on or off) up to it, so the
    // sound can be restored; the next eventsUntil hands them out once more.
    std::vector<TrackEvent> seek(std::int64_t t);

    // Musical queries (`t` = -1: at the cursor)
    TimeSignature timeSignatureAt(std::int64_t t = -1) const;  // 0/0 for an unloaded song
    std::int64_t tempoAt(std::int64_t t) const;
    std::int64_t ticksToMicros(std::uint32_t tick) const;
    BarIndex barIndexAt(std::int64_t t) const;
    BarBeat beatAt(std::int64_t t = -1) const;
    // -99999 when the bar lacks the beat; past the last bar: the end of its last beat.
    std::int64_t beatStartTime(int bar, int beat) const;
    static constexpr std::int64_t NoBeat = -99999;

    // Song
    bool isLoaded() const { return m_loaded; }
    std::uint16_t division() const { return m_division; }
    int bpm() const { return m_bpm; }
    std::int64_t cursor() const { return m_cursor; }
    std::int64_t start() const { return m_start; }  // cursor time after the first reset
    std::int64_t end() const { return m_end; }      // cursor time after the first reset
    std::int64_t loopA() const { return m_loopA; }  // cursor time
    std::int64_t loopB() const { return m_loopB; }  // cursor time
    std::int64_t offset() const { return m_offset; }
    // The file's tracks in file order, then the time-signature and the tempo track.
    const std::vector<MidiTrack>& tracks() const { return m_tracks; }
    const MidiTrack& timeSignatureTrack() const { return m_tracks[m_tracks.size() - 2]; }  // loaded
    const MidiTrack& tempoTrack() const { return m_tracks.back(); }                        // loaded
    const std::vector<std::uint32_t>& barTicks() const { return m_barTicks; }
    const std::vector<std::int64_t>& barTimes() const { return m_barTimes; }
    const std::vector<std::vector<BeatTime>>& beatStarts() const { return m_beatStarts; }
    const std::vector<std::vector<BeatTime>>& beatEnds() const { return m_beatEnds; }
    const NoteMap& allNotes() const { return m_allNotes; }
    const std::vector<std::string>& playTrackNames() const { return m_playTrackNames; }
    const std::vector<std::string>& fingerTrackNames() const { return m_fingerTrackNames; }

private:
    void extractTrack(std::uint8_t metaType);
    void buildBars();
    void emitBar(std::uint64_t tick, TimeSignature signature);
    void indexNotes();
    void findStartEndAndSpeed();
    std::size_t fileTrackCount() const { return m_tracks.size() - 2; }  // loaded

    bool m_loaded = false;
    std::vector<std::string> m_playTrackNames;
    std::vector<std::string> m_fingerTrackNames;
    std::vector<std::uint32_t> m_barTicks;  // start of each bar, then one final boundary
    std::vector<std::int64_t> m_barTimes;   // the same in song time
    std::vector<std::vector<BeatTime>> m_beatStarts;
    std::vector<std::vector<BeatTime>> m_beatEnds;
    NoteMap m_allNotes;
    std::int64_t m_cursor = 0;
    std::int64_t m_start = 0;
    std::int64_t m_end = 0;
    std::int64_t m_loopA = 0;
    std::int64_t m_loopB = 0;
    std::int64_t m_offset = 0;
    int m_bpm = 0;
    bool m_firstReset = true;
    bool m_justReset = false;
    std::vector<MidiTrack> m_tracks;
    std::uint16_t m_division = 0;
    TempoMap m_tempos;
};
