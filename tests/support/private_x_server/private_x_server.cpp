#include "tests/support/private_x_server/private_x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/polling/wait_for_exit.h"

PrivateXServer::PrivateXServer(const std::string& screen)
{
    std::string program;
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
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(fds[0]);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDERR_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        const std::string fd = std::to_string(fds[1]);
        ::execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                "-nolisten", "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // Xvfb writes the display number it took once it accepts clients.
    std::string number;
    pollfd waiting{fds[0], POLLIN, 0};
    char letter = 0;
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
    if (isRunning()) {
        if (hadDisplay_) {
            ::setenv("DISPLAY", previousDisplay_.c_str(), 1);
        } else {
            ::unsetenv("DISPLAY");
        }
    }
}
