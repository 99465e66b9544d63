/*
 * Drives the update engine end to end against the fixture's local server, and checks how a
 * published package is downloaded, verified, decrypted, unpacked and installed. PackageFlow builds
 * on the engine fixture. SetUp installs version 1.0.1 with known program and resource files.
 * publish builds and encrypts a package on the server, and each test then calls run with a
 * FakeLauncher whose answers steer the engine. Assertions read the log through logSteps, the
 * messages the launcher recorded, and the install folder through expectInstalled. HostilePackage
 * swaps in crafted archives through replacePackage, and PublisherKey signs packages and gives the
 * engine a public key before running.
 */
#include "tests/support/update_bench/engine_fixture.h"

#include "platform/os/process.h"
#include "shell/md5.h"
#include "tests/support/hostile_zip/hostile_zip.h"
#include "upgrader/package_cipher.h"
#include "upgrader/package_passphrase.h"
#include "upgrader/package_signature.h"

#include <minizip/zip.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

namespace {

// The installed code_online.json and every publish request use this text, so the passphrase the
// engine derives matches the one the tool used. replacePackage derives its passphrase from the
// same text.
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
        // The server starts by listing only the installed version, so the updates a test offers
        // are the ones it publishes.
        publishVersions({"1.0.1"});
        install("1.0.1");
        // The engine decrypts with a passphrase built from this code.
        // AWrongPassphraseRemovesNothingAndLeavesNoZip overwrites it to make decryption fail.
        mInstall.write(kVersionBase + "UpdateInfo/code_online.json", "{\"code\":\"" + kCodeText + "\"}\n");
        mInstall.write("KV_Keyplay.exe", "old program");
        // old.png is the usual target of a removal list, while kept.png is named by no package, so
        // expectInstalled can demand it survive every install or refusal.
        mInstall.write("res/old.png", "old picture");
        mInstall.write("res/kept.png", "kept picture");
    }

    // Publishes a version whose package holds res/<version>.png and a new main program.
    PublishedPackage publish(const std::string& version, std::vector<std::string> removeRes = {},
                             const std::string& updateState = "false", const std::string& signingKey = "")
    {
        const TempFolder source;
        source.write("res/" + version + ".png", "picture " + version);
        // Enough bytes that do not compress for transfers that can be cut and paused.
        std::string noise(100000, '\0');
        // A fixed seed and a linear congruential step give the same bytes on every run, and each
        // byte takes the top eight bits of the state. 100000 such bytes keep the package large
        // enough for a cut at byte 1000 and for many paused progress reports.
        std::uint32_t state = 12345;
        for (char& byte : noise) {
            state = state * 1103515245U + 12345U;
            byte = static_cast<char>(state >> 24);
        }
        source.write("res/" + version + ".bin", noise);
        // The program sits under exe/ in the package, yet after an install the tests expect
        // KV_Keyplay.exe at the install root and no exe folder. The 0755 mode lets the install
        // test check that the execute bit comes through.
        const std::string program = source.write("exe/KV_Keyplay.exe", "#!/bin/sh\necho " + version + "\n");
        ::chmod(program.c_str(), 0755);
        PackageRequest request;
        request.sourceFolder = source.path();
        request.serverRoot = mServer.path();
        request.baseUrl = baseUrl();
        request.version = version;
        request.codeText = kCodeText;
        // Becomes the UpdateState of the package's Add entry in the update list. The tests use
        // "false", "remove" and "remove_self".
        request.updateState = updateState;
        // Paths for the update list's Remove entry. The two-version test also passes paths that
        // leave the install and expects them untouched.
        request.removeRes = std::move(removeRes);
        request.signingKeyHex = signingKey;
        std::string error;
        auto published = publishUpdatePackage(request, error);
        // EXPECT rather than ASSERT because the helper returns a value. On failure the test goes
        // on with an empty PublishedPackage.
        EXPECT_TRUE(published) << error;
        return published.value_or(PublishedPackage{});
    }

    // Keeps the text after the 14-character marker "UpdateVersion:", so a line ending in
    // "UpdateVersion:1.0.2   StartDownload" becomes "1.0.2   StartDownload". Lines without the
    // marker are kept whole.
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

    // The relative path is appended to the install path as is, so callers give paths like
    // "res/old.png" without a leading separator.
    bool exists(const std::string& relative) const { return fs::exists(mInstall.path() + relative); }

    // The old version as SetUp made it, or a version as publish made it, and nothing between.
    void expectInstalled(const std::string& version)
    {
        EXPECT_EQ(mInstall.read(kVersionBase + "version.json"), "{\"id\":\"" + version + "\"}");
        if (version == "1.0.1") {
            EXPECT_EQ(mInstall.read("KV_Keyplay.exe"), "old program");
            EXPECT_TRUE(exists("res/old.png"));
        } else {
            EXPECT_EQ(mInstall.read("KV_Keyplay.exe"), "#!/bin/sh\necho " + version + "\n");
            EXPECT_TRUE(exists("res/" + version + ".png"));
        }
        EXPECT_EQ(mInstall.read("res/kept.png"), "kept picture");
        // Whether the install finished or was refused, no .kv_install entry may remain in the
        // install folder.
        EXPECT_FALSE(exists(".kv_install"));
    }

    // Replaces a published package by another archive, encrypted as the tool does, with its MD5.
    void replacePackage(const PublishedPackage& published, const std::string& zip)
    {
        // The package path stays the same, so the update list's download link still points at the
        // new archive and only its MD5 must change. An ASSERT failure here returns from this
        // helper only, not from the test.
        ASSERT_TRUE(encryptPackageFile(zip, published.packagePath, packagePassphrase(kCodeText)));
        updateMd5(published);
    }

    // The update list names the package's MD5 after the package changed.
    void updateMd5(const PublishedPackage& published)
    {
        // The list path is fixed to version 1.0.2, so this helper serves only packages published
        // as 1.0.2.
        std::string list = mServer.read("KV_Keyplay/1.0.2/update_list.json");
        // Overwrites the first occurrence of the old 32-character hash. value() throws if the new
        // package cannot be hashed.
        list.replace(list.find(published.md5), 32, md5HexOfFile(published.packagePath).value());
        mServer.write("KV_Keyplay/1.0.2/update_list.json", list);
    }
};

}  // namespace

