/*
 * Runs the self-update engine in-process against the update bench: an install folder, a published
 * server and a fake launcher. publishPackages publishes packages that each carry a new
 * KV_Upgrader.exe. placeDownloaded copies a package to the place where KV_Upgrader leaves it.
 * runSelf passes a start hook that only records the programs, so each test checks what would run
 * next. SetUp writes the same code text the packages are published with.
 */
#include "upgrader_self/self_update_engine.h"

#include "tests/support/update_bench/engine_fixture.h"

#include <filesystem>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::string kCodeText = "KVCODE-SELF-7";

class SelfUpdate : public UpdateEngineFlow {
protected:
    void SetUp() override
    {
        UpdateEngineFlow::SetUp();
        mInstall.write(kVersionBase + "UpdateInfo/code_online.json", "{\"code\":\"" + kCodeText + "\"}");
    }

    // Publishes versions whose packages each carry a new KV_Upgrader.exe.
    void publishPackages(std::initializer_list<const char*> versions,
                         const std::string& updateState = "false")
    {
        for (const char* version : versions) {
            const TempFolder source;
            source.write("exe/KV_Upgrader.exe", std::string("engine ") + version);
            PackageRequest request;
            request.sourceFolder = source.path();
            request.serverRoot = mServer.path();
            request.baseUrl = baseUrl();
            request.version = version;
            request.codeText = kCodeText;
            request.updateState = updateState;
            std::string error;
            // Each package is published from its own temporary source folder, which holds only
            // exe/KV_Upgrader.exe with a text naming the version.
            ASSERT_TRUE(publishUpdatePackage(request, error)) << error;
        }
    }

    // The package as KV_Upgrader leaves it downloaded.
    void placeDownloaded(const std::string& version)
    {
        mInstall.write("KV_Keyplay/" + version + ".kv",
                       mServer.read("KV_Keyplay/" + version + "/" + version + ".kv"));
    }

    int runSelf(FakeLauncher& launcher)
    {
        UpdateEngineOptions options;
        options.engineFolder = mInstall.path();
        options.launcherPort = launcher.port();
        // The hook records the program, its arguments and its folder under mMutex, and reports
        // success without starting anything.
        options.startProgram = [this](const std::string& program, const std::vector<std::string>& arguments,
                                      const std::string& folder) {
            const std::lock_guard lock(mMutex);
            mStarted.push_back({program, arguments, folder});
            return true;
        };
        // The argument joins the name KV_Keyplay and the install path with '*'. The updater is
        // expected to be restarted with the same text.
        const int code = runSelfUpdateEngine("KV_Keyplay*" + mInstall.path(), std::move(options));
        EXPECT_TRUE(launcher.waitForClose(std::chrono::seconds(5)));
        return code;
    }

    void expectUpdaterStarted()
    {
        const auto programs = started();
        ASSERT_FALSE(programs.empty());
        EXPECT_EQ(programs.back().program, mInstall.path() + "KV_Upgrader.exe");
        EXPECT_THAT(programs.back().arguments, ElementsAre("KV_Keyplay*" + mInstall.path()));
    }
};

FakeLauncher::Answer accepting()
{
    return FakeLauncher::standard(kTestProgram, "{\"IsUpdate\":true,\"IsInstall\":true}");
}

}  // namespace

TEST_F(SelfUpdate, TakesOverFromTheUpdaterAndFinishesAtTheTarget)
{
    publishVersions({"1.0.2"});
    install("1.0.2");
    publishPackages({"1.0.3"}, "remove");
    {
        FakeLauncher launcher(accepting());
        // The updater runs first and, having downloaded 1.0.3, hands over by starting
        // KV_UpgraderSelf.exe. The record is then cleared, so the later checks see only the self
        // engine's starts.
        run(launcher);  // KV_Upgrader downloads 1.0.3 and hands over
    }
    const auto handOver = started();
    ASSERT_EQ(handOver.size(), 1U);
    EXPECT_EQ(handOver[0].program, mInstall.path() + "KV_UpgraderSelf.exe");
    mStarted.clear();

    FakeLauncher launcher(accepting());
    runSelf(launcher);
    EXPECT_EQ(mInstall.read("KV_Upgrader.exe"), "engine 1.0.3");
    EXPECT_EQ(mInstall.read(kVersionBase + "version.json"), "{\"id\":\"1.0.3\"}");
    // The second line sent to the launcher reports the local version and the new version before
    // the install.
    EXPECT_EQ(launcher.lines()[1],
              "{\"LocalVersion\":\"1.0.2\",\"NewVersion\":\"1.0.3\",\"UpdateState\":false,"
              "\"Version_Info\":true}");
    EXPECT_EQ(launcher.names().back(), "Update_Success");
    expectMainProgramStarted();  // the launcher said "OpenSoftware"; KV_Upgrader is not started again
    EXPECT_THAT(log(),
                HasSubstr("   KV_UpgraderSelf   localVersion:1.0.2   UpdateVersion:1.0.3   StartInstall\n"));
    EXPECT_THAT(log(),
                HasSubstr("   KV_UpgraderSelf   localVersion:1.0.3   UpdateVersion:1.0.3   EndInstall\n"));
}

TEST_F(SelfUpdate, InstallsWhatIsReadyAndLeavesTheRestToTheUpdater)
{
    publishVersions({"1.0.2"});
    install("1.0.2");
    // Only 1.0.3 is downloaded. The engine installs it and sends no Update_Success because 1.0.4
    // and 1.0.5 remain, then restarts the updater.
    publishPackages({"1.0.3", "1.0.4", "1.0.5"});
    placeDownloaded("1.0.3");
    FakeLauncher launcher(accepting());

    runSelf(launcher);
    EXPECT_EQ(mInstall.read(kVersionBase + "version.json"), "{\"id\":\"1.0.3\"}");
    EXPECT_THAT(launcher.names(), Not(Contains("Update_Success")));
    expectUpdaterStarted();
}

TEST_F(SelfUpdate, WithoutPackagesStartsTheUpdaterAtOnce)
{
    publishVersions({"1.0.2", "1.0.3"});
    install("1.0.2");
    FakeLauncher launcher(accepting());

    // With no package downloaded, the engine sends only Software_Info and starts the updater at
    // once.
    runSelf(launcher);
    EXPECT_THAT(launcher.names(), ElementsAre("Software_Info"));
    expectUpdaterStarted();
    // Every listed version counts as waiting here.
    const Json::Value pending = readJsonFile(mInstall.path() + kVersionBase + "UpdateInfo/temp.json");
    EXPECT_EQ(pending["update"].size(), 2U);
}

TEST_F(SelfUpdate, NetworkFailuresWriteNoLogLine)
{
    install("1.0.2");
    // Hiding the server's KV_Keyplay.json makes the engine report Network_Anomalies without
    // writing any line to the update log.
    mUpdates.setMissing("/KV_Keyplay/KV_Keyplay.json", true);
    FakeLauncher launcher(accepting());

    runSelf(launcher);
    EXPECT_THAT(launcher.names(), ElementsAre("Software_Info", "Network_Anomalies"));
    EXPECT_EQ(log(), "");
}
