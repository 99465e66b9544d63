// Waits, with a limit, for a child process the test started to end. A child still running at
// the limit is left as it is: the test fails saying what it waited for, and the child, started
// tied to the test (tests/support/child_process), ends with the test process.
#pragma once

#include "tests/support/polling/wait_until.h"

#include <sys/types.h>
#include <sys/wait.h>

#include <string>

// `status` receives the wait status (WIFEXITED ...) when the child ended by itself.
inline ::testing::AssertionResult waitForExit(pid_t child, std::string_view what, int* status = nullptr,
                                              std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    int ended = 0;
    const auto result = waitUntil(
        what, [&] { return ::waitpid(child, &ended, WNOHANG) == child; }, limit);
    if (result && status != nullptr) {
        *status = ended;
    }
    return result;
}
