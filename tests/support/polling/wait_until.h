// Polls a condition that another thread or process makes true, so tests wait on progress
// instead of on the clock: a loaded machine only makes them slower, never red. Every wait has
// a limit and says what it waited for when the limit passes:
//   ASSERT_TRUE(waitUntil("the second request", [&] { return server.requestCount() >= 2; }));
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>
#include <thread>

// A costly predicate takes a longer pause between its looks, so that it leaves the machine to
// what it waits for.
template <typename Predicate>
::testing::AssertionResult waitUntil(std::string_view what, Predicate predicate,
                                     std::chrono::milliseconds limit = std::chrono::seconds(30),
                                     std::chrono::milliseconds pause = std::chrono::milliseconds(5))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end) {
            return ::testing::AssertionFailure() << "waited " << limit.count() << " ms for " << what;
        }
        std::this_thread::sleep_for(pause);
    }
    return ::testing::AssertionSuccess();
}

// The older form, for callers that say what they wait for in the assertion's message.
template <typename Predicate>
::testing::AssertionResult waitUntil(Predicate predicate,
                                     std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    return waitUntil("the condition", predicate, limit);
}
