/*
 * Starts Xvfb as a child tied to the test, learns the display number it took through a pipe, and
 * points DISPLAY at that number; the destructor ends the server and puts DISPLAY back. On any
 * failure the constructor returns with display_ empty, and both isRunning() and the destructor's
 * restoring of DISPLAY depend on that.
 */
#include "tests/support/private_x_server/private_x_server.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/child_process/tied_child.h"
#include "tests/support/polling/wait_for_exit.h"

PrivateXServer::PrivateXServer(const std::string& screen)
{
    std::string program;
    // Both paths are checked and the later hit overwrites the earlier one, so with both installed
    // /usr/local/bin/Xvfb is used.
    for (const char* candidate : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"}) {
        if (::access(candidate, X_OK) == 0) {
            program = candidate;
        }
    }
    installed_ = !program.empty();
    int fds[2];
    if (!installed_ || ::pipe(fds) != 0) {
        return;
    }
    // The pipe's ends are inherited: Xvfb writes to the one it is told of.
    pid_ = startTiedChild(program,
                          {"-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"},
                          {.standardOutput = "/dev/null", .standardError = "/dev/null"});
    ::close(fds[1]);
    // Xvfb writes the display number it took once it accepts clients.
    std::string number;
    pollfd waiting{fds[0], POLLIN, 0};
    char letter = 0;
    // Reads one byte at a time up to the newline, each read waiting at most 30 s; a time-out, end
    // of file or error stops the loop with whatever digits came, and no digits at all leaves the
    // object not running.
    while (::poll(&waiting, 1, 30000) > 0 && ::read(fds[0], &letter, 1) == 1 && letter != '\n') {
        number += letter;
    }
    ::close(fds[0]);
    if (pid_ < 0 || number.empty()) {
        return;
    }
    display_ = ":" + number;
    if (const char* previous = std::getenv("DISPLAY")) {
        hadDisplay_ = true;
        previousDisplay_ = previous;
    }
    ::setenv("DISPLAY", display_.c_str(), 1);
}

PrivateXServer::~PrivateXServer()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        EXPECT_TRUE(waitForExit(pid_, "Xvfb to end"));
    }
    // DISPLAY was changed only once display_ became non-empty, so it is put back only in that
    // case.
    if (isRunning()) {
        if (hadDisplay_) {
            ::setenv("DISPLAY", previousDisplay_.c_str(), 1);
        } else {
            ::unsetenv("DISPLAY");
        }
    }
}
