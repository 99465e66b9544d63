// Starts the programs a test runs beside it (servers, fakes, the programs under test) tied to
// the test: the kernel sends each one SIGKILL when the test process ends, however it ends (a
// crash, an abort, SIGKILL, ctest's time limit), so no server outlives its test and holds
// ctest's output open. Strictly, the signal follows the thread that started the child: one
// started from a worker thread ends when that thread does.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

struct ChildSetup {
    std::string workingFolder = {};  // empty: the test's
    // Files for standard output and standard error, made or emptied; empty: the test's own.
    // One path for both writes both into one file.
    std::string standardOutput = {};
    std::string standardError = {};
    // "NAME=value" entries in place of the test's environment.
    std::optional<std::vector<std::string>> environment = {};
};

// Starts the program (a name without "/" is looked up in PATH) with the arguments after
// argv[0], which is the program as given. Throws std::runtime_error, with the reason, when it
// cannot be started. The caller waits for the child (waitpid) once it has ended.
pid_t startTiedChild(const std::string& program, const std::vector<std::string>& arguments,
                     const ChildSetup& setup = {});
