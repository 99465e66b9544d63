/*
 * Tests MIDI input through a virtual keyboard. Each test opens the keyboard with a callback,
 * injects raw bytes with timestamps and flushes them, closes the port, then checks the recorded
 * callbacks. The recorder stores each call with its thread under a mutex, and calls() returns a
 * copy taken under the same lock. The tests cover how short messages are packed, the open, start,
 * stop, reset and close states, long and malformed input, and a callback that throws. They also
 * cover single ownership of a device, bad handles and callbacks, a failed open, and close waiting
 * for a running callback.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/midiport/midiport.h"
#include "platform/midiport/virtual_device.h"
#include "tests/support/polling/wait_until.h"

namespace midiport {
namespace {

// One callback: the message kind, its two parameters and the thread it ran on.
struct Call {
    unsigned message;
    std::uint32_t param1;
    std::uint32_t param2;
    std::thread::id thread;
};

// Records every callback; each test opens device 0, which is its own virtual keyboard.
class InputPortTest : public testing::Test {
protected:
    // The callback appends under m_mutex because it runs on the driver's thread while the test
    // thread may be reading.
    MidiInProc recorder()
    {
        return [this](HMIDIIN, unsigned message, std::uint32_t param1, std::uint32_t param2) {
            const std::lock_guard lock(m_mutex);
            m_calls.push_back(Call{message, param1, param2, std::this_thread::get_id()});
        };
    }

    std::vector<Call> calls()
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }

    // Filters a snapshot, so calls that arrive during filtering are not seen.
    std::vector<Call> callsOf(unsigned message)
    {
        std::vector<Call> found;
        for (const Call& call : calls()) {
            if (call.message == message) {
                found.push_back(call);
            }
        }
        return found;
    }

    // Opens and starts device 0. It uses EXPECT rather than ASSERT because gtest's ASSERT macros
    // only work in functions that return void.
    HMIDIIN openStarted()
    {
        HMIDIIN handle{};
        EXPECT_EQ(midiInOpen(handle, 0, recorder()), MMSYSERR_NOERROR);
        EXPECT_EQ(midiInStart(handle), MMSYSERR_NOERROR);
        return handle;
    }

    VirtualInput m_keyboard{"Test Keyboard"};

private:
    std::mutex m_mutex;
    std::vector<Call> m_calls;
};

TEST_F(InputPortTest, DeliversShortMessagesInOrderWithTheirTimestampsOnADriverThread)
{
    const HMIDIIN handle = openStarted();
    m_keyboard.inject({0x90, 0x3C, 0x64}, 10);
    m_keyboard.inject({0x80, 0x3C, 0x40}, 250);
    m_keyboard.inject({0xC0, 0x05}, 251);
    m_keyboard.inject({0xFE}, 300);
    m_keyboard.flush();
    EXPECT_EQ(midiInClose(handle), MMSYSERR_NOERROR);

    const auto data = callsOf(MIM_DATA);
    ASSERT_EQ(data.size(), 4U);
    // A short message packs its bytes from low to high: status 0x90, note 0x3C and velocity 0x64
    // give 0x643C90. param2 carries the injected timestamp, here 10.
    EXPECT_EQ(data[0].param1, 0x643C90U);
    EXPECT_EQ(data[0].param2, 10U);
    EXPECT_EQ(data[1].param1, 0x403C80U);
    EXPECT_EQ(data[1].param2, 250U);
    // A two-byte program change packs to 0x05C0 and a one-byte active sense to 0xFE, with no
    // padding bytes.
    EXPECT_EQ(data[2].param1, 0x05C0U);
    EXPECT_EQ(data[3].param1, 0xFEU);
    // The callback ran on a different thread from the test's.
    EXPECT_NE(data[0].thread, std::this_thread::get_id());
    const auto all = calls();
    // MIM_OPEN comes before any data, and MIM_CLOSE comes after all of it.
    EXPECT_EQ(all.front().message, MIM_OPEN);
    EXPECT_EQ(all.back().message, MIM_CLOSE);
}

TEST_F(InputPortTest, DropsMessagesOutsideStartAndStop)
{
    HMIDIIN handle{};
    ASSERT_EQ(midiInOpen(handle, 0, recorder()), MMSYSERR_NOERROR);
    // The messages differ only in their velocity, which the final check reads back from the third
    // byte of param1.
    m_keyboard.inject({0x90, 60, 1}, 0);
    m_keyboard.flush();
    ASSERT_EQ(midiInStart(handle), MMSYSERR_NOERROR);
    m_keyboard.inject({0x90, 60, 2}, 0);
    m_keyboard.flush();
    ASSERT_EQ(midiInStop(handle), MMSYSERR_NOERROR);
    m_keyboard.inject({0x90, 60, 3}, 0);
    m_keyboard.flush();
    ASSERT_EQ(midiInStart(handle), MMSYSERR_NOERROR);
    // A reset after the restart stops input again, so message 4 is dropped as well.
    ASSERT_EQ(midiInReset(handle), MMSYSERR_NOERROR);
    m_keyboard.inject({0x90, 60, 4}, 0);
    m_keyboard.flush();
    ASSERT_EQ(midiInClose(handle), MMSYSERR_NOERROR);
    m_keyboard.inject({0x90, 60, 5}, 0);  // nobody listens: dropped
    m_keyboard.flush();

    const auto data = callsOf(MIM_DATA);
    ASSERT_EQ(data.size(), 1U);
    // Shifting by 16 picks out the velocity byte, so the value 2 shows that only the message sent
    // between start and stop arrived.
    EXPECT_EQ(data[0].param1 >> 16, 2U);
}

TEST_F(InputPortTest, ReportsLongAndMalformedMessagesWithoutDataMessages)
{
    const HMIDIIN handle = openStarted();
    // A complete system-exclusive message goes to MIM_LONGDATA, not MIM_DATA.
    m_keyboard.inject({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, 1);
    m_keyboard.inject({0x3C, 0x64}, 2);  // data bytes without a status
    m_keyboard.inject({0x90, 0x3C}, 3);  // cut short
    m_keyboard.inject({0xFF}, 4);        // system reset is a short message
    m_keyboard.flush();
    midiInClose(handle);

    EXPECT_EQ(callsOf(MIM_LONGDATA).size(), 1U);
    const auto errors = callsOf(MIM_ERROR);
    ASSERT_EQ(errors.size(), 2U);
    // Malformed input is reported through MIM_ERROR, with its bytes packed as for data: 0x3C, 0x64
    // give 0x643C, and the cut-short 0x90, 0x3C gives 0x3C90.
    EXPECT_EQ(errors[0].param1, 0x643CU);
    EXPECT_EQ(errors[1].param1, 0x3C90U);
    const auto data = callsOf(MIM_DATA);
    ASSERT_EQ(data.size(), 1U);
    EXPECT_EQ(data[0].param1, 0xFFU);
}

TEST_F(InputPortTest, KeepsDeliveringAfterTheCallbackThrows)
{
    std::vector<std::uint32_t> received;
    HMIDIIN handle{};
    ASSERT_EQ(midiInOpen(handle, 0,
                         [&received](HMIDIIN, unsigned message, std::uint32_t param1, std::uint32_t) {
                             if (message != MIM_DATA) {
                                 return;
                             }
                             received.push_back(param1);
                             throw std::runtime_error("callback fault");
                         }),
              MMSYSERR_NOERROR);
    midiInStart(handle);
    m_keyboard.inject({0x90, 1, 1}, 0);
    m_keyboard.inject({0x90, 2, 2}, 0);
    m_keyboard.flush();
    midiInClose(handle);
    // Both messages arrive even though the callback throws on each, so an exception does not stop
    // delivery.
    EXPECT_EQ(received.size(), 2U);
}

TEST_F(InputPortTest, OpensADeviceOnceAtATime)
{
    HMIDIIN first{};
    HMIDIIN second{};
    ASSERT_EQ(midiInOpen(first, 0, recorder()), MMSYSERR_NOERROR);
    // A second open of a device that is already open fails. The device opens again only after the
    // first handle is closed, and it gets a new handle value.
    EXPECT_EQ(midiInOpen(second, 0, recorder()), MMSYSERR_ALLOCATED);
    ASSERT_EQ(midiInClose(first), MMSYSERR_NOERROR);
    EXPECT_EQ(midiInOpen(second, 0, recorder()), MMSYSERR_NOERROR);
    EXPECT_NE(second, first);
    EXPECT_EQ(midiInClose(second), MMSYSERR_NOERROR);
}

TEST_F(InputPortTest, RefusesClosedHandlesAndAnEmptyCallback)
{
    HMIDIIN handle{};
    ASSERT_EQ(midiInOpen(handle, 0, recorder()), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInClose(handle), MMSYSERR_NOERROR);
    // A closed handle is refused by start, by stop and by a second close.
    EXPECT_EQ(midiInStart(handle), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiInStop(handle), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiInClose(handle), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiInOpen(handle, 0, MidiInProc{}), MMSYSERR_INVALPARAM);
}

TEST_F(InputPortTest, PassesAnOpenFailureOnAndStaysClosed)
{
    // The virtual keyboard is set to fail its open with MMSYSERR_NOMEM, which midiInOpen must pass
    // back unchanged. The device stays closed, and no callback is made, not even MIM_OPEN.
    m_keyboard.setOpenFailure(MMSYSERR_NOMEM);
    HMIDIIN handle{};
    EXPECT_EQ(midiInOpen(handle, 0, recorder()), MMSYSERR_NOMEM);
    EXPECT_FALSE(m_keyboard.isOpen());
    EXPECT_TRUE(calls().empty());
}

TEST_F(InputPortTest, CloseWaitsForACallbackInProgress)
{
    std::atomic<bool> inside = false;
    std::atomic<bool> finished = false;
    HMIDIIN handle{};
    ASSERT_EQ(midiInOpen(handle, 0,
                         [&](HMIDIIN, unsigned message, std::uint32_t, std::uint32_t) {
                             if (message == MIM_DATA) {
                                 inside = true;
                                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                 finished = true;
                             }
                         }),
              MMSYSERR_NOERROR);
    midiInStart(handle);
    m_keyboard.inject({0x90, 60, 100}, 0);
    // Waits until the callback is inside its 50 ms sleep, so that close starts while the callback
    // is running.
    ASSERT_TRUE(waitUntil("the callback to start", [&] { return inside.load(); }));
    EXPECT_EQ(midiInClose(handle), MMSYSERR_NOERROR);
    // finished is already set when close returns, which shows that close waited for the callback
    // to end.
    EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace midiport
