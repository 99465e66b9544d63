// The MIDI output device the accompaniment, the automatic hand and the metronome sound through:
// the built-in synthesizer, a keyboard's sound module, or a test's capture.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "music/midi_device.h"
#include "music/midi_event.h"
#include "platform/midiport/midiport.h"

class MidiOutput {
    struct Key { };  // only open() constructs

public:
    // The output devices, taken anew on every call; the built-in synthesizer is device 0.
    static std::vector<MidiDeviceInfo> deviceList();

    // Opens device `n` of the list. A device that does not open is no device: the result is
    // printed once (checkMidiResult) and the answer is null.
    [[nodiscard]] static std::unique_ptr<MidiOutput> open(int n);

    MidiOutput(Key, MidiDeviceInfo device);
    // Silences and closes the device: one whose name contains "GS" is reset; any other is
    // closed and opened again, which silences it, before the final close.
    ~MidiOutput();
    MidiOutput(const MidiOutput&) = delete;
    MidiOutput& operator=(const MidiOutput&) = delete;

    // Writes a channel message (kinds 3 to 9) as one short message, status in the low byte;
    // meta, system and data-byte events are not written. Answers whether it was written.
    bool send(const MidiEvent& event);

    // Device
    int id() const { return m_id; }
    const std::wstring& name() const { return m_name; }

private:
    int m_id;
    std::wstring m_name;
    midiport::HMIDIOUT m_handle = midiport::HMIDIOUT::Null;
};
