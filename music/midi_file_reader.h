// Reads a Standard MIDI File (format 0 or 1, bare or in a RIFF wrapper) into a complete song in
// one pass. Failures throw MidiError with the reader's codes (0 to 9, 11 to 14).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "music/midi_song.h"

// Throws MidiError FileNotOpened when the file cannot be read, else the parse's MidiError.
[[nodiscard]] MidiSong loadMidiFile(const std::string& path);
// The same from bytes in memory.
[[nodiscard]] MidiSong parseMidiFile(std::span<const std::uint8_t> bytes);
