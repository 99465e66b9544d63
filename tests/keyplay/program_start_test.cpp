/*
 * Checks how startKeyplay chooses between running the game and starting the launcher, using
 * throwaway folders that hold a shell-script launcher which records how it was called. The start
 * helper passes a callback that marks the game as run and returns 7, so the exit code shows which
 * road was taken: 7 for the game, 0 after starting the launcher, 1 when another copy of the game
 * is found. Tests that count running game processes do nothing outside their own PID namespace,
 * and the last test also needs root.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "keyplay/program_start.h"
#include "platform/os/process.h"
#include "platform/os/program_path.h"
#include "tests/support/pid_namespace/own_pid_namespace.h"
#include "tests/support/polling/wait_until.h"
#include "tests/support/temp_folder/temp_folder.h"

namespace {

// A stand-in launcher that writes its arguments and working folder beside itself.
std::string writeFakeLauncher(const TempFolder& folder, const std::string& name = "KV_Launcher.exe")
{
    // The script writes a temporary file and then renames it, so a poller sees the .ran file only
    // once it holds the whole line: the arguments joined by spaces, a bar, then the working folder
    // with a trailing slash.
    const std::string path = folder.write(name,
                                          "#!/bin/sh\nprintf '%s|%s' \"$*\" \"$(pwd)/\" > \"$0.ran.tmp\"\n"
                                          "mv \"$0.ran.tmp\" \"$0.ran\"\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

// What startKeyplay did: whether the game ran, and what the launcher was started with.
struct Road {
    bool gameRan = false;
    int exitCode = -1;
};

Road start(const std::string& argument, const TempFolder& folder)
{
    Road road;
    // The callback stands in for the game, and 7 differs from both 0 and 1, so a matching exit
    // code proves that the callback's result is returned unchanged.
    road.exitCode = startKeyplay(argument, folder.path(), [&road] {
        road.gameRan = true;
        return 7;
    });
    return road;
}

}  // namespace

TEST(ProgramStart, OnlyTheExactWordRunsTheGameEveryOtherArgumentStartsTheLauncher)
{
    if (!isInOwnPidNamespace()) {
        return;  // a game copy of another test or another run would count as running
    }
    struct Case {
        std::string argument;
        bool runsGame;
    };
    // Only an exact, case-sensitive match counts: lower case, a trailing space, an extra letter
    // and the empty string all take the launcher road.
    for (const Case& c : {Case{"UpdateSuccess", true}, Case{"updatesuccess", false},
                          Case{"UpdateSuccess ", false}, Case{"UpdateSuccessX", false}, Case{"", false}}) {
        SCOPED_TRACE("argument '" + c.argument + "'");
        TempFolder folder;
        writeFakeLauncher(folder);
        const Road road = start(c.argument, folder);
        EXPECT_EQ(road.gameRan, c.runsGame);
        if (c.runsGame) {
            EXPECT_EQ(road.exitCode, 7);
            continue;
        }
        EXPECT_EQ(road.exitCode, 0);
        // The launcher may not have run yet when startKeyplay returns, so its record is polled for
        // rather than read at once.
        ASSERT_TRUE(waitUntil([&] { return !folder.read("KV_Launcher.exe.ran").empty(); }))
            << "the launcher was not started";
        EXPECT_EQ(folder.read("KV_Launcher.exe.ran"), "KV_Keyplay*" + folder.path() + "|" + folder.path());
    }
}

TEST(ProgramStart, TheFirstArgumentLosesOneQuoteAtEachEnd)
{
    struct Case {
        const char* given;
        const char* argument;
    };
    // Only one quote comes off each end: a lone quote becomes empty, doubled quotes keep one
    // layer, and a quote inside the text stays.
    for (const Case& c :
         {Case{"\"UpdateSuccess\"", "UpdateSuccess"}, Case{"\"", ""},
          Case{"\"\"UpdateSuccess\"\"", "\"UpdateSuccess\""}, Case{"Update\"Success", "Update\"Success"}}) {
        const char* argv[] = {"KV_Keyplay.exe", c.given};
        EXPECT_EQ(os::firstArgument(2, argv), c.argument) << c.given;
    }
    const char* alone[] = {"KV_Keyplay.exe"};
    EXPECT_EQ(os::firstArgument(1, alone), "");
}

TEST(ProgramStart, ANewLauncherReplacesTheOldOnBothRoads)
{
    if (!isInOwnPidNamespace()) {
        return;  // a game copy of another test or another run would count as running
    }
    for (const char* argument : {"UpdateSuccess", "other"}) {
        SCOPED_TRACE(argument);
        TempFolder folder;
        // The old launcher holds plain text, so a different content afterwards shows that the N
        // file was moved over it rather than both being kept.
        folder.write("KV_Launcher.exe", "old");
        writeFakeLauncher(folder, "KV_LauncherN.exe");
        const Road road = start(argument, folder);
        EXPECT_FALSE(std::filesystem::exists(folder.path() + "KV_LauncherN.exe"));
        EXPECT_NE(folder.read("KV_Launcher.exe"), "old");
        // On the game road nothing starts the launcher, so only the other road waits for its
        // record.
        if (!road.gameRan) {
            EXPECT_TRUE(waitUntil([&] { return !folder.read("KV_Launcher.exe.ran").empty(); }))
                << "the new launcher was not started";
        }
    }
}

TEST(ProgramStart, AFailedSwapKeepsTheOldLauncher)
{
    if (!isInOwnPidNamespace()) {
        return;  // a game copy of another test or another run would count as running
    }
    TempFolder folder;
    // A folder with something in it cannot be replaced by a file.
    folder.write("KV_Launcher.exe/keep", "old");
    folder.write("KV_LauncherN.exe", "new");
    // The result is ignored, because only the files are checked: both must be left exactly as they
    // were when the swap cannot happen.
    start("UpdateSuccess", folder);
    EXPECT_EQ(folder.read("KV_Launcher.exe/keep"), "old");
    EXPECT_EQ(folder.read("KV_LauncherN.exe"), "new");
}

TEST(ProgramStart, ASecondCopyOfTheGameDoesNotStart)
{
    if (!isInOwnPidNamespace()) {
        return;  // a game copy of another test or another run would count as running
    }
    TempFolder folder;
    const std::string game = folder.path() + "KV_Keyplay.exe";
    // A copy of sleep under the game's file name shows in the process list as a running game for
    // 60 seconds.
    std::filesystem::copy_file("/bin/sleep", game);
    const std::optional<pid_t> running = os::startDetached(game, {"60"}, folder.path());
    ASSERT_TRUE(running.has_value());
    ASSERT_TRUE(waitUntil([] { return isAnotherGameRunning(); })) << "the first copy never showed";
    const Road road = start("UpdateSuccess", folder);
    ::kill(*running, SIGKILL);
    EXPECT_FALSE(road.gameRan);
    EXPECT_EQ(road.exitCode, 1);
}

TEST(ProgramStart, AnotherUsersGameOnTheSameMachineDoesNotStopOurs)
{
    if (::getuid() != 0) {
        GTEST_SKIP() << "starting a program as another user needs root";
    }
    if (!isInOwnPidNamespace()) {
        return;  // a game copy of another test or another run would count as running
    }
    TempFolder folder;
    ::chmod(folder.path().c_str(), 0755);
    const std::string game = folder.path() + "KV_Keyplay.exe";
    std::filesystem::copy_file("/bin/sleep", game);
    constexpr uid_t kNobody = 65534;
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // The group is set first, because once setuid drops root the process could no longer
        // change it; 127 marks a failed drop or exec.
        if (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
            ::execl(game.c_str(), game.c_str(), "60", nullptr);
        }
        ::_exit(127);
    }
    // Polls until the process list shows the child under its pid, the game's name and the other
    // user, so the count below is never taken before the copy exists.
    const bool seen = waitUntil([&] {
        const auto processes = os::listProcesses();
        return processes && std::ranges::any_of(*processes, [&](const os::ProcessInfo& process) {
                   return process.pid == other && process.name == "KV_Keyplay.exe" && process.user == kNobody;
               });
    });
    const bool counted = isAnotherGameRunning();
    const Road road = start("UpdateSuccess", folder);
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    // The asserts come only after the child is killed and reaped, so a failed check leaves no game
    // copy running.
    ASSERT_TRUE(seen) << "the other user's game never showed";
    EXPECT_FALSE(counted);
    EXPECT_TRUE(road.gameRan);
}
