// What the MIDI input and output ports share: a device's number and name in the device lists,
// and the check that names a failed MIDI call's result.
#pragma once

#include <string>

#include "platform/midiport/midiport.h"

struct MidiDeviceInfo {
    int id = 0;         // device number, 0 to count - 1
    std::wstring name;  // product name
};

// The text naming a result ("MidiError_MM_BadDeviceID", ...; "MidiError_MM_Unknown" for codes
// it does not know); null for success.
const char* midiResultText(midiport::MMRESULT result);

// Prints the result's text to standard output without a line break; nothing for success.
// Never throws.
void checkMidiResult(midiport::MMRESULT result);
