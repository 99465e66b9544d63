/*
 * Runs the built KV_Upgrader.exe as a child process in an install folder already at the newest
 * published version. A fake launcher waits on the fixed status port. The test checks that the
 * program exits with 0, sends the launcher exactly its two lines, and starts the main program with
 * the argument "UpdateSuccess".
 */
#include "tests/support/child_process/tied_child.h"
#include "tests/support/polling/wait_for_exit.h"
#include "tests/support/update_bench/engine_fixture.h"

#include <sys/stat.h>

#include <filesystem>

using ::testing::ElementsAre;

namespace {

::testing::AssertionResult eventuallyExists(const std::string& path)
{
    return waitUntil(path, [&] { return std::filesystem::exists(path); });
}

}  // namespace

// The real program, copied into an install folder, talks to a launcher on the fixed port.
TEST_F(UpdateEngineFlow, TheProgramStartsTheMainProgramWhenUpToDate)
{
    install("1.0.3");
    publishVersions({"1.0.2", "1.0.3"});
    const std::string program = mInstall.path() + "KV_Upgrader.exe";
    std::filesystem::copy_file(std::string(KV_BUILD_DIR) + "/upgrader/KV_Upgrader.exe", program);
    // The main program is a shell script that writes its arguments to a .part file and then
    // renames it, so started.txt appears only once it is complete.
    const std::string mainProgram =
        mInstall.write(kTestProgram + ".exe",
                       "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/started.txt.part\"\n"
                       "mv \"$(dirname \"$0\")/started.txt.part\" \"$(dirname \"$0\")/started.txt\"\n");
    ::chmod(mainProgram.c_str(), 0755);
    FakeLauncher launcher(FakeLauncher::standard(kTestProgram, kDecline), kLauncherStatusPort);
    // The program connects to the fixed port, so the launcher must actually hold it.
    ASSERT_EQ(launcher.port(), kLauncherStatusPort);

    const pid_t child = startTiedChild(program, {"ignored argument"});
    int status = 0;
    ASSERT_TRUE(waitForExit(child, "KV_Upgrader.exe to end", &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_TRUE(launcher.waitForClose(std::chrono::seconds(5)));
    EXPECT_THAT(launcher.lines(), ElementsAre("{\"Software_Info\":true}", "{\"Exit\":true}"));
    // The main program is started without being waited for, so the test polls until its file
    // appears.
    ASSERT_TRUE(eventuallyExists(mInstall.path() + "started.txt"));
    EXPECT_EQ(mInstall.read("started.txt"), "UpdateSuccess\n");
}
