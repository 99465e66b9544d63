/*
 * Checks the os process helpers: starting a program detached with exact arguments and a working
 * folder, refusing programs or folders that cannot be started, comparing program names, listing
 * processes and opening a URL. The detached child is observed only through the files it writes,
 * which are polled with waitUntil. Failures are checked through the lines that a LogCapture
 * collects.
 */
#include "platform/os/log.h"
#include "platform/os/process.h"
#include "tests/support/polling/wait_until.h"
#include "tests/support/temp_folder/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(StartDetached, PassesEachArgumentWholeAndSetsTheWorkingFolder)
{
    const TempFolder folder;
    // The child is a shell only so that it can report what it got; startDetached itself
    // never runs one, so quotes, spaces and $ reach the program untouched.
    const std::string report =
        "pwd > args; for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> args; done; touch args.done";
    // After "-c" and the script, "sh" becomes $0 and the rest become "$@" for the loop, so the
    // empty last argument must still arrive and print as [].
    ASSERT_TRUE(os::startDetached("sh", {"-c", report, "sh", "a b", "\"quoted\" $HOME;", ""}, folder.path()));
    std::string expectedFolder = folder.path();
    // folder.path() ends in a slash, which pwd does not print.
    expectedFolder.pop_back();
    ASSERT_TRUE(waitUntil("the started shell to write args.done",
                          [&] { return std::filesystem::exists(folder.path() + "args.done"); }));
    EXPECT_EQ(folder.read("args"), expectedFolder + "\n[a b]\n[\"quoted\" $HOME;]\n[]\n");
}

TEST(StartDetached, FailsForAMissingProgramOrFolder)
{
    const TempFolder folder;
    const os::LogCapture log;
    // Each of the four calls fails for a different reason: a missing absolute path, a name not on
    // PATH, a missing working folder, and a file that cannot be executed.
    EXPECT_FALSE(os::startDetached(folder.path() + "no-such-program", {}, ""));
    EXPECT_FALSE(os::startDetached("no-such-program-in-path", {}, ""));
    EXPECT_FALSE(os::startDetached("/bin/true", {}, folder.path() + "no-such-folder"));
    EXPECT_FALSE(os::startDetached(folder.write("plain.txt", "not executable"), {}, ""));
    // Each failure logs exactly one line.
    EXPECT_EQ(log.lines().size(), 4U);
}

TEST(ProgramNames, CompareAsciiLettersWithoutCase)
{
    EXPECT_TRUE(os::isSameProgramName("KV_Browser.exe", "kv_browser.EXE"));
    EXPECT_FALSE(os::isSameProgramName("KV_Browser.exe", "KV_Browser.ex"));
    EXPECT_FALSE(os::isSameProgramName("\xc3\x84.exe", "\xc3\xa4.exe"));  // only ASCII letters fold
}

TEST(ListProcesses, ShowsTheCallerUnderItsProgramName)
{
    const auto processes = os::listProcesses();
    ASSERT_TRUE(processes);
    const pid_t self = ::getpid();
    const auto found = std::find_if(processes->begin(), processes->end(),
                                    [&](const os::ProcessInfo& process) { return process.pid == self; });
    ASSERT_NE(found, processes->end());
    EXPECT_EQ(found->name, "test_os");
}

TEST(OpenUrl, WithoutADesktopOpenerIsLoggedWithoutItsQueryAndFails)
{
    const TempFolder emptyPath;
    // PATH is pointed at an empty folder so that no opener can be found; the saved value is put
    // back before the log lines are compared.
    const std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", emptyPath.path().c_str(), 1);
    const os::LogCapture log;
    EXPECT_FALSE(os::openUrl("http://127.0.0.1:8124/video?a=1&tokenId=secret"));
    const std::vector<std::string> lines = log.lines();
    ::setenv("PATH", savedPath.c_str(), 1);
    // Queries carry tokens: the trace names the page only.
    EXPECT_EQ(
        lines,
        std::vector<std::string>{"openUrl: no desktop opener (xdg-open) for http://127.0.0.1:8124/video"});
}
