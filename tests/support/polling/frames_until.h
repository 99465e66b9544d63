// Runs frames on the manual clock until a condition that another thread or process makes true
// holds: a server's answer, a download, a connection thread's message. The manual clock never
// runs ahead of the wall clock here, so a time-out of the product (the loading layer's 100 s
// give-up, a status conversation's pause) cannot fire before that much real time has passed,
// however slowly the other side answers on a busy machine:
//   ASSERT_TRUE(framesUntil("the login answer", [&] { return answered; },
//                           [&] { driver.advanceFrames(1); }));
// Conditions that only the frames make true (an animation, a song's clock) need no wall time:
// run them with a count of frames instead.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <thread>

// The length of the frame that runFrame() runs: 1/60 s, the game's frame.
inline constexpr std::chrono::microseconds kFrameLength{16'667};

template <typename Condition, typename RunFrame>
::testing::AssertionResult framesUntil(std::string_view what, Condition done, RunFrame runFrame,
                                       std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::duration played{0};  // manual-clock time the frames have run so far
    while (!done()) {
        const Clock::duration elapsed = Clock::now() - start;
        if (elapsed > limit) {
            return ::testing::AssertionFailure() << "waited " << limit.count() << " ms for " << what;
        }
        if (played + kFrameLength <= elapsed) {
            runFrame();
            played += kFrameLength;
        } else {
            std::this_thread::sleep_for(
                std::min<Clock::duration>(played + kFrameLength - elapsed, std::chrono::milliseconds(2)));
        }
    }
    return ::testing::AssertionSuccess();
}
