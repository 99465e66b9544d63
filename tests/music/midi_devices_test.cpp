/*
 * Tests the MIDI device layer against midiport virtual ports: result codes printed by
 * checkMidiResult, device lists, and opening, reading, writing and closing inputs and outputs.
 * Each test creates the virtual devices it needs and opens them through MidiInput or MidiOutput by
 * list index. Created virtual devices take the first places in their list, and the built-in GS
 * synthesizer follows any virtual output. Injected input messages are checked only after flush, so
 * each queueLength check comes after a flush. Failures from the port layer are seen through
 * captured standard output, where the result's name is printed with no newline.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/midi_error.h"
#include "music/midi_input.h"
#include "music/midi_output.h"
#include "platform/midiport/virtual_device.h"
#include "platform/stage/log.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Result 0 is success and prints nothing. Each failure code prints its own name, and a code
// outside the table, like 1000, prints the same name as 5.
TEST(MidiResult, NamesEachResultAndPrintsNothingForSuccess)
{
    struct Case {
        midiport::MMRESULT result;
        std::string printed;
    };
    const Case cases[] = {
        {0, ""},
        {2, "MidiError_MM_BadDeviceID"},
        {4, "MidiError_MM_AlreadyAlocated"},
        {5, "MidiError_MM_Unknown"},
        {6, "MidiError_MM_NoDriver"},
        {7, "MidiError_MM_NoMemory"},
        {11, "MidiError_MM_InvalidParameter"},
        {68, "MidiError_MM_NoDevice"},
        {1000, "MidiError_MM_Unknown"},
    };
    // Capture is restarted for each entry, so each printout is compared on its own.
    for (const Case& entry : cases) {
        testing::internal::CaptureStdout();
        checkMidiResult(entry.result);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), entry.printed) << entry.result;
    }
}

// The virtual input and the virtual output each take index 0 in their list. The built-in GS
// synthesizer follows the virtual output at index 1. Names come back as wide strings.
TEST(MidiDeviceList, ListsDevicesInOrderWithWideNames)
{
    const midiport::VirtualInput keyboard("Piano Keyboard");
    const midiport::VirtualOutput sound("Sound Module");
    const auto inputs = MidiInput::deviceList();
    ASSERT_FALSE(inputs.empty());
    EXPECT_EQ(inputs[0].id, 0);
    EXPECT_EQ(inputs[0].name, L"Piano Keyboard");
    const auto outputs = MidiOutput::deviceList();
    ASSERT_GE(outputs.size(), 2U);
    EXPECT_EQ(outputs[0].name, L"Sound Module");
    EXPECT_EQ(outputs[1].id, 1);
    EXPECT_EQ(outputs[1].name, L"Built-in GS Synthesizer");
}

// Each test in this fixture gets a fresh virtual keyboard, which is input device 0 while the
// fixture lives.
class MidiInputTest : public testing::Test {
protected:
    midiport::VirtualInput m_keyboard{"Test Keyboard"};
};

TEST_F(MidiInputTest, QueuesKeyboardMessagesInArrivalOrder)
{
    const auto input = MidiInput::open(0);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->name(), L"Test Keyboard");
    // 0x3C and 0x64 are read back below as pitch 60 and velocity 100.
    m_keyboard.inject({0x90, 0x3C, 0x64}, 5);
    m_keyboard.inject({0x90, 0x40, 0x50}, 6);
    m_keyboard.inject({0x80, 0x3C, 0x00}, 7);
    m_keyboard.inject({0xFE}, 8);  // active sensing is queued too
    // Messages are queued in injection order and read only after this flush.
    m_keyboard.flush();

    ASSERT_EQ(input->queueLength(), 4);
    const MidiEvent first = input->popMessage();
    EXPECT_EQ(first.m_status, 0x90);
    EXPECT_EQ(first.m_data1, 60);
    EXPECT_EQ(first.m_data2, 100);
    EXPECT_EQ(input->popMessage().pitch(), 64);
    // A 0x80 status is a note off whatever its velocity byte.
    EXPECT_EQ(input->popMessage().kind(), MidiEventKind::NoteOff);
    EXPECT_EQ(input->popMessage().kind(), MidiEventKind::System);
    EXPECT_EQ(input->queueLength(), 0);
}

// Popping an empty queue throws MidiError with InputQueueEmpty instead of returning an event, and
// the input still queues and pops messages afterwards.
TEST_F(MidiInputTest, TakingFromAnEmptyQueueThrowsAndLeavesItUsable)
{
    const auto input = MidiInput::open(0);
    ASSERT_NE(input, nullptr);
    try {
        input->popMessage();
        FAIL() << "no MidiError";
    } catch (const MidiError& error) {
        EXPECT_EQ(error.code(), MidiErrorCode::InputQueueEmpty);
    }
    m_keyboard.inject({0x90, 0x3C, 0x64}, 0);
    m_keyboard.flush();
    EXPECT_EQ(input->queueLength(), 1);
    EXPECT_EQ(input->popMessage().pitch(), 60);
}

// Each of the three bad messages is dropped with one log line naming its error number, and only
// the valid note reaches the queue. 22 and 23 are InputLongMessage and MetaShortMessage, whose
// numbers the error code test pins.
TEST_F(MidiInputTest, DropsLongMessagesErrorsAndMetaStatusOnTheDriverThread)
{
    const auto input = MidiInput::open(0);
    ASSERT_NE(input, nullptr);
    std::vector<std::string> lines;  // written on the driver thread, under the log's lock
    // The capturing sink is installed before injecting, so every drop line written during flush
    // lands in the vector.
    const auto previous = stage::setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    m_keyboard.inject({0xF0, 0x7E, 0x7F, 0xF7}, 1);  // long message: 22
    m_keyboard.inject({0x3C, 0x64}, 2);              // malformed: 22
    m_keyboard.inject({0xFF}, 3);                    // status 0xFF: 23
    m_keyboard.inject({0x90, 0x3C, 0x64}, 4);
    m_keyboard.flush();
    // The previous sink is restored before any expectation runs.
    stage::setLogSink(previous);

    EXPECT_EQ(input->queueLength(), 1);
    EXPECT_EQ(input->popMessage().pitch(), 60);
    const std::vector<std::string> expected = {"MIDI input dropped a message: MidiError 22",
                                               "MIDI input dropped a message: MidiError 22",
                                               "MIDI input dropped a message: MidiError 23"};
    EXPECT_EQ(lines, expected);
}

// A refused open prints the port's result name and returns null, and the device is not left open.
TEST_F(MidiInputTest, DeviceThatDoesNotOpenIsNoDevice)
{
    m_keyboard.setOpenFailure(midiport::MMSYSERR_ALLOCATED);
    testing::internal::CaptureStdout();
    EXPECT_EQ(MidiInput::open(0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "MidiError_MM_AlreadyAlocated");
    EXPECT_FALSE(m_keyboard.isOpen());
}

// Resetting the pointer closes the device. The message queued before closing does not carry over
// into a new open of the same device.
TEST_F(MidiInputTest, ClosingStopsTheDeviceAndFreesIt)
{
    auto input = MidiInput::open(0);
    ASSERT_NE(input, nullptr);
    m_keyboard.inject({0x90, 0x3C, 0x64}, 0);
    m_keyboard.flush();
    input.reset();
    EXPECT_FALSE(m_keyboard.isOpen());
    const auto again = MidiInput::open(0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->queueLength(), 0);
}

// An index equal to the list size and a negative index each print BadDeviceID once, so the two
// names appear back to back.
TEST(MidiInput, NumberPastTheListIsNoDevice)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(MidiInput::open(static_cast<int>(MidiInput::deviceList().size())), nullptr);
    EXPECT_EQ(MidiInput::open(-1), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "MidiError_MM_BadDeviceIDMidiError_MM_BadDeviceID");
}

// Channel messages are sent and return true. A program change goes out as two bytes because it has
// one data byte. The 0xF8 system status, the 0x3C data byte used as a status, and a tempo meta
// event all return false and send nothing.
TEST(MidiOutput, WritesChannelMessagesOnly)
{
    const midiport::VirtualOutput capture("Capture GS");
    const auto output = MidiOutput::open(0);
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(output->send(MidiEvent::fromShortMessage(0x99, 37, 127)));
    EXPECT_TRUE(output->send(MidiEvent::fromShortMessage(0xC0, 5, 0)));
    EXPECT_TRUE(output->send(MidiEvent::fromShortMessage(0xE1, 0, 64)));
    EXPECT_FALSE(output->send(MidiEvent::fromShortMessage(0xF8, 0, 0)));
    EXPECT_FALSE(output->send(MidiEvent::fromShortMessage(0x3C, 0, 0)));
    EXPECT_FALSE(output->send(MidiEvent::tempo(0, 500000)));
    const std::vector<Bytes> expected = {{0x99, 37, 127}, {0xC0, 5}, {0xE1, 0, 64}};
    EXPECT_EQ(capture.sent(), expected);
}

// Both outputs close at the end of the inner block, and capture starts inside it so any printing
// while closing is caught. The device named Wavetable GS gets one reset and is opened once. The
// other device gets no reset but a second open. Both end closed.
TEST(MidiOutput, ClosingResetsAGsDeviceAndReopensAnyOther)
{
    const midiport::VirtualOutput gs("Wavetable GS");
    const midiport::VirtualOutput plain("Plain Module");
    {
        const auto first = MidiOutput::open(0);
        const auto second = MidiOutput::open(1);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        testing::internal::CaptureStdout();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(gs.resetCount(), 1);
    EXPECT_EQ(plain.resetCount(), 0);
    EXPECT_EQ(gs.openCount(), 1);
    EXPECT_EQ(plain.openCount(), 2);
    EXPECT_FALSE(gs.isOpen());
    EXPECT_FALSE(plain.isOpen());
}

TEST(MidiOutput, DeviceThatDoesNotOpenIsNoDevice)
{
    midiport::VirtualOutput held("Held Elsewhere");
    held.setOpenFailure(midiport::MMSYSERR_ALLOCATED);
    testing::internal::CaptureStdout();
    EXPECT_EQ(MidiOutput::open(0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "MidiError_MM_AlreadyAlocated");
}

// With no virtual output, device 0 is the built-in synthesizer, and note messages sent to it
// succeed.
TEST(MidiOutput, BuiltInSynthesizerOpensAsDeviceZeroWithoutSoundHardware)
{
    const auto output = MidiOutput::open(0);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->name(), L"Built-in GS Synthesizer");
    EXPECT_TRUE(output->send(MidiEvent::fromShortMessage(0x90, 60, 100)));
    EXPECT_TRUE(output->send(MidiEvent::fromShortMessage(0x80, 60, 0)));
}

}  // namespace
