/*
 * Starts a child with fork and execve so that the kernel sends it SIGKILL when the thread that
 * started it ends. Everything the child uses (the resolved file, argv, the environment pointers,
 * the shared-output choice) is built before fork, so that between fork and exec the child makes
 * only async-signal-safe calls. A close-on-exec pipe carries the child's errno back to the parent:
 * end-of-file means execve succeeded, while an int read from it means a step failed, and the
 * parent then reaps the child and throws.
 */
#include "tests/support/child_process/tied_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/os/process.h"

extern char** environ;

namespace {

// The pointers refer into texts, so texts must outlive the result and must not grow. The trailing
// null ends the array, as execve requires.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

// In the child, after fork: only async-signal-safe calls until exec.
[[noreturn]] void failInChild(int reportTo)
{
    // errno is saved before write can change it. The parent turns these bytes into the reason in
    // its exception.
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(reportTo, &error, sizeof error);
    ::_exit(127);
}

// An empty path keeps the inherited descriptor. Otherwise the file is opened, dup2 makes it the
// given descriptor, and its own descriptor is closed; any failing step returns false.
bool redirect(const std::string& path, int descriptor)
{
    if (path.empty()) {
        return true;
    }
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    return file >= 0 && ::dup2(file, descriptor) >= 0 && ::close(file) == 0;
}

}  // namespace

pid_t startTiedChild(const std::string& program, const std::vector<std::string>& arguments,
                     const ChildSetup& setup)
{
    // Everything the child needs is made before fork.
    const std::string file =
        program.find('/') == std::string::npos ? os::findInPath(program).value_or(program) : program;
    std::vector<std::string> argumentTexts{program};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    const std::vector<char*> argv = pointers(argumentTexts);
    std::vector<std::string> environmentTexts = setup.environment.value_or(std::vector<std::string>{});
    const std::vector<char*> ownEnvironment = pointers(environmentTexts);
    char* const* const envp = setup.environment ? ownEnvironment.data() : environ;
    // With one path for both, stderr becomes a dup of stdout and shares its file offset. Opening
    // the file twice would let each stream overwrite the other.
    const bool sharedOutput = !setup.standardOutput.empty() && setup.standardOutput == setup.standardError;

    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(errno));
    }
    // Taken before fork so that the child can compare it with getppid.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(errorPipe[0]);
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
            failInChild(errorPipe[1]);
        }
        // A test gone before the signal was asked for would never send it.
        if (::getppid() != parent) {
            ::_exit(127);
        }
        if (!setup.workingFolder.empty() && ::chdir(setup.workingFolder.c_str()) != 0) {
            failInChild(errorPipe[1]);
        }
        if (!redirect(setup.standardOutput, STDOUT_FILENO) ||
            !(sharedOutput ? ::dup2(STDOUT_FILENO, STDERR_FILENO) >= 0
                           : redirect(setup.standardError, STDERR_FILENO))) {
            failInChild(errorPipe[1]);
        }
        ::execve(file.c_str(), argv.data(), envp);
        failInChild(errorPipe[1]);
    }
    // Kept before close can change errno.
    const int forkError = errno;
    ::close(errorPipe[1]);
    if (child < 0) {
        ::close(errorPipe[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(forkError));
    }
    // The pipe closes at exec; before that the child writes why it failed.
    int childError = 0;
    ssize_t got = 0;
    while ((got = ::read(errorPipe[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
    }
    ::close(errorPipe[0]);
    // The child failed at or before execve, so it is reaped here and leaves no zombie behind.
    if (got > 0) {
        ::waitpid(child, nullptr, 0);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(childError));
    }
    return child;
}
