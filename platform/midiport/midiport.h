// The winmm-like MIDI calls the game's device layer is written against: device counts and
// names, input ports that call back on a driver thread with (message, timestamp), output ports
// that take short messages, and winmm's result codes. Back ends live behind these calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace midiport {

// Result codes, with winmm's numbers so the device layer can name them.
using MMRESULT = unsigned int;
inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT MIDIERR_NODEVICE = 68;

// Handles of open ports. Never reused within a process, so a stale handle is refused
// (MMSYSERR_INVALHANDLE) rather than reaching another port.
enum class HMIDIIN : std::uint32_t { Null = 0 };
enum class HMIDIOUT : std::uint32_t { Null = 0 };

// Messages the input callback receives.
inline constexpr unsigned MIM_OPEN = 0x3C1;
inline constexpr unsigned MIM_CLOSE = 0x3C2;
inline constexpr unsigned MIM_DATA = 0x3C3;      // param1: status | data1 << 8 | data2 << 16
inline constexpr unsigned MIM_LONGDATA = 0x3C4;  // a system-exclusive message; no buffer, param1 0
inline constexpr unsigned MIM_ERROR = 0x3C5;     // a malformed message; param1 packs its first bytes
inline constexpr unsigned MIM_LONGERROR = 0x3C6;
inline constexpr unsigned MIM_MOREDATA = 0x3CC;
// param2 of MIM_DATA, MIM_LONGDATA and MIM_ERROR: milliseconds since midiInStart, stamped
// when the message was captured.

// Runs on the driver thread for MIM_DATA and friends, on the calling thread for MIM_OPEN and
// MIM_CLOSE. It must not block for long. Whatever it throws is logged and dropped there.
using MidiInProc =
    std::function<void(HMIDIIN handle, unsigned message, std::uint32_t param1, std::uint32_t param2)>;

struct MidiInCaps {
    std::string name;  // UTF-8 product name
};
struct MidiOutCaps {
    std::string name;  // UTF-8 product name
};

// Device lists: taken anew on every call, in back-end order (virtual test devices, the
// built-in synthesizer, ALSA sequencer ports).
unsigned midiInGetNumDevs();
MMRESULT midiInGetDevCaps(unsigned deviceId, MidiInCaps& caps);
unsigned midiOutGetNumDevs();
MMRESULT midiOutGetDevCaps(unsigned deviceId, MidiOutCaps& caps);

// Input. A device is open at most once at a time (MMSYSERR_ALLOCATED otherwise). Messages
// reach the callback only between midiInStart and midiInStop/midiInReset; once
// midiInStop, midiInReset or midiInClose returns, no further call of the callback is running
// or will start.
MMRESULT midiInOpen(HMIDIIN& handle, unsigned deviceId, MidiInProc callback);
MMRESULT midiInStart(HMIDIIN handle);
MMRESULT midiInStop(HMIDIIN handle);
MMRESULT midiInReset(HMIDIIN handle);
MMRESULT midiInClose(HMIDIIN handle);

// Output. midiOutReset silences every channel (all notes off, controllers reset).
MMRESULT midiOutOpen(HMIDIOUT& handle, unsigned deviceId);
// Fails with MMSYSERR_INVALPARAM when the low byte is not a status byte or is a
// system-exclusive start or end.
MMRESULT midiOutShortMsg(HMIDIOUT handle, std::uint32_t message);
MMRESULT midiOutReset(HMIDIOUT handle);
MMRESULT midiOutClose(HMIDIOUT handle);

}  // namespace midiport
