// How far ahead of the picture the game sends its sound: a latency in milliseconds chosen from
// a table of measured Windows sound stacks by system version, bitness and first sound device.
// Here the version is unknown, so the table's fallback applies unless a setting overrides it.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct WaveOutDeviceInfo {
    int id;
    std::string name;  // "ANSI" code page (UTF-8 here)
};

// Milliseconds: the latency setting when it holds a whole number from 0 to 2000, else the
// table for this machine. Called once per song load.
int audioLatencyMs();

// The table, for any system name, bitness and sound device list.
int audioLatencyFromTable(const std::string& osName, const std::string& bitness,
                          const std::vector<WaveOutDeviceInfo>& devices);

// The deployment setting "audioLatencyMs" (environment: KV_AUDIO_LATENCY_MS); empty when
// unset, and logged and empty when invalid.
std::optional<int> audioLatencySetting();

// The Windows version name. The version queries do not exist here, so this is always the
// name for an unknown system, "未知操作系统".
std::string osName();
// "64 bits" on an AMD64 or IA-64 processor, "32 bits" otherwise.
std::string osBitness();
// The sound output devices in device order; empty when there is none.
std::vector<WaveOutDeviceInfo> waveOutDeviceList();
