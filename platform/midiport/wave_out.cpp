#include "platform/midiport/wave_out.h"

#include "platform/os/text_tools.h"
#include "platform/os/whole_file.h"

namespace midiport {

namespace {

std::vector<std::string> currentDevices()
{
    const std::string text = os::readWholeFile("/proc/asound/pcm").value_or(std::string());
    return playbackDeviceNames(text);
}

}  // namespace

std::vector<std::string> playbackDeviceNames(std::string_view procAsoundPcm)
{
    std::vector<std::string> names;
    while (!procAsoundPcm.empty()) {
        const auto end = procAsoundPcm.find('\n');
        const std::string_view line = procAsoundPcm.substr(0, end);
        procAsoundPcm.remove_prefix(end == std::string_view::npos ? procAsoundPcm.size() : end + 1);
        const auto colon = line.find(": ");
        const auto nameEnd = line.find(" : ", colon == std::string_view::npos ? 0 : colon);
        if (colon == std::string_view::npos || nameEnd == std::string_view::npos ||
            line.find(": playback", nameEnd) == std::string_view::npos) {
            continue;
        }
        names.emplace_back(os::trimmed(line.substr(colon + 2, nameEnd - colon - 2)));
    }
    return names;
}

unsigned waveOutGetNumDevs()
{
    return static_cast<unsigned>(currentDevices().size());
}

MMRESULT waveOutGetDevCaps(unsigned deviceId, WaveOutCaps& caps)
{
    const auto devices = currentDevices();
    if (deviceId >= devices.size()) {
        return MMSYSERR_BADDEVICEID;
    }
    caps.name = devices[deviceId];
    return MMSYSERR_NOERROR;
}

}  // namespace midiport
