#include "tests/support/pid_namespace/own_pid_namespace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/os/process.h"
#include "platform/os/program_path.h"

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
    ::setenv(kInsideVariable, "1", 1);
    const auto run =
        os::runAndRead("unshare",
                       {"--pid", "--fork", "--mount-proc", "--kill-child", os::programPath(),
                        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()});
    ::unsetenv(kInsideVariable);
    EXPECT_TRUE(run && run->exitCode == 0 && run->output.find("[  PASSED  ] 1 test") != std::string::npos)
        << (run ? run->output : "unshare did not start");
    return false;
}
