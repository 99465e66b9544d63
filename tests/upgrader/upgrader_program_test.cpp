#include "platform/os/process.h"
#include "tests/support/update_bench/engine_fixture.h"

#include <chrono>
#include <filesystem>
#include <sys/stat.h>

using ::testing::ElementsAre;

namespace {

bool eventuallyExists(const std::string& path)
{
    for (int i = 0; i < 200 && !std::filesystem::exists(path); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return std::filesystem::exists(path);
}

}  // namespace

// The real program, copied into an install folder, talks to a launcher on the fixed port.
TEST_F(UpdateEngineFlow, TheProgramStartsTheMainProgramWhenUpToDate)
{
    install("1.0.3");
    publishVersions({"1.0.2", "1.0.3"});
    const std::string program = mInstall.path() + "KV_Upgrader.exe";
    std::filesystem::copy_file(std::string(KV_BUILD_DIR) + "/upgrader/KV_Upgrader.exe", program);
    const std::string mainProgram =
        mInstall.write(kTestProgram + ".exe",
                       "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/started.txt.part\"\n"
                       "mv \"$(dirname \"$0\")/started.txt.part\" \"$(dirname \"$0\")/started.txt\"\n");
    ::chmod(mainProgram.c_str(), 0755);
    FakeLauncher launcher(FakeLauncher::standard(kTestProgram, kDecline), kLauncherStatusPort);
    ASSERT_EQ(launcher.port(), kLauncherStatusPort);

    const auto finished = os::runAndRead(program, {"ignored argument"});
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->exitCode, 0);
    EXPECT_TRUE(launcher.waitForClose(std::chrono::seconds(5)));
    EXPECT_THAT(launcher.lines(), ElementsAre("{\"Software_Info\":true}", "{\"Exit\":true}"));
    ASSERT_TRUE(eventuallyExists(mInstall.path() + "started.txt"));
    EXPECT_EQ(mInstall.read("started.txt"), "UpdateSuccess\n");
}