TEST_F(PackageFlow, UpdatesOverTwoVersionsAndStartsTheNewProgram)
{
    // A folder that the removal list names with a trailing slash, so the whole folder must go.
    mInstall.write("res/gone/a.png", "a folder the version removes");
    // Besides res/old.png and res/gone/, the list holds paths that leave the install (parent steps
    // and an absolute path) plus empty and "." entries. The test expects /etc/hostname and
    // res/kept.png to remain afterwards.
    publish("1.0.2", {"res/old.png", "res/gone/", "../outside.txt", "/etc/hostname", "", ".", "res/../.."});
    publish("1.0.3");
    // The running main program is ended before the install.
    const std::string running = mInstall.path() + kTestProgram + ".exe";
    // A copy of sleep under the main program's name runs for 30 seconds, so the engine itself must
    // end it before installing. The check after run confirms it did.
    fs::copy_file("/bin/sleep", running);
    ASSERT_TRUE(os::startDetached(running, {"30"}, mInstall.path()));
    FakeLauncher launcher(acceptingLauncher());

    run(launcher);
    EXPECT_FALSE(os::isProcessRunning(kTestProgram + ".exe"));

    EXPECT_EQ(mInstall.read(kVersionBase + "version.json"), "{\"id\":\"1.0.3\"}");
    // After a finished run the pending list is empty and the removal list is reset to an empty
    // array.
    EXPECT_EQ(mInstall.read(kVersionBase + "UpdateInfo/temp.json"), "");
    EXPECT_EQ(mInstall.read(kVersionBase + "UpdateInfo/remove_list.json"), "{\"remove\":[]}\n");
    EXPECT_EQ(mInstall.read("KV_Keyplay.exe"), "#!/bin/sh\necho 1.0.3\n");
    struct stat info { };
    ASSERT_EQ(::stat((mInstall.path() + "KV_Keyplay.exe").c_str(), &info), 0);
    // The execute bit set on the packaged program must survive the unpacking.
    EXPECT_NE(info.st_mode & S_IXUSR, 0U);
    EXPECT_EQ(mInstall.read("res/1.0.2.png"), "picture 1.0.2");
    EXPECT_EQ(mInstall.read("res/1.0.3.png"), "picture 1.0.3");
    EXPECT_FALSE(exists("res/old.png"));
    EXPECT_FALSE(exists("res/gone"));
    EXPECT_TRUE(exists("res/kept.png"));
    EXPECT_TRUE(fs::exists("/etc/hostname"));
    // Entries under exe/ land in the root, and both downloaded packages are gone from the
    // KV_Keyplay download folder.
    EXPECT_FALSE(exists("exe"));
    EXPECT_TRUE(fs::is_empty(mInstall.path() + "KV_Keyplay"));
    expectMainProgramStarted();

    // Both downloads finish before either install starts, and the installs run in version order.
    EXPECT_THAT(logSteps(),
                ElementsAre("1.0.2   StartDownload", "1.0.2   EndDownload", "1.0.3   StartDownload",
                            "1.0.3   EndDownload", "1.0.2   StartInstall", "1.0.2   EndInstall",
                            "1.0.3   StartInstall", "1.0.3   EndInstall"));
    const auto names = launcher.names();
    ASSERT_GE(names.size(), 6U);
    EXPECT_EQ(names.front(), "Software_Info");
    EXPECT_EQ(names[1], "Version_Info");
    EXPECT_THAT(names, Contains("Update_Progress"));
    // The last two messages are both Update_Success. With the first two fixed as Software_Info and
    // Version_Info, at least six names are needed.
    EXPECT_EQ(names[names.size() - 2], "Update_Success");
    EXPECT_EQ(names.back(), "Update_Success");
    // In Version_Info, UpdateState true marks the offer to download and false the offer to install
    // ready packages. Here the install offer names the newest version, 1.0.3.
    EXPECT_THAT(launcher.lines(),
                Contains("{\"LocalVersion\":\"1.0.1\",\"NewVersion\":\"1.0.3\",\"UpdateState\":false,"
                         "\"Version_Info\":true}"));
    // The last install progress already reports 1.0.3 as the local version, at 100 percent.
    EXPECT_THAT(launcher.lines(),
                Contains("{\"LocalVersion\":\"1.0.3\",\"UpdateProgress\":100.0,\"UpdateState\":false,"
                         "\"UpdateVersion\":\"1.0.3\",\"Update_Progress\":true}"));
}

