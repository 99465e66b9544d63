/*
 * Lists sound output devices by reading the kernel's /proc/asound/pcm text and keeping the lines
 * that offer playback. Each query reads the file anew, so the count and a name come from separate
 * reads. A file that cannot be opened reads as empty text and gives no devices.
 */
#include "platform/midiport/wave_out.h"

#include <fstream>
#include <iterator>

namespace midiport {

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    // Cuts spaces at both ends only; a text of spaces alone gives an empty view.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> currentDevices()
{
    std::ifstream file("/proc/asound/pcm");
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    return playbackDeviceNames(text);
}

}  // namespace

std::vector<std::string> playbackDeviceNames(std::string_view procAsoundPcm)
{
    std::vector<std::string> names;
    while (!procAsoundPcm.empty()) {
        const auto end = procAsoundPcm.find('\n');
        const std::string_view line = procAsoundPcm.substr(0, end);
        // A last line without '\n' is taken whole and ends the loop.
        procAsoundPcm.remove_prefix(end == std::string_view::npos ? procAsoundPcm.size() : end + 1);
        const auto colon = line.find(": ");
        const auto nameEnd = line.find(" : ", colon == std::string_view::npos ? 0 : colon);
        // Lines without the "id: name : " shape or without ": playback" after the name are
        // skipped, as capture-only devices are.
        if (colon == std::string_view::npos || nameEnd == std::string_view::npos ||
            line.find(": playback", nameEnd) == std::string_view::npos) {
            continue;
        }
        names.emplace_back(trimmed(line.substr(colon + 2, nameEnd - colon - 2)));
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
