/*
 * Tests MIDI device numbering. The built-in synthesizer is listed as an output. Virtual devices
 * created in a test take the lowest numbers while they exist and leave the list when destroyed. A
 * number equal to the device count is refused by both the caps and the open calls.
 */
#include <gtest/gtest.h>

#include "platform/midiport/midiport.h"
#include "platform/midiport/virtual_device.h"

namespace midiport {
namespace {

// Looks up an output's name. A failed lookup fails the test but still returns whatever name the
// caps hold.
std::string outputName(unsigned id)
{
    MidiOutCaps caps;
    EXPECT_EQ(midiOutGetDevCaps(id, caps), MMSYSERR_NOERROR);
    return caps.name;
}

std::string inputName(unsigned id)
{
    MidiInCaps caps;
    EXPECT_EQ(midiInGetDevCaps(id, caps), MMSYSERR_NOERROR);
    return caps.name;
}

TEST(DeviceList, BuiltInSynthesizerIsOutputDeviceZero)
{
    ASSERT_GE(midiOutGetNumDevs(), 1U);
    EXPECT_EQ(outputName(0), "Built-in GS Synthesizer");
}

// The counts are taken first so the test also holds on machines that have real devices.
TEST(DeviceList, ListsVirtualDevicesFirstOnlyWhileTheyLive)
{
    const unsigned inputsBefore = midiInGetNumDevs();
    const unsigned outputsBefore = midiOutGetNumDevs();
    {
        const VirtualInput keyboard("Test Keyboard");
        const VirtualOutput first("Test Output A");
        const VirtualOutput second("Test Output B");
        ASSERT_EQ(midiInGetNumDevs(), inputsBefore + 1);
        ASSERT_EQ(midiOutGetNumDevs(), outputsBefore + 2);
        EXPECT_EQ(inputName(0), "Test Keyboard");
        EXPECT_EQ(outputName(0), "Test Output A");
        EXPECT_EQ(outputName(1), "Test Output B");
        // The two virtual outputs push the built-in synthesizer from number 0 to number 2.
        EXPECT_EQ(outputName(2), "Built-in GS Synthesizer");
    }
    // Leaving the block destroys the virtual devices, so the counts and numbering go back to what
    // they were.
    EXPECT_EQ(midiInGetNumDevs(), inputsBefore);
    EXPECT_EQ(midiOutGetNumDevs(), outputsBefore);
    EXPECT_EQ(outputName(0), "Built-in GS Synthesizer");
}

TEST(DeviceList, RefusesDeviceNumbersPastTheEnd)
{
    MidiInCaps inCaps;
    MidiOutCaps outCaps;
    // A device number equal to the count is one past the last valid number.
    EXPECT_EQ(midiInGetDevCaps(midiInGetNumDevs(), inCaps), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(midiOutGetDevCaps(midiOutGetNumDevs(), outCaps), MMSYSERR_BADDEVICEID);
    HMIDIIN input{};
    HMIDIOUT output{};
    EXPECT_EQ(midiInOpen(input, midiInGetNumDevs(), [](HMIDIIN, unsigned, std::uint32_t, std::uint32_t) {}),
              MMSYSERR_BADDEVICEID);
    EXPECT_EQ(midiOutOpen(output, midiOutGetNumDevs()), MMSYSERR_BADDEVICEID);
}

}  // namespace
}  // namespace midiport
