#include "tests/support/update_bench/engine_fixture.h"

#include "platform/os/process.h"
#include "shell/md5.h"
#include "upgrader/package_cipher.h"
#include "upgrader/package_passphrase.h"

#include <minizip/zip.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

namespace {

const std::string kCodeText = "KVCODE-2026-0001";

// A launcher that accepts everything: the update, the install and the start.
FakeLauncher::Answer acceptingLauncher()
{
    return FakeLauncher::standard(kTestProgram, "{\"IsUpdate\":true,\"IsInstall\":true}");
}

class PackageFlow : public UpdateEngineFlow {
protected:
    void SetUp() override
    {
        UpdateEngineFlow::SetUp();
        publishVersions({"1.0.1"});
        install("1.0.1");
        mInstall.write(kVersionBase + "UpdateInfo/code_online.json", "{\"code\":\"" + kCodeText + "\"}\n");
        mInstall.write("KV_Keyplay.exe", "old program");
        mInstall.write("res/old.png", "old picture");
        mInstall.write("res/kept.png", "kept picture");
    }

    // Publishes a version whose package holds res/<version>.png and a new main program.
    PublishedPackage publish(const std::string& version, std::vector<std::string> removeRes = {},
                             const std::string& updateState = "false")
    {
        const TempFolder source;
        source.write("res/" + version + ".png", "picture " + version);
        // Enough bytes that do not compress for transfers that can be cut and paused.
        std::string noise(100000, '\0');
        std::uint32_t state = 12345;
        for (char& byte : noise) {
            state = state * 1103515245U + 12345U;
            byte = static_cast<char>(state >> 24);
        }
        source.write("res/" + version + ".bin", noise);
        const std::string program = source.write("exe/KV_Keyplay.exe", "#!/bin/sh\necho " + version + "\n");
        ::chmod(program.c_str(), 0755);
        PackageRequest request;
        request.sourceFolder = source.path();
        request.serverRoot = mServer.path();
        request.baseUrl = baseUrl();
        request.version = version;
        request.codeText = kCodeText;
        request.updateState = updateState;
        request.removeRes = std::move(removeRes);
        std::string error;
        auto published = publishUpdatePackage(request, error);
        EXPECT_TRUE(published) << error;
        return published.value_or(PublishedPackage{});
    }

    std::vector<std::string> logSteps() const
    {
        std::vector<std::string> steps;
        std::istringstream lines(log());
        std::string line;
        while (std::getline(lines, line)) {
            const auto at = line.find("UpdateVersion:");
            steps.push_back(at == std::string::npos ? line : line.substr(at + 14));
        }
        return steps;
    }

    bool exists(const std::string& relative) const { return fs::exists(mInstall.path() + relative); }
};

}  // namespace

