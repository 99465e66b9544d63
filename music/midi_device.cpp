/*
 * Maps a MIDI port call's result code to a fixed error name and prints failures to standard
 * output.
 */
#include "music/midi_device.h"

#include <cstdio>

const char* midiResultText(midiport::MMRESULT result)
{
    switch (result) {
    case midiport::MMSYSERR_NOERROR:
        return nullptr;
    case midiport::MMSYSERR_BADDEVICEID:
        return "MidiError_MM_BadDeviceID";
    case midiport::MMSYSERR_ALLOCATED:
        return "MidiError_MM_AlreadyAlocated";
    case midiport::MMSYSERR_NODRIVER:
        return "MidiError_MM_NoDriver";
    case midiport::MMSYSERR_NOMEM:
        return "MidiError_MM_NoMemory";
    case midiport::MMSYSERR_INVALPARAM:
        return "MidiError_MM_InvalidParameter";
    case midiport::MIDIERR_NODEVICE:
        return "MidiError_MM_NoDevice";
    default:
        return "MidiError_MM_Unknown";
    }
}

void checkMidiResult(midiport::MMRESULT result)
{
    // Success yields null and prints nothing; fputs adds no line break, so several failures print
    // on one line.
    if (const char* text = midiResultText(result)) {
        std::fputs(text, stdout);
    }
}