TEST_F(PackageFlow, AWrongMd5DeletesThePackageAndSaysSo)
{
    publish("1.0.2");
    std::string list = mServer.read("KV_Keyplay/1.0.2/update_list.json");
    // Adding 12 skips the 12 characters of "FileCode":" and lands on the first of the 32 hash
    // characters.
    const auto at = list.find("\"FileCode\":\"") + 12;
    list.replace(at, 32, std::string(32, 'A'));  // upper case never matches
    mServer.write("KV_Keyplay/1.0.2/update_list.json", list);
    FakeLauncher launcher(acceptingLauncher());

    run(launcher);
    // After the mismatch the log stops with no EndDownload and no install steps.
    EXPECT_THAT(logSteps(), ElementsAre("1.0.2   StartDownload", "1.0.2   Md5 is error"));
    EXPECT_FALSE(exists("KV_Keyplay/1.0.2.kv"));
    EXPECT_EQ(mInstall.read(kVersionBase + "version.json"), "{\"id\":\"1.0.1\"}");
    EXPECT_THAT(launcher.names().back(), "Error");
}

TEST_F(PackageFlow, AWrongPassphraseRemovesNothingAndLeavesNoZip)
{
    publish("1.0.2", {"res/old.png"});
    // A different code makes the engine derive a different passphrase. The download still passes
    // its MD5 check, so decryption is the first thing to fail.
    mInstall.write(kVersionBase + "UpdateInfo/code_online.json", "{\"code\":\"another code\"}");
    FakeLauncher launcher(acceptingLauncher());

    run(launcher);
    EXPECT_THAT(logSteps(),
                ElementsAre("1.0.2   StartDownload", "1.0.2   EndDownload", "1.0.2   StartInstall",
                            "1.0.2   Decrypt is error"));
    // The removal list is not applied when decryption fails.
    EXPECT_TRUE(exists("res/old.png"));
    EXPECT_FALSE(exists("KV_Keyplay/1.0.2.kv"));
    EXPECT_FALSE(exists("KV_Keyplay/1.0.2.zip"));
    EXPECT_EQ(mInstall.read(kVersionBase + "version.json"), "{\"id\":\"1.0.1\"}");
    // A failed signature check in PublisherKey expects the same error text.
    EXPECT_EQ(launcher.lines().back(),
              "{\"Error\":true,\"ErrorString\":\"\xce\xc4\xbc\xfe\xbd\xe2\xce\xf6\xca\xa7\xb0\xdc\"}");
}

