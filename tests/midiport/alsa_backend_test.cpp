/*
 * Tests the ALSA backend: which port names are hidden from the device list, and what the list
 * holds on a machine without an ALSA sequencer device.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/midiport/internal/alsa_backend.h"
#include "platform/midiport/midiport.h"

namespace midiport {
namespace {

TEST(AlsaBackend, HidesOnlyTheMidiThroughPorts)
{
    struct Case {
        const char* name;
        bool hidden;
    };
    const Case cases[] = {
        {"Midi Through:Midi Through Port-0 14:0", true},
        {"Midi Through:Midi Through Port-3 14:3", true},
        {"Digital Piano:Digital Piano MIDI 1 20:0", false},
        {"USB Keyboard:USB Keyboard Port 1 24:0", false},
        {"midi through lookalike 30:0", false},
    };
    // Only the names that begin with "Midi Through:" are hidden; a lowercase name that mentions
    // midi through stays visible.
    for (const Case& entry : cases) {
        EXPECT_EQ(isHiddenAlsaPort(entry.name), entry.hidden) << entry.name;
    }
}

TEST(AlsaBackend, MachineWithoutSequencerHasNoInputDevices)
{
    // The check needs a machine without /dev/snd/seq, so it is skipped where the sequencer exists.
    if (std::filesystem::exists("/dev/snd/seq")) {
        GTEST_SKIP() << "this machine has an ALSA sequencer";
    }
    EXPECT_EQ(midiInGetNumDevs(), 0U);
    EXPECT_EQ(midiOutGetNumDevs(), 1U);  // the built-in synthesizer alone
}

}  // namespace
}  // namespace midiport
