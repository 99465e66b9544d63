// Waits, with a limit, for a child process the test started to end. A child still running at
// the limit is ended with SIGKILL, so a failing test leaves nothing behind, and the failure
// says what was waited for.
#pragma once

#include "tests/support/polling/wait_until.h"

#include <signal.h>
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
    if (result) {
        if (status != nullptr) {
            *status = ended;
        }
        return result;
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return ::testing::AssertionFailure() << result.message() << "; ended it with SIGKILL";
}
