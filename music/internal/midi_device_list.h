// Reads one of midiport's device lists into MidiDeviceInfos; MidiInput and MidiOutput differ
// only in the calls they read it with.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "music/midi_device.h"
#include "platform/midiport/midiport.h"
#include "platform/os/text_encoding.h"

template <typename Caps>
std::vector<MidiDeviceInfo> readMidiDeviceList(unsigned (*count)(),
                                               midiport::MMRESULT (*getCaps)(unsigned, Caps&))
{
    std::vector<MidiDeviceInfo> devices;
    const unsigned total = count();
    for (unsigned id = 0; id < total; ++id) {
        Caps caps;
        const midiport::MMRESULT result = getCaps(id, caps);
        checkMidiResult(result);
        if (result != midiport::MMSYSERR_NOERROR) {
            break;  // the list shrank while it was read
        }
        devices.push_back(MidiDeviceInfo{static_cast<int>(id), os::utf8ToWide(caps.name)});
    }
    return devices;
}

// Device n of the list; nothing, with MMSYSERR_BADDEVICEID printed, when there is none.
inline std::optional<MidiDeviceInfo> takeMidiDevice(std::vector<MidiDeviceInfo> devices, int n)
{
    if (n < 0 || static_cast<std::size_t>(n) >= devices.size()) {
        checkMidiResult(midiport::MMSYSERR_BADDEVICEID);
        return std::nullopt;
    }
    return std::move(devices[static_cast<std::size_t>(n)]);
}