TEST_F(PackageFlow, AStateFileThatCannotBeWrittenStopsTheDownloadAndSaysSo)
{
    publish("1.0.2");
    // A file inside a folder called updateState.json puts a folder where the engine wants to write
    // the state file.
    mInstall.write(kVersionBase + "UpdateInfo/updateState.json/in-the-way", "");
    FakeLauncher launcher(acceptingLauncher());

    run(launcher);
    // The log stays empty, so the failure comes before the download is even logged as started.
    EXPECT_EQ(log(), "");
    EXPECT_FALSE(exists("KV_Keyplay/1.0.2.kv"));
    EXPECT_EQ(launcher.lines().back(),
              "{\"Error\":true,\"ErrorString\":\"\xbf\xbd\xb1\xb4\xce\xc4\xbc\xfe\xca\xa7\xb0\xdc\"}");
    expectInstalled("1.0.1");
}

TEST_F(PackageFlow, ACutConnectionResumesWithARangeRequest)
{
    const PublishedPackage package = publish("1.0.2");
    // Set before run. The real cut is armed only once the launcher sees the download offer.
    mUpdates.cutNextBodies(0, 0);
    const std::string packagePath = "/KV_Keyplay/1.0.2/1.0.2.kv";
    FakeLauncher launcher([&](const Json::Value& message) -> std::optional<std::string> {
        // Cut the package's first transfer once the length is known.
        if (messageName(message) == "Version_Info" && message["UpdateState"].asBool()) {
            // The cut point of 1000 is why the resumed request below must ask for "bytes=1000-".
            mUpdates.cutNextBodies(1, 1000);
        }
        return FakeLauncher::standard(kTestProgram, "{\"IsUpdate\":true,\"IsInstall\":true}")(message);
    });

    run(launcher);
    EXPECT_EQ(mInstall.read(kVersionBase + "version.json"), "{\"id\":\"1.0.2\"}");
    bool resumed = false;
    // Any request for the package with that range that got a 206 partial answer counts as a
    // resume.
    for (const auto& request : mUpdates.requests()) {
        resumed = resumed ||
            (request.path == packagePath && request.range == "bytes=1000-" && request.status == 206);
    }
    EXPECT_TRUE(resumed);
}

TEST_F(PackageFlow, PausesAndResumesOnTheLaunchersWord)
{
    publish("1.0.2");
    // Each body chunk is delayed by 30 ms so the download lasts long enough to give many progress
    // reports to answer.
    mUpdates.setBodyPause(std::chrono::milliseconds(30));
    // Shared so that the count the launcher's copied lambda raises can still be read after run.
    auto replies = std::make_shared<int>(0);
    auto standard = FakeLauncher::standard(kTestProgram, "{\"IsUpdate\":true,\"IsInstall\":true}");
    FakeLauncher launcher([replies, standard](const Json::Value& message) -> std::optional<std::string> {
        // Only download progress reports that progressWantsReply selects get an answer. The first
        // ten answers ask for a pause and later ones ask to go on.
        if (messageName(message) == "Update_Progress" && message["UpdateState"].asBool() &&
            progressWantsReply(message["UpdateProgress"].asDouble())) {
            ++*replies;
            return std::string(*replies <= 10 ? "{\"DownloadPause\":true}" : "{\"DownloadPause\":false}");
        }
        return standard(message);
    });

    run(launcher);
    // More than ten replies shows the download kept reporting after being told to resume, and the
    // version check shows it then installed.
    EXPECT_GT(*replies, 10);
    EXPECT_EQ(mInstall.read(kVersionBase + "version.json"), "{\"id\":\"1.0.2\"}");
}

TEST_F(PackageFlow, HandsOverToTheSelfUpdaterWhenTheListSaysRemove)
{
    // "remove" makes the engine download 1.0.2 and then hand over to KV_UpgraderSelf.exe instead
    // of installing.
    publish("1.0.2", {}, "remove");
    publish("1.0.3");
    FakeLauncher launcher(acceptingLauncher());

    run(launcher);
    const auto programs = started();
    ASSERT_EQ(programs.size(), 1U);
    EXPECT_EQ(programs[0].program, mInstall.path() + "KV_UpgraderSelf.exe");
    // The single argument is the product name and the install path joined by "*", the same form
    // runUpdateEngine takes.
    EXPECT_THAT(programs[0].arguments, ElementsAre("KV_Keyplay*" + mInstall.path()));
    // The state file records the download as done and carries the list's update value, and the
    // package stays for the self-updater.
    EXPECT_EQ(mInstall.read(kVersionBase + "UpdateInfo/updateState.json"),
              "{\"1.0.2\":[{\"state\":\"true\"},{\"update\":\"remove\"}]}");
    EXPECT_TRUE(exists("KV_Keyplay/1.0.2.kv"));
    EXPECT_THAT(launcher.names(), Not(Contains("Update_Success")));
}

