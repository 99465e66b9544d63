/*
 * Runs the update engine through its start-up decisions with the fixture's server and
 * FakeLauncher. The cases are up to date, no network, a missing or unsafe version list, an update
 * offered and declined, ready or partial packages, a bad software name, and no launcher at all.
 * Each test installs a version, publishes a version list, runs the engine, and checks the
 * launcher's messages, the log, the programs started and the files left in the install.
 */
#include "tests/support/update_bench/engine_fixture.h"

#include <filesystem>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST_F(UpdateEngineFlow, UpToDateStartsTheMainProgramAndSaysExit)
{
    install("1.0.3");
    publishVersions({"1.0.1", "1.0.2", "1.0.3"});
    FakeLauncher launcher(FakeLauncher::standard(kTestProgram, kDecline));

    EXPECT_EQ(run(launcher), 0);
    // Up to date, the launcher hears exactly two messages and no offer is made.
    EXPECT_THAT(launcher.lines(), ElementsAre("{\"Software_Info\":true}", "{\"Exit\":true}"));
    expectMainProgramStarted();
    EXPECT_EQ(mInstall.read(kVersionBase + "UpdateInfo/temp.json"), "");
    // The fetched version list is stored locally byte for byte.
    EXPECT_EQ(mInstall.read(kVersionBase + "VersionInfo/version_list.json"),
              mServer.read("KV_Keyplay/KV_Keyplay.json"));
    EXPECT_EQ(log(), "");
}

TEST_F(UpdateEngineFlow, WithoutNetworkLogsAndStartsTheMainProgram)
{
    install("1.0.1");
    publishVersions({"1.0.1", "1.0.2"});
    // The test file answers with a 404 page: an error status is no passed test.
    mUpdates.setMissing("/KV_Beat/KVPK-BT-JR.json", true);
    FakeLauncher launcher(FakeLauncher::standard(kTestProgram, kDecline));

    run(launcher);
    EXPECT_THAT(launcher.names(), ElementsAre("Software_Info", "Exit"));
    expectMainProgramStarted();
    EXPECT_THAT(log(),
                HasSubstr("     KV_Upgrader   localVersion:   UpdateVersion:1.0.0   error = no network\n"));
    EXPECT_FALSE(std::filesystem::exists(mInstall.path() + "res/test.json"));
}

TEST_F(UpdateEngineFlow, WithoutVersionFileReportsNetworkAnomalies)
{
    install("1.0.1");
    mUpdates.setMissing("/KV_Keyplay/KV_Keyplay.json", true);
    // Marked missing and given an HTML body, so neither the status nor the content passes as a
    // version list.
    mServer.write("KV_Keyplay/KV_Keyplay.json", "<html>404</html>");
    FakeLauncher launcher(FakeLauncher::standard(kTestProgram, kDecline));

    run(launcher);
    EXPECT_THAT(launcher.names(), ElementsAre("Software_Info", "Network_Anomalies"));
    expectMainProgramStarted();  // the launcher answered "OpenSoftware"
    EXPECT_THAT(log(), HasSubstr("   UpdateVersion:1.0.0   error = download versionck\n"));
    EXPECT_FALSE(std::filesystem::exists(mInstall.path() + kVersionBase + "VersionInfo/version_list.json"));
}

TEST_F(UpdateEngineFlow, AVersionListWithUnsafeIdsCountsAsNotFetched)
{
    install("1.0.1");
    // One id with parent steps rejects the whole list, which is reported like a failed download.
    publishVersions({"1.0.1", "../../../evil"});
    FakeLauncher launcher([](const Json::Value& message) -> std::optional<std::string> {
        const std::string name = messageName(message);
        if (name == "Software_Info") {
            return std::string("{\"SoftwareName\":\"KV_Keyplay\"}");
        }
        if (name == "Network_Anomalies") {
            // Exit here rather than OpenSoftware, so no program may start.
            return std::string("{\"Exit\":true}");
        }
        return std::nullopt;
    });

    run(launcher);
    EXPECT_THAT(launcher.names(), ElementsAre("Software_Info", "Network_Anomalies"));
    EXPECT_TRUE(started().empty());
    EXPECT_THAT(log(), HasSubstr("error = download versionck"));
}

TEST_F(UpdateEngineFlow, AnUpdateOfferedAndDeclinedEndsTheEngine)
{
    install("1.0.1");
    // 1.0.10 must count as newest. Compared as text, "1.0.10" would sort before "1.0.2".
    publishVersions({"1.0.1", "1.0.2", "1.0.10"});
    FakeLauncher launcher(FakeLauncher::standard(kTestProgram, "{\"Exit\":true,\"IsInstall\":true}"));

    run(launcher);
    EXPECT_THAT(
        launcher.lines(),
        ElementsAre(
            "{\"Software_Info\":true}",
            "{\"LocalVersion\":\"1.0.1\",\"NewVersion\":\"1.0.10\",\"UpdateState\":true,\"Version_Info\":true}"));
    EXPECT_TRUE(started().empty());
    // The pending list keeps the versions newer than 1.0.1 in order: 1.0.2, then 1.0.10.
    const Json::Value pending = readJsonFile(mInstall.path() + kVersionBase + "UpdateInfo/temp.json");
    ASSERT_EQ(pending["update"].size(), 2U);
    EXPECT_EQ(pending["update"][0]["updateJson"]["ID"].asString(), "1.0.2");
    EXPECT_EQ(pending["update"][1]["updateJson"]["ID"].asString(), "1.0.10");
}

