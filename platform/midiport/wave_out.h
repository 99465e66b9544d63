// The winmm-like list of sound output devices: the ALSA playback devices the kernel lists.
// The game asks only whether there is one and what the first is called (its latency table).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/midiport/midiport.h"

namespace midiport {

struct WaveOutCaps {
    std::string name;  // UTF-8 product name
};

unsigned waveOutGetNumDevs();
MMRESULT waveOutGetDevCaps(unsigned deviceId, WaveOutCaps& caps);

// The playback device names in a text laid out as /proc/asound/pcm, in order
// ("00-00: ALC892 Analog : ALC892 Analog : playback 1 : capture 1" gives "ALC892 Analog").
std::vector<std::string> playbackDeviceNames(std::string_view procAsoundPcm);

}  // namespace midiport
