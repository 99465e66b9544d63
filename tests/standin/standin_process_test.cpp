// The stand-in a test starts ends with the test program, even one killed with SIGKILL, which
// runs no destructor: a server left behind would hold ctest's output open long past the
// test's time limit.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/os/program_path.h"
#include "platform/os/whole_file.h"
#include "tests/support/child_process/tied_child.h"
#include "tests/support/polling/wait_for_exit.h"
#include "tests/support/standin_process/standin_process.h"
#include "tests/support/temp_folder/temp_folder.h"

extern char** environ;

namespace {

constexpr const char* kPidFileVariable = "KV_TEST_STANDIN_PID_FILE";

// Gone, or a zombie that only waits to be reaped by whoever inherited it.
bool hasEnded(pid_t pid)
{
    const std::string stat = os::readWholeFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
    const std::size_t name = stat.rfind(')');
    return name == std::string::npos || stat.size() < name + 3 || stat[name + 2] == 'Z';
}

}  // namespace

TEST(StandinProcess, EndsWithItsTestProgramKilledWithSigkill)
{
    if (const char* pidFile = std::getenv(kPidFileVariable)) {
        // The test program to be killed: starts the stand-in, names it, waits for the end.
        const StandinProcess standin;
        ASSERT_TRUE(os::writeFileAtomically(pidFile, std::to_string(standin.pid())));
        std::this_thread::sleep_for(std::chrono::seconds(60));
        FAIL() << "not killed within 60 s";
    }
    TempFolder folder;
    const std::string pidFile = folder.path() + "standin.pid";
    std::vector<std::string> environment{std::string(kPidFileVariable) + "=" + pidFile};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    const std::string output = folder.path() + "output.txt";
    const pid_t program = startTiedChild(
        os::programPath(), {"--gtest_filter=StandinProcess.EndsWithItsTestProgramKilledWithSigkill"},
        {.standardOutput = output, .standardError = output, .environment = environment});
    ASSERT_TRUE(waitUntil(
        "the test program to start its stand-in", [&] { return !folder.read("standin.pid").empty(); },
        std::chrono::seconds(120)))
        << folder.read("output.txt");
    const pid_t server = std::stoi(folder.read("standin.pid"));

    ::kill(program, SIGKILL);
    ASSERT_TRUE(waitForExit(program, "the test program to end after SIGKILL"));
    const auto ended =
        waitUntil("the stand-in to end with its test program", [&] { return hasEnded(server); });
    if (!ended) {
        ::kill(server, SIGKILL);  // what this test looks for must not outlive it either
    }
    EXPECT_TRUE(ended);
}