TEST_F(UpdateEngineFlow, ReadyPackagesAreOfferedForInstallBeforeAnyUpdate)
{
    install("1.0.1");
    publishVersions({"1.0.1", "1.0.2", "1.0.3"});
    // 1.0.1 is not newer than the install and 1.0.4 is not listed, so both are deleted.
    // notes.kv.old is not a package name and is left alone.
    mInstall.write("KV_Keyplay/1.0.1.kv", "old");
    mInstall.write("KV_Keyplay/1.0.2.kv", "package");
    mInstall.write("KV_Keyplay/1.0.4.kv", "too new");
    mInstall.write("KV_Keyplay/notes.kv.old", "not a package");
    // State "true" marks 1.0.2 as fully downloaded, so the install offer (UpdateState false) comes
    // first.
    mInstall.write(kVersionBase + "UpdateInfo/updateState.json",
                   "{\"1.0.2\":[{\"state\":\"true\"},{\"update\":\"false\"}]}");
    FakeLauncher launcher(FakeLauncher::standard(kTestProgram, kDecline));

    run(launcher);
    EXPECT_THAT(
        launcher.lines(),
        ElementsAre(
            "{\"Software_Info\":true}",
            "{\"LocalVersion\":\"1.0.1\",\"NewVersion\":\"1.0.3\",\"UpdateState\":false,\"Version_Info\":true}"));
    EXPECT_FALSE(std::filesystem::exists(mInstall.path() + "KV_Keyplay/1.0.1.kv"));
    EXPECT_FALSE(std::filesystem::exists(mInstall.path() + "KV_Keyplay/1.0.4.kv"));
    EXPECT_TRUE(std::filesystem::exists(mInstall.path() + "KV_Keyplay/1.0.2.kv"));
    EXPECT_TRUE(std::filesystem::exists(mInstall.path() + "KV_Keyplay/notes.kv.old"));
}

TEST_F(UpdateEngineFlow, APackageWhoseDownloadIsUnfinishedIsNotOffered)
{
    install("1.0.1");
    publishVersions({"1.0.1", "1.0.2"});
    mInstall.write("KV_Keyplay/1.0.2.kv", "partial");
    // State "false" marks the download as unfinished. The engine offers a download instead, and
    // the partial file stays.
    mInstall.write(kVersionBase + "UpdateInfo/updateState.json",
                   "{\"1.0.2\":[{\"state\":\"false\"},{\"update\":\"false\"}]}");
    FakeLauncher launcher(FakeLauncher::standard(kTestProgram, kDecline));

    run(launcher);
    EXPECT_THAT(launcher.names(), ElementsAre("Software_Info", "Version_Info"));
    EXPECT_THAT(launcher.lines()[1], HasSubstr("\"UpdateState\":true"));
    EXPECT_TRUE(std::filesystem::exists(mInstall.path() + "KV_Keyplay/1.0.2.kv"));
}

TEST_F(UpdateEngineFlow, RefusesASoftwareNameThatIsNoPlainFileName)
{
    install("1.0.1");
    publishVersions({"1.0.1"});
    // Each name carries a path step, a root, backslashes, is "..", or is empty. The JSON text of
    // "sub\\\\x" decodes to one backslash.
    for (const char* name : {"../bin/sh", "/bin/sh", "sub\\\\x", "..", ""}) {
        FakeLauncher launcher([name](const Json::Value& message) -> std::optional<std::string> {
            if (messageName(message) == "Software_Info") {
                return "{\"SoftwareName\":\"" + std::string(name) + "\"}";
            }
            return std::nullopt;
        });
        run(launcher);
        EXPECT_THAT(launcher.lines(),
                    ElementsAre("{\"Software_Info\":true}",
                                "{\"Error\":true,\"ErrorString\":\"\xc7\xeb\xc7\xf3\xc8\xed\xbc\xfe"
                                "\xd0\xc5\xcf\xa2\xca\xa7\xb0\xdc\"}"))
            << name;
    }
    EXPECT_TRUE(started().empty());
}

TEST_F(UpdateEngineFlow, WithoutALauncherTheEngineEndsQuietly)
{
    install("1.0.1");
    std::uint16_t closedPort = 0;
    {
        // The launcher is destroyed at the end of this block, so its port no longer answers when
        // the engine connects.
        FakeLauncher gone(FakeLauncher::standard(kTestProgram, kDecline));
        closedPort = gone.port();
    }
    UpdateEngineOptions options;
    options.engineFolder = mInstall.path();
    options.launcherPort = closedPort;
    // Records any start so that started() would show it, with no real program run.
    options.startProgram = [this](const std::string&, const std::vector<std::string>&, const std::string&) {
        mStarted.push_back({});
        return true;
    };
    // The engine returns 0 and starts nothing when no launcher answers.
    EXPECT_EQ(runUpdateEngine("KV_Keyplay*" + mInstall.path(), std::move(options)), 0);
    EXPECT_TRUE(started().empty());
}
