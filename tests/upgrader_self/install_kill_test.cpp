#include "platform/os/process.h"
#include "tests/support/update_bench/engine_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const std::string kCodeText = "KVCODE-KILL-9";

// The main program of a version: it starts only when the install folder holds that version
// whole (its version file, its pictures, none of the files it removed), and then says which.
std::string programOf(const std::string& version, const std::vector<std::string>& removed)
{
    std::string script = "#!/bin/sh\ncd \"$(dirname \"$0\")\" || exit 2\n";
    script += "grep -q '\"id\":\"" + version + "\"' res/Version/KV_Keyplay/version.json || exit 3\n";
    script += "[ -f res/" + version + ".png ] || exit 4\n";
    script += "[ \"$(cat res/kept.png)\" = \"kept " + version + "\" ] || exit 5\n";
    for (const std::string& file : removed) {
        script += "[ -e " + file + " ] && exit 6\n";
    }
    return script + "echo " + version + "\n";
}

class InstallKill : public UpdateEngineFlow {
protected:
    void SetUp() override
    {
        UpdateEngineFlow::SetUp();
        fs::copy_file(std::string(KV_BUILD_DIR) + "/upgrader_self/KV_UpgraderSelf.exe", engine());
        publishVersions({"1.0.1", "1.0.2"});
        const TempFolder source;
        const std::string program =
            source.write("exe/" + kTestProgram + ".exe", programOf("1.0.2", kRemoved));
        ::chmod(program.c_str(), 0755);
        source.write("res/1.0.2.png", "picture 1.0.2");
        source.write("res/kept.png", "kept 1.0.2");
        PackageRequest request;
        request.sourceFolder = source.path();
        request.serverRoot = mServer.path();
        request.baseUrl = baseUrl();
        request.version = "1.0.2";
        request.codeText = kCodeText;
        std::string error;
        ASSERT_TRUE(publishUpdatePackage(request, error)) << error;
    }

    std::string engine() const { return mInstall.path() + "KV_UpgraderSelf.exe"; }

    // Version 1.0.1 installed whole, with the package of 1.0.2 downloaded and its removals listed.
    void installOldVersion()
    {
        for (const char* part :
             {"res/kept.png", "res/old.png", "res/1.0.1.png", "res/1.0.2.png", ".kv_install"}) {
            fs::remove_all(mInstall.path() + part);
        }
        install("1.0.1");
        const std::string program = mInstall.write(kTestProgram + ".exe", programOf("1.0.1", {}));
        ::chmod(program.c_str(), 0755);
        mInstall.write("res/kept.png", "kept 1.0.1");
        mInstall.write("res/old.png", "old picture");
        mInstall.write("res/1.0.1.png", "picture 1.0.1");
        mInstall.write(kVersionBase + "UpdateInfo/code_online.json", "{\"code\":\"" + kCodeText + "\"}");
        mInstall.write(kVersionBase + "UpdateInfo/remove_list.json",
                       "{\"remove\":[{\"1.0.2\":[{\"res\":[\"res/old.png\",\"res/1.0.1.png\"]}]}]}\n");
        mInstall.write("KV_Keyplay/1.0.2.kv", mServer.read("KV_Keyplay/1.0.2/1.0.2.kv"));
    }

    enum class Run { Killed, Finished, PortTaken };
    // Runs the engine against a launcher on the fixed port, killed at its n-th file step (0:
    // never). The first run accepts the install; a later run only starts, which finishes or
    // rolls back, and ends at once because the launcher names no program.
    Run runEngine(int killAtStep, FakeLauncher::Answer answer)
    {
        FakeLauncher launcher(std::move(answer), kLauncherStatusPort);
        if (launcher.port() != kLauncherStatusPort) {
            ADD_FAILURE() << "port 6003 is taken by another program: run this test alone";
            return Run::PortTaken;
        }
        ::setenv("KV_KILL_AT_FILE_STEP", std::to_string(killAtStep).c_str(), 1);
        const auto finished = os::runAndRead(engine(), {});
        ::unsetenv("KV_KILL_AT_FILE_STEP");
        EXPECT_TRUE(finished);
        EXPECT_TRUE(launcher.waitForClose(std::chrono::seconds(10)));
        return finished && finished->exitCode == -1 ? Run::Killed : Run::Finished;
    }

    // What the main program says: its version, or why it did not start.
    std::string startingVersion()
    {
        const auto started = os::runAndRead(mInstall.path() + kTestProgram + ".exe", {});
        if (!started) {
            return "not started";
        }
        return started->exitCode == 0 ? started->output : "exit " + std::to_string(started->exitCode);
    }

    const std::vector<std::string> kRemoved = {"res/old.png", "res/1.0.1.png"};
};

}  // namespace

TEST_F(InstallKill, AKillAtAnyFileStepLeavesTheOldOrTheNewVersionAndAProgramThatStarts)
{
    const auto install = FakeLauncher::standard(kTestProgram, "{\"IsInstall\":true}");
    const auto nameNoProgram = [](const Json::Value&) { return std::optional<std::string>("{}"); };
    int step = 1;
    for (; step < 200; ++step) {
        SCOPED_TRACE("killed at file step " + std::to_string(step));
        installOldVersion();
        const Run run = runEngine(step, install);
        if (run == Run::PortTaken) {
            return;
        }
        if (run == Run::Finished) {
            break;  // the install ended before this step
        }
        ASSERT_EQ(runEngine(0, nameNoProgram), Run::Finished);
        const std::string version =
            readJsonFile(mInstall.path() + kVersionBase + "version.json")["id"].asString();
        ASSERT_TRUE(version == "1.0.1" || version == "1.0.2") << version;
        EXPECT_EQ(startingVersion(), version + "\n");
        EXPECT_FALSE(fs::exists(mInstall.path() + ".kv_install"));
    }
    EXPECT_GT(step, 15) << "every step of the install was cut once";
    EXPECT_EQ(startingVersion(), "1.0.2\n");
}
