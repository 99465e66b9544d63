/*
 * Picks the audio latency. audioLatencyMs uses a valid deployment setting when there is one, and
 * otherwise a table keyed by system name, bitness and the first sound device's name. osName
 * returns one fixed string that equals none of the table's Windows names, so the table gives
 * either the no-device value or its final fallback.
 */
#include "music/audio_latency.h"

#include <sys/utsname.h>

#include <charconv>
#include <string_view>

#include "platform/midiport/wave_out.h"
#include "platform/stage/log.h"
#include "shell/deployment_settings.h"

namespace {

constexpr int kNoDeviceLatencyMs = 218;
constexpr int kMaxLatencySettingMs = 2000;

bool contains(const std::string& text, std::string_view part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

int audioLatencyFromTable(const std::string& osName, const std::string& bitness,
                          const std::vector<WaveOutDeviceInfo>& devices)
{
    // With no output device, the table is skipped entirely.
    if (devices.empty()) {
        return kNoDeviceLatencyMs;
    }
    // Only the first device in device order decides the entries below.
    const std::string& device = devices.front().name;
    if (osName == "Microsoft Windows XP") {
        if (bitness != "32 bits") {
            return 150;
        }
        // The order of the checks matters: a name containing both IDT and Realtek gets the IDT
        // value.
        if (contains(device, "IDT")) {
            return 130;
        }
        // find is case-sensitive, so both spellings are listed.
        if (contains(device, "RealTek") || contains(device, "Realtek")) {
            return 144;
        }
        if (contains(device, "SoundMax") || contains(device, "Soundmax")) {
            return 119;
        }
        return 130;
    }
    if (osName == "Microsoft Windows Vista" || osName == "Microsoft Windows 7") {
        return 202;
    }
    if (osName == "Microsoft Windows 8") {
        return 170;
    }
    if (osName == "Microsoft Windows 10") {
        return 218;
    }
    // Any system name not listed, including the one osName returns, ends up here.
    return 150;
}

std::optional<int> audioLatencySetting()
{
    const std::string text =
        DeploymentSettings::installed().value("audioLatencyMs", "KV_AUDIO_LATENCY_MS", "");
    if (text.empty()) {
        return std::nullopt;
    }
    int milliseconds = -1;
    // The whole text must be digits. For example, "120ms" stops at 'm' and fails the end check,
    // while " 120" and "+120" fail parsing.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), milliseconds);
    if (error != std::errc() || end != text.data() + text.size() || milliseconds < 0 ||
        milliseconds > kMaxLatencySettingMs) {
        stage::log("audio latency setting \"%s\" is not a whole number from 0 to %d ms; the table applies",
                   text.c_str(), kMaxLatencySettingMs);
        return std::nullopt;
    }
    return milliseconds;
}

int audioLatencyMs()
{
    if (const auto setting = audioLatencySetting()) {
        return *setting;
    }
    return audioLatencyFromTable(osName(), osBitness(), waveOutDeviceList());
}

std::string osName()
{
    return "未知操作系统";
}

std::string osBitness()
{
    utsname machine{};
    // If uname fails, the answer is 32 bits.
    if (uname(&machine) != 0) {
        return "32 bits";
    }
    const std::string_view architecture(machine.machine);
    return (architecture == "x86_64" || architecture == "ia64") ? "64 bits" : "32 bits";
}

std::vector<WaveOutDeviceInfo> waveOutDeviceList()
{
    std::vector<WaveOutDeviceInfo> devices;
    const unsigned count = midiport::waveOutGetNumDevs();
    for (unsigned id = 0; id < count; ++id) {
        midiport::WaveOutCaps caps;
        if (midiport::waveOutGetDevCaps(id, caps) != midiport::MMSYSERR_NOERROR) {
            break;  // the list changed under us: keep what was read
        }
        // The id is kept as the device index, because devices after a failed read are not listed.
        devices.push_back(WaveOutDeviceInfo{static_cast<int>(id), caps.name});
    }
    return devices;
}
