// The player's keyboard: an open MIDI input device whose driver thread appends every incoming
// short message to a queue, which the game drains once per frame on the main thread.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "music/midi_device.h"
#include "music/midi_event.h"
#include "platform/midiport/midiport.h"

class MidiInput {
    struct Key { };  // only open() constructs

public:
    // The input devices, taken anew on every call; empty when there is none.
    static std::vector<MidiDeviceInfo> deviceList();

    // Opens and starts device `n` of the list. A device that does not open is no device: the
    // result is printed once (checkMidiResult) and the answer is null.
    [[nodiscard]] static std::unique_ptr<MidiInput> open(int n);

    MidiInput(Key, MidiDeviceInfo device);
    // Stops, resets and closes the device; once closed no message arrives, and the queued ones
    // are dropped with the queue.
    ~MidiInput();
    MidiInput(const MidiInput&) = delete;
    MidiInput& operator=(const MidiInput&) = delete;

    // Queue (main thread)
    int queueLength() const;
    // The oldest queued message. Throws MidiError InputQueueEmpty when the queue is empty.
    MidiEvent popMessage();

    // Device
    int id() const { return m_id; }
    const std::wstring& name() const { return m_name; }

private:
    // On the driver thread. Never throws: what cannot be queued is logged and dropped.
    void onDriverMessage(unsigned message, std::uint32_t param1);

    int m_id;
    std::wstring m_name;
    std::deque<MidiEvent> m_queue;  // oldest first
    mutable std::mutex m_lock;      // guards m_queue, held for one append or one take
    midiport::HMIDIIN m_handle = midiport::HMIDIIN::Null;
};
