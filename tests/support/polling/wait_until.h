// Polls a condition that another thread or process makes true, so tests wait on progress
// instead of on the clock: a loaded machine only makes them slower, never red.
#pragma once

#include <chrono>
#include <thread>

template <typename Predicate>
bool waitUntil(Predicate predicate, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
