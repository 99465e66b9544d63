/*
 * Drives the MIDI output calls against device 0 and checks what a VirtualOutput records: each
 * packed short message is split into its bytes, reset and open counts are tallied, and the
 * capture's open state follows open and close. Bad status bytes, closed handles, a second open and
 * an injected open failure return their error codes, and nothing reaches the capture. The last
 * test opens device 0 with no capture present and expects the same calls to succeed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/midiport/midiport.h"
#include "platform/midiport/virtual_device.h"

namespace midiport {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(OutputPort, SendsEachShortMessageWithItsOwnLength)
{
    const VirtualOutput capture("Capture");
    HMIDIOUT handle{};
    ASSERT_EQ(midiOutOpen(handle, 0), MMSYSERR_NOERROR);
    EXPECT_TRUE(capture.isOpen());
    // The status sits in the low byte, so 0x7F3C90 arrives as 0x90, 0x3C, 0x7F.
    EXPECT_EQ(midiOutShortMsg(handle, 0x7F3C90), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(handle, 0x0005C9), MMSYSERR_NOERROR);    // program change: 2 bytes
    EXPECT_EQ(midiOutShortMsg(handle, 0x0000F8), MMSYSERR_NOERROR);    // timing clock: 1 byte
    EXPECT_EQ(midiOutShortMsg(handle, 0x40003CE0), MMSYSERR_NOERROR);  // high byte ignored
    EXPECT_EQ(midiOutReset(handle), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
    EXPECT_FALSE(capture.isOpen());

    // Each status sets the length: three bytes for 0x90 and 0xE0, two for 0xC9 and one for 0xF8.
    const std::vector<Bytes> expected = {{0x90, 0x3C, 0x7F}, {0xC9, 0x05}, {0xF8}, {0xE0, 0x3C, 0x00}};
    EXPECT_EQ(capture.sent(), expected);
    EXPECT_EQ(capture.resetCount(), 1);
    EXPECT_EQ(capture.openCount(), 1);
}

TEST(OutputPort, RefusesDataBytesAndSystemExclusiveAsShortMessages)
{
    const VirtualOutput capture("Capture");
    HMIDIOUT handle{};
    ASSERT_EQ(midiOutOpen(handle, 0), MMSYSERR_NOERROR);
    // The low byte 0x3C is below 0x80, a data byte, so the message has no status.
    EXPECT_EQ(midiOutShortMsg(handle, 0x643C), MMSYSERR_INVALPARAM);
    // 0xF0 and 0xF7 bracket system exclusive, which cannot travel as a short message.
    EXPECT_EQ(midiOutShortMsg(handle, 0xF0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(midiOutShortMsg(handle, 0xF7), MMSYSERR_INVALPARAM);
    midiOutClose(handle);
    EXPECT_TRUE(capture.sent().empty());
}

TEST(OutputPort, RefusesAClosedHandleAndASecondOpen)
{
    const VirtualOutput capture("Capture");
    HMIDIOUT first{};
    HMIDIOUT second{};
    ASSERT_EQ(midiOutOpen(first, 0), MMSYSERR_NOERROR);
    // The first handle is still open, so the device counts as taken.
    EXPECT_EQ(midiOutOpen(second, 0), MMSYSERR_ALLOCATED);
    ASSERT_EQ(midiOutClose(first), MMSYSERR_NOERROR);
    // After close, every call refuses the old handle value, including a second close.
    EXPECT_EQ(midiOutShortMsg(first, 0x7F3C90), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiOutReset(first), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiOutClose(first), MMSYSERR_INVALHANDLE);
    EXPECT_TRUE(capture.sent().empty());
}

TEST(OutputPort, PassesAnOpenFailureOn)
{
    VirtualOutput capture("Capture");
    // The injected error comes back from open unchanged, and the capture never opens.
    capture.setOpenFailure(MMSYSERR_ALLOCATED);
    HMIDIOUT handle{};
    EXPECT_EQ(midiOutOpen(handle, 0), MMSYSERR_ALLOCATED);
    EXPECT_FALSE(capture.isOpen());
}

TEST(OutputPort, BuiltInSynthesizerOpensWithoutSoundHardware)
{
    HMIDIOUT handle{};
    ASSERT_EQ(midiOutOpen(handle, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(handle, 0x7F3C90), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(handle, 0x003C80), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutReset(handle), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
}

}  // namespace
}  // namespace midiport
