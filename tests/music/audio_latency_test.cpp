/*
 * Checks how the audio latency in milliseconds is chosen. audioLatencyFromTable maps the system
 * name and bitness to a measured value, and for 32-bit Windows XP the first sound device's name
 * picks among several values. An unknown system gets 150 with a device and 218 with none.
 * audioLatencyMs takes KV_AUDIO_LATENCY_MS instead when audioLatencySetting accepts it, as a whole
 * number from 0 to 2000, and takes the table value otherwise.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "music/audio_latency.h"

namespace {

TEST(AudioLatency, ChoosesTheMeasuredValueBySystemBitnessAndFirstDevice)
{
    struct Case {
        const char* os;
        const char* bitness;
        std::optional<std::string> device;
        int expected;
    };
    // On 32-bit XP an unrecognised name such as Generic gets 130, and 64-bit XP with Realtek gets
    // 150; with no device listed, even 32-bit XP gets 218.
    const Case cases[] = {
        {"Microsoft Windows 10", "64 bits", "Speakers", 218},
        {"Microsoft Windows 7", "32 bits", "Speakers", 202},
        {"Microsoft Windows Vista", "64 bits", "Speakers", 202},
        {"Microsoft Windows 8", "64 bits", "Speakers", 170},
        {"Microsoft Windows 8.1", "64 bits", "Speakers", 150},
        {"Microsoft Windows XP", "32 bits", "Realtek HD Audio", 144},
        {"Microsoft Windows XP", "32 bits", "RealTek AC97", 144},
        {"Microsoft Windows XP", "32 bits", "IDT High Definition", 130},
        {"Microsoft Windows XP", "32 bits", "SoundMax Digital", 119},
        {"Microsoft Windows XP", "32 bits", "SoundMAX Digital", 130},  // the case must match
        {"Microsoft Windows XP", "32 bits", "Generic", 130},
        {"Microsoft Windows XP", "64 bits", "Realtek HD Audio", 150},
        {"未知操作系统", "64 bits", "HDA Intel PCH", 150},
        {"", "32 bits", "HDA Intel PCH", 150},
        {"Microsoft Windows 10", "64 bits", std::nullopt, 218},
        {"Microsoft Windows XP", "32 bits", std::nullopt, 218},
    };
    for (const Case& entry : cases) {
        std::vector<WaveOutDeviceInfo> devices;
        if (entry.device) {
            devices.push_back({0, *entry.device});
            devices.push_back({1, "IDT second device"});  // only the first device counts
        }
        EXPECT_EQ(audioLatencyFromTable(entry.os, entry.bitness, devices), entry.expected)
            << entry.os << " / " << entry.bitness << " / " << entry.device.value_or("no device");
    }
}

TEST(AudioLatency, ThisSystemIsUnknownAndFallsBackByItsSoundDevices)
{
    // On this platform the system name is the unknown-system string, so the table's fallback rule
    // applies.
    EXPECT_EQ(osName(), "未知操作系统");
    EXPECT_EQ(osBitness(), sizeof(void*) == 8 ? "64 bits" : "32 bits");
    // Without the setting the value comes from the table: 218 with no playback device, 150 with
    // one.
    unsetenv("KV_AUDIO_LATENCY_MS");
    EXPECT_EQ(audioLatencyMs(), waveOutDeviceList().empty() ? 218 : 150);
}

TEST(AudioLatency, SettingOverridesTheTableOnlyWithAValidValue)
{
    struct Case {
        const char* value;
        std::optional<int> expected;
    };
    // Only plain digits from 0 to 2000 count; a sign, a unit suffix, a word or an empty value
    // gives no setting.
    const Case cases[] = {
        {"80", 80},
        {"0", 0},
        {"2000", 2000},
        {"2001", std::nullopt},
        {"-5", std::nullopt},
        {"fast", std::nullopt},
        {"80ms", std::nullopt},
        {"", std::nullopt},
    };
    // Computed once, as the value that every rejected case must fall back to.
    const int fromTable = audioLatencyFromTable(osName(), osBitness(), waveOutDeviceList());
    for (const Case& entry : cases) {
        setenv("KV_AUDIO_LATENCY_MS", entry.value, 1);
        EXPECT_EQ(audioLatencySetting(), entry.expected) << entry.value;
        EXPECT_EQ(audioLatencyMs(), entry.expected.value_or(fromTable)) << entry.value;
    }
    // Cleared so that later tests see the table value.
    unsetenv("KV_AUDIO_LATENCY_MS");
}

}  // namespace
