// Shared by the music tests: the MidiError code a call throws, and songs parsed from a writer.
#pragma once

#include <optional>

#include "music/midi_error.h"
#include "music/midi_file_reader.h"
#include "tests/support/midi_writer/midi_file_writer.h"

// The code of the MidiError `call` throws; nothing when it throws none.
template <class Call> std::optional<MidiErrorCode> midiErrorOf(Call&& call)
{
    try {
        call();
    } catch (const MidiError& error) {
        return error.code();
    }
    return std::nullopt;
}

inline MidiSong songOf(const MidiFileWriter& writer)
{
    return parseMidiFile(writer.bytes());
}