TEST_F(PackageFlow, RemoveSelfGoesStraightToTheInstallOffer)
{
    // With "remove_self" the engine skips the 1.0.3 download after 1.0.2 and goes to the install
    // offer. The launcher gives no IsInstall, so nothing is installed.
    publish("1.0.2", {}, "remove_self");
    publish("1.0.3");
    FakeLauncher launcher(FakeLauncher::standard(kTestProgram, "{\"IsUpdate\":true}"));

    run(launcher);
    EXPECT_THAT(logSteps(), ElementsAre("1.0.2   StartDownload", "1.0.2   EndDownload"));
    EXPECT_THAT(launcher.lines(),
                Contains("{\"LocalVersion\":\"1.0.1\",\"NewVersion\":\"1.0.3\",\"UpdateState\":false,"
                         "\"Version_Info\":true}"));
}

// Packages that decrypt cleanly but hold one entry the install must refuse.
struct HostileEntry {
    const char* name;
    const char* entry;
    // File type and permission bits as the zip entry records them. 0120777 marks a symbolic link.
    std::uint32_t unixMode;
    // The size the entry claims, while its real content is the single byte "x".
    std::uint64_t declaredSize;
    std::uint16_t claimedCount;  // 0: the true count
    bool fillsTheDisk = false;   // the entry comes as often as the free space needs to be passed
};

// The PackageFlow fixture run once for each HostileEntry value.
class HostilePackage : public PackageFlow, public ::testing::WithParamInterface<HostileEntry> { };