TEST_F(PackageFlow, UpdatesOverTwoVersionsAndStartsTheNewProgram)
{
    publish("1.0.2", {"res/old.png", "../outside.txt", "/etc/hostname", "", ".", "res/../.."});
    publish("1.0.3");
    // The running main program is ended before the install.
    const std::string running = mInstall.path() + kTestProgram + ".exe";
    fs::copy_file("/bin/sleep", running);
    ASSERT_TRUE(os::startDetached(running, {"30"}, mInstall.path()));
    FakeLauncher launcher(acceptingLauncher());

    run(launcher);
    EXPECT_FALSE(os::isProcessRunning(kTestProgram + ".exe"));

    EXPECT_EQ(mInstall.read(kVersionBase + "version.json"), "{\"id\":\"1.0.3\"}");
    EXPECT_EQ(mInstall.read(kVersionBase + "UpdateInfo/temp.json"), "");
    EXPECT_EQ(mInstall.read(kVersionBase + "UpdateInfo/remove_list.json"), "{\"remove\":[]}\n");
    EXPECT_EQ(mInstall.read("KV_Keyplay.exe"), "#!/bin/sh\necho 1.0.3\n");
    struct stat info { };
    ASSERT_EQ(::stat((mInstall.path() + "KV_Keyplay.exe").c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IXUSR, 0U);
    EXPECT_EQ(mInstall.read("res/1.0.2.png"), "picture 1.0.2");
    EXPECT_EQ(mInstall.read("res/1.0.3.png"), "picture 1.0.3");
    EXPECT_FALSE(exists("res/old.png"));
    EXPECT_TRUE(exists("res/kept.png"));
    EXPECT_TRUE(fs::exists("/etc/hostname"));
    EXPECT_FALSE(exists("exe"));
    EXPECT_TRUE(fs::is_empty(mInstall.path() + "KV_Keyplay"));
    expectMainProgramStarted();

    EXPECT_THAT(logSteps(),
                ElementsAre("1.0.2   StartDownload", "1.0.2   EndDownload", "1.0.3   StartDownload",
                            "1.0.3   EndDownload", "1.0.2   StartInstall", "1.0.2   EndInstall",
                            "1.0.3   StartInstall", "1.0.3   EndInstall"));
    const auto names = launcher.names();
    ASSERT_GE(names.size(), 6U);
    EXPECT_EQ(names.front(), "Software_Info");
    EXPECT_EQ(names[1], "Version_Info");
    EXPECT_THAT(names, Contains("Update_Progress"));
    EXPECT_EQ(names[names.size() - 2], "Update_Success");
    EXPECT_EQ(names.back(), "Update_Success");
    EXPECT_THAT(launcher.lines(),
                Contains("{\"LocalVersion\":\"1.0.1\",\"NewVersion\":\"1.0.3\",\"UpdateState\":false,"
                         "\"Version_Info\":true}"));
    EXPECT_THAT(launcher.lines(),
                Contains("{\"LocalVersion\":\"1.0.3\",\"UpdateProgress\":100.0,\"UpdateState\":false,"
                         "\"UpdateVersion\":\"1.0.3\",\"Update_Progress\":true}"));
}

TEST_F(PackageFlow, AWrongMd5DeletesThePackageAndSaysSo)
{
    publish("1.0.2");
    std::string list = mServer.read("KV_Keyplay/1.0.2/update_list.json");
    const auto at = list.find("\"FileCode\":\"") + 12;
    list.replace(at, 32, std::string(32, 'A'));  // upper case never matches
    mServer.write("KV_Keyplay/1.0.2/update_list.json", list);
    FakeLauncher launcher(acceptingLauncher());

    run(launcher);
    EXPECT_THAT(logSteps(), ElementsAre("1.0.2   StartDownload", "1.0.2   Md5 is error"));
    EXPECT_FALSE(exists("KV_Keyplay/1.0.2.kv"));
    EXPECT_EQ(mInstall.read(kVersionBase + "version.json"), "{\"id\":\"1.0.1\"}");
    EXPECT_THAT(launcher.names().back(), "Error");
}

TEST_F(PackageFlow, AWrongPassphraseRemovesNothingAndLeavesNoZip)
{
    publish("1.0.2", {"res/old.png"});
    mInstall.write(kVersionBase + "UpdateInfo/code_online.json", "{\"code\":\"another code\"}");
    FakeLauncher launcher(acceptingLauncher());

    run(launcher);
    EXPECT_THAT(logSteps(),
                ElementsAre("1.0.2   StartDownload", "1.0.2   EndDownload", "1.0.2   StartInstall",
                            "1.0.2   Decrypt is error"));
    EXPECT_TRUE(exists("res/old.png"));
    EXPECT_FALSE(exists("KV_Keyplay/1.0.2.kv"));
    EXPECT_FALSE(exists("KV_Keyplay/1.0.2.zip"));
    EXPECT_EQ(mInstall.read(kVersionBase + "version.json"), "{\"id\":\"1.0.1\"}");
    EXPECT_EQ(launcher.lines().back(),
              "{\"Error\":true,\"ErrorString\":\"\xce\xc4\xbc\xfe\xbd\xe2\xce\xf6\xca\xa7\xb0\xdc\"}");
}

TEST_F(PackageFlow, ACutConnectionResumesWithARangeRequest)
{
    const PublishedPackage package = publish("1.0.2");
    mUpdates.cutNextBodies(0, 0);
    const std::string packagePath = "/KV_Keyplay/1.0.2/1.0.2.kv";
    FakeLauncher launcher([&](const Json::Value& message) -> std::optional<std::string> {
        // Cut the package's first transfer once the length is known.
        if (messageName(message) == "Version_Info" && message["UpdateState"].asBool()) {
            mUpdates.cutNextBodies(1, 1000);
        }
        return FakeLauncher::standard(kTestProgram, "{\"IsUpdate\":true,\"IsInstall\":true}")(message);
    });

    run(launcher);
    EXPECT_EQ(mInstall.read(kVersionBase + "version.json"), "{\"id\":\"1.0.2\"}");
    bool resumed = false;
    for (const auto& request : mUpdates.requests()) {
        resumed = resumed ||
            (request.path == packagePath && request.range == "bytes=1000-" && request.status == 206);
    }
    EXPECT_TRUE(resumed);
}

TEST_F(PackageFlow, PausesAndResumesOnTheLaunchersWord)
{
    publish("1.0.2");
    mUpdates.setBodyPause(std::chrono::milliseconds(30));
    auto replies = std::make_shared<int>(0);
    auto standard = FakeLauncher::standard(kTestProgram, "{\"IsUpdate\":true,\"IsInstall\":true}");
    FakeLauncher launcher([replies, standard](const Json::Value& message) -> std::optional<std::string> {
        if (messageName(message) == "Update_Progress" && message["UpdateState"].asBool() &&
            progressWantsReply(message["UpdateProgress"].asDouble())) {
            ++*replies;
            return std::string(*replies <= 10 ? "{\"DownloadPause\":true}" : "{\"DownloadPause\":false}");
        }
        return standard(message);
    });

    run(launcher);
    EXPECT_GT(*replies, 10);
    EXPECT_EQ(mInstall.read(kVersionBase + "version.json"), "{\"id\":\"1.0.2\"}");
}

TEST_F(PackageFlow, HandsOverToTheSelfUpdaterWhenTheListSaysRemove)
{
    publish("1.0.2", {}, "remove");
    publish("1.0.3");
    FakeLauncher launcher(acceptingLauncher());

    run(launcher);
    const auto programs = started();
    ASSERT_EQ(programs.size(), 1U);
    EXPECT_EQ(programs[0].program, mInstall.path() + "KV_UpgraderSelf.exe");
    EXPECT_THAT(programs[0].arguments, ElementsAre("KV_Keyplay*" + mInstall.path()));
    EXPECT_EQ(mInstall.read(kVersionBase + "UpdateInfo/updateState.json"),
              "{\"1.0.2\":[{\"state\":\"true\"},{\"update\":\"remove\"}]}");
    EXPECT_TRUE(exists("KV_Keyplay/1.0.2.kv"));
    EXPECT_THAT(launcher.names(), Not(Contains("Update_Success")));
}

TEST_F(PackageFlow, RemoveSelfGoesStraightToTheInstallOffer)
{
    publish("1.0.2", {}, "remove_self");
    publish("1.0.3");
    FakeLauncher launcher(FakeLauncher::standard(kTestProgram, "{\"IsUpdate\":true}"));

    run(launcher);
    EXPECT_THAT(logSteps(), ElementsAre("1.0.2   StartDownload", "1.0.2   EndDownload"));
    EXPECT_THAT(launcher.lines(),
                Contains("{\"LocalVersion\":\"1.0.1\",\"NewVersion\":\"1.0.3\",\"UpdateState\":false,"
                         "\"Version_Info\":true}"));
}

TEST_F(PackageFlow, APackageWithHostileNamesIsReportedAndNotInstalled)
{
    const PublishedPackage published = publish("1.0.2", {"res/old.png"});
    const TempFolder work;
    const std::string zip = work.path() + "hostile.zip";
    zipFile archive = zipOpen64(zip.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(archive, nullptr);
    for (const char* name : {"res/fine.png", "../escape.txt", "res/../../escape2.txt"}) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip(archive, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(archive, "x", 1), ZIP_OK);
        zipCloseFileInZip(archive);
    }
    zipClose(archive, nullptr);
    ASSERT_TRUE(encryptPackageFile(zip, published.packagePath, packagePassphrase(kCodeText)));
    std::string list = mServer.read("KV_Keyplay/1.0.2/update_list.json");
    list.replace(list.find(published.md5), 32, md5HexOfFile(published.packagePath).value());
    mServer.write("KV_Keyplay/1.0.2/update_list.json", list);
    FakeLauncher launcher(acceptingLauncher());

    run(launcher);
    EXPECT_THAT(logSteps(),
                ElementsAre("1.0.2   StartDownload", "1.0.2   EndDownload", "1.0.2   StartInstall",
                            "1.0.2   Unzip is error"));
    EXPECT_EQ(launcher.lines().back(),
              "{\"Error\":true,\"ErrorString\":\"\xbd\xe2\xd1\xb9\xca\xa7\xb0\xdc\"}");
    EXPECT_EQ(mInstall.read(kVersionBase + "version.json"), "{\"id\":\"1.0.1\"}");
    EXPECT_TRUE(exists("KV_Keyplay/1.0.2.kv"));
    EXPECT_FALSE(exists("KV_Keyplay/1.0.2.zip"));
    EXPECT_FALSE(fs::exists(fs::path(mInstall.path()).parent_path().parent_path() / "escape.txt"));
    EXPECT_FALSE(fs::exists(fs::path(mInstall.path()).parent_path().parent_path() / "escape2.txt"));
}
