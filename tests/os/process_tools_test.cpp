#include "platform/os/process_tools.h"

#include "platform/os/process.h"
#include "tests/support/polling/wait_for_exit.h"
#include "tests/support/temp_folder/temp_folder.h"

#include "platform/os/program_path.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

// A copy of sleep(1) under a chosen file name: the process name is the program file's name,
// which may be longer than the 15 characters the kernel keeps as the command name.
std::string sleeperNamed(const TempFolder& folder, const std::string& name)
{
    const std::string path = folder.path() + name;
    std::filesystem::copy_file("/bin/sleep", path);
    return path;
}

}  // namespace

TEST(ProcessTools, FindAndEndEveryProcessOfALongNameWithoutLetterCase)
{
    const TempFolder folder;
    // Unique per run, so that parallel runs never end each other's processes.
    const std::string name = "KV_ProcessToolsLongName" + std::to_string(::getpid()) + ".exe";
    const std::string program = sleeperNamed(folder, name);
    const std::string lookalike = sleeperNamed(folder, "x" + name);
    ASSERT_TRUE(os::startDetached(program, {"30"}, folder.path()));
    ASSERT_TRUE(os::startDetached(program, {"30"}, folder.path()));
    ASSERT_TRUE(os::startDetached(lookalike, {"30"}, folder.path()));

    const std::string lower = "kv_processtoolslongname" + std::to_string(::getpid()) + ".EXE";
    const std::string upper = "KV_PROCESSTOOLSLONGNAME" + std::to_string(::getpid()) + ".EXE";
    ASSERT_TRUE(waitUntil([&] { return isProcessRunning(lower); })) << "the sleeper never showed up";
    EXPECT_TRUE(killProcessByName(upper));
    EXPECT_TRUE(waitUntil([&] { return !isProcessRunning(name); })) << "the sleeper kept running";

    // A name that only contains the wanted one is left alone.
    EXPECT_TRUE(isProcessRunning("x" + name));
    EXPECT_TRUE(killProcessByName("x" + name));
    EXPECT_TRUE(waitUntil([&] { return !isProcessRunning("x" + name); }));
}

TEST(ProcessTools, EndingANameThatDoesNotRunSucceedsAndEndsNothing)
{
    EXPECT_TRUE(killProcessByName("KV_NothingRunsUnderThisName.exe"));
    EXPECT_FALSE(isProcessRunning("KV_NothingRunsUnderThisName.exe"));
}

// Run only as the child of the next test, under a file name no other process has.
TEST(ProcessTools, DISABLED_EndingOwnNameLeavesTheCaller)
{
    const std::string self = std::filesystem::path(os::programPath()).filename().string();
    EXPECT_TRUE(killProcessByName(self));
    EXPECT_TRUE(isProcessRunning(self));
}

TEST(ProcessTools, NeverEndsTheCallingProcess)
{
    const TempFolder folder;
    const std::string copy = folder.path() + "KV_SelfEnd_" + std::to_string(::getpid()) + ".exe";
    std::filesystem::copy_file(os::programPath(), copy);
    std::string filter = "--gtest_filter=ProcessTools.DISABLED_EndingOwnNameLeavesTheCaller";
    std::string alsoDisabled = "--gtest_also_run_disabled_tests";
    std::string program = copy;
    std::vector<char*> argv{program.data(), filter.data(), alsoDisabled.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, copy.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_TRUE(waitForExit(child, "the copy of the test program to end", &status));
    ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ProcessTools, ExeFolderIsTheFolderOfExePath)
{
    const std::string folder = exeFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder + "test_os", exePath());
}
