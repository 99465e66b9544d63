#include "tests/support/pid_namespace/own_pid_namespace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/os/process.h"
#include "platform/os/program_path.h"
#include "tests/support/child_process/tied_child.h"
#include "tests/support/polling/wait_for_exit.h"
#include "tests/support/temp_folder/temp_folder.h"

namespace {

constexpr const char* kInsideVariable = "KV_TEST_IN_OWN_PID_NAMESPACE";

}  // namespace

bool isInOwnPidNamespace()
{
    if (std::getenv(kInsideVariable) != nullptr) {
        return true;
    }
    const auto probe = os::runAndRead("unshare", {"--pid", "--fork", "--mount-proc", "true"});
    if (!probe || probe->exitCode != 0) {
        [] {
            GTEST_SKIP() << "no PID namespaces here: ending programs by name would reach other programs";
        }();
        return false;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const TempFolder folder;
    ::setenv(kInsideVariable, "1", 1);
    // --kill-child: unshare, tied to this test, takes the namespace and all in it along when it ends.
    const pid_t run =
        startTiedChild("unshare",
                       {"--pid", "--fork", "--mount-proc", "--kill-child", os::programPath(),
                        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
                       {.standardOutput = folder.path() + "output.txt"});
    ::unsetenv(kInsideVariable);
    int status = 0;
    // Longer than any test's time limit: ctest ends a test that runs too long, and the run with it.
    const auto ended =
        waitForExit(run, "the test in a PID namespace of its own", &status, std::chrono::minutes(10));
    const std::string output = folder.read("output.txt");
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                output.find("[  PASSED  ] 1 test") != std::string::npos)
        << output;
    return false;
}