TEST_P(HostilePackage, IsRefusedWholeAndChangesNothing)
{
    const HostileEntry& hostile = GetParam();
    // A real package is published first so the update list and download link exist. replacePackage
    // then swaps in the crafted archive.
    const PublishedPackage published = publish("1.0.2", {"res/old.png"});
    const TempFolder work;
    const std::string zip = work.path() + "hostile.zip";
    zipFile archive = zipOpen64(zip.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(archive, nullptr);
    // Two ordinary entries come before the hostile one. "Refused whole" means even res/fine.png
    // must not be unpacked.
    ASSERT_TRUE(addEntryDeclaring(archive, "exe/KV_Keyplay.exe", "x", 1, 0100755));
    ASSERT_TRUE(addEntryDeclaring(archive, "res/fine.png", "x", 1));
    // Enough copies for their declared sizes to pass the free space. With 10000000000 bytes free
    // and 4294967294 declared, that is 10000000000 / 4294967294 + 1 = 3 copies, which declare
    // about 12.9e9 bytes.
    const std::uintmax_t copies =
        hostile.fillsTheDisk ? fs::space(mInstall.path()).available / hostile.declaredSize + 1 : 1;
    for (std::uintmax_t i = 0; i < copies; ++i) {
        // The first copy keeps the entry name, and later ones get the index appended:
        // res/bomb.bin, res/bomb.bin1, res/bomb.bin2.
        const std::string name = hostile.entry + (i == 0 ? std::string() : std::to_string(i));
        ASSERT_TRUE(addEntryDeclaring(archive, name, "x", hostile.declaredSize, hostile.unixMode));
    }
    zipClose(archive, nullptr);
    // The stored entry count is overwritten with the claimed value, while the archive really holds
    // three entries.
    if (hostile.claimedCount != 0) {
        ASSERT_TRUE(claimEntryCount(zip, hostile.claimedCount));
    }
    replacePackage(published, zip);
    FakeLauncher launcher(acceptingLauncher());

    run(launcher);
    EXPECT_THAT(logSteps(),
                ElementsAre("1.0.2   StartDownload", "1.0.2   EndDownload", "1.0.2   StartInstall",
                            "1.0.2   Unzip is error"));
    EXPECT_EQ(launcher.lines().back(),
              "{\"Error\":true,\"ErrorString\":\"\xbd\xe2\xd1\xb9\xca\xa7\xb0\xdc\"}");
    const auto lines = launcher.lines();
    // Install progress lines carry UpdateState false just before UpdateVersion. Download progress
    // has true there, so it is not counted.
    const auto installProgress = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("\"UpdateState\":false,\"UpdateVersion\"") != std::string::npos;
    });
    EXPECT_EQ(installProgress, 0) << "nothing is unpacked, not even once for each entry the archive claims";
    expectInstalled("1.0.1");
    EXPECT_FALSE(exists("res/fine.png"));
    EXPECT_FALSE(exists("KV_Keyplay/1.0.2.zip"));
    // The install path ends in a separator, so two parent_path calls climb one folder above it.
    // That is where "res/../../escape.txt" would resolve.
    EXPECT_FALSE(fs::exists(fs::path(mInstall.path()).parent_path().parent_path() / "escape.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    PackageFlow, HostilePackage,
    ::testing::Values(HostileEntry{"ParentStep", "res/../../escape.txt", 0100644, 1, 0},
                      HostileEntry{"Link", "res/link.png", 0120777, 1, 0},
                      HostileEntry{"ClaimedEntryCount", "res/two.png", 0100644, 1, 65535},
                      HostileEntry{"DeclaredSizesPassTheFreeSpace", "res/bomb.bin", 0100644, 0xFFFFFFFEULL, 0,
                                   true}),
    [](const ::testing::TestParamInfo<HostileEntry>& param) { return std::string(param.param.name); });

// With a publisher key set, a package must carry the publisher's signature for its version.
struct PublisherCase {
    const char* name;
    bool engineHasKey;
    // Which key signs the package. None leaves it as publish made it.
    enum class Signer { None, Publisher, Stranger } signer;
    const char* signedVersion;  // the version the signature names
    // The expected outcome. Every false case expects the "Signature is error" path below.
    bool installs;
};

class PublisherKey : public PackageFlow, public ::testing::WithParamInterface<PublisherCase> { };

TEST_P(PublisherKey, DecidesWhetherThePackageInstalls)
{
    const PublisherCase& c = GetParam();
    // Function-local statics, so the two key pairs are made once and shared by every parameter
    // run.
    static const SigningKeys publisher = makeSigningKeys();
    static const SigningKeys stranger = makeSigningKeys();
    const PublishedPackage published = publish("1.0.2", {"res/old.png"});
    if (c.signer != PublisherCase::Signer::None) {
        const SigningKeys& keys = c.signer == PublisherCase::Signer::Publisher ? publisher : stranger;
        ASSERT_TRUE(
            signPackageFile(published.packagePath, "KV_Keyplay", c.signedVersion, keys.privateKeyHex));
        updateMd5(published);
    }
    FakeLauncher launcher(acceptingLauncher());

    runWith(launcher, [&](UpdateEngineOptions& options) {
        // An empty key lets the package install even though it is signed, as the
        // SignedWithoutAKeySet case expects.
        options.packagePublicKey = c.engineHasKey ? publisher.publicKeyHex : "";
    });
    if (c.installs) {
        expectInstalled("1.0.2");
        EXPECT_EQ(launcher.names().back(), "Update_Success");
        // The refusal checks below apply only to cases that must not install.
        return;
    }
    EXPECT_THAT(logSteps(),
                ElementsAre("1.0.2   StartDownload", "1.0.2   EndDownload", "1.0.2   StartInstall",
                            "1.0.2   Signature is error"));
    EXPECT_EQ(launcher.lines().back(),
              "{\"Error\":true,\"ErrorString\":\"\xce\xc4\xbc\xfe\xbd\xe2\xce\xf6\xca\xa7\xb0\xdc\"}");
    expectInstalled("1.0.1");
    EXPECT_FALSE(exists("KV_Keyplay/1.0.2.kv")) << "the next run downloads it again";
}

INSTANTIATE_TEST_SUITE_P(
    PackageFlow, PublisherKey,
    ::testing::Values(
        PublisherCase{"SignedByThePublisher", true, PublisherCase::Signer::Publisher, "1.0.2", true},
        PublisherCase{"Unsigned", true, PublisherCase::Signer::None, "1.0.2", false},
        PublisherCase{"SignedByAStranger", true, PublisherCase::Signer::Stranger, "1.0.2", false},
        PublisherCase{"SignedForAnotherVersion", true, PublisherCase::Signer::Publisher, "1.0.3", false},
        PublisherCase{"SignedWithoutAKeySet", false, PublisherCase::Signer::Publisher, "1.0.2", true}),
    [](const ::testing::TestParamInfo<PublisherCase>& param) { return std::string(param.param.name); });
