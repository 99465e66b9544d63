// The one exception type of the music engine: every failure of reading a song, wrapping a short
// message or taking from the MIDI input queue is a MidiError carrying a MidiErrorCode. No text
// belongs to a code; whoever catches one decides what to show.
#pragma once

#include <exception>

enum class MidiErrorCode : int {
    // Reading a Standard MIDI File
    FileNotOpened = 0,      // the file cannot be opened
    HeaderCutOff = 1,       // the header's length, format, track count or division is cut off
    NotMidiFile = 2,        // neither "MThd" nor "RIFF" at the start (an empty file too)
    BadHeaderLength = 3,    // the header length is not 6
    UnsupportedFormat = 4,  // format 2 (or any format above 1)
    BadTrackCount = 5,      // format 0 with other than one track
    BadDivision = 6,        // SMPTE time (top bit set) or 0 ticks per quarter note
    TrackHeaderCutOff = 7,  // a track chunk's tag or length is cut off
    NotTrackChunk = 8,      // a track chunk's tag is not "MTrk"
    TrackDataCutOff = 9,    // a track chunk holds fewer bytes than its length says
    MetaEventCutOff = 11,   // a meta event ends early, or a tempo has fewer than 3 bytes
    NoRunningStatus = 12,   // a data byte where a status is needed and none is in force
    UnknownMetaType = 13,   // a meta event of a type the reader does not know
    SongTooLong = 14,       // ticks past 32 bits, or a bar grid beyond the reader's limit
    // MIDI devices and events
    InputQueueEmpty = 21,   // a message is taken from an empty MIDI input queue
    InputLongMessage = 22,  // the MIDI input received a long message, an error or more-data
    MetaShortMessage = 23,  // a short message with status 0xFF is wrapped as an event
    // Song model
    NotTempoEvent = 24,  // the tempo track holds an event that is not a tempo
};

class MidiError : public std::exception {
public:
    explicit MidiError(MidiErrorCode code) noexcept
        : m_code(code)
    {
    }

    MidiErrorCode code() const noexcept { return m_code; }

private:
    MidiErrorCode m_code;
};
