#include "upgrader/update_engine.h"

#include "platform/os/log.h"
#include "platform/os/process.h"
#include "upgrader/update_log.h"

#include <algorithm>
#include <filesystem>
#include <thread>

namespace {

constexpr const char* kFallbackVersion = "1.0.0";

bool startDetachedProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& folder)
{
    return os::startDetached(program, arguments, folder).has_value();
}

void pause(std::chrono::milliseconds time)
{
    std::this_thread::sleep_for(time);
}

void removeFile(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace

bool isPlainProgramName(const std::string& name)
{
    if (name.empty() || name.find("..") != std::string::npos) {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

UpdateEngine::UpdateEngine(UpdateEngineOptions options)
    : mOptions(std::move(options))
{
    if (!mOptions.startProgram) {
        mOptions.startProgram = startDetachedProgram;
    }
}

bool UpdateEngine::start(const std::string& argument)
{
    const auto star = argument.find('*');
    if (star == std::string::npos) {
        os::logLine("update engine: the argument holds no '*'");
        return false;
    }
    const std::string edition = argument.substr(0, star);
    mArgument = argument;
    mInstallFolder = argument.substr(star + 1);
    if (!mInstallFolder.empty() && mInstallFolder.back() != '/') {
        mInstallFolder += '/';
    }
    mWorkFolder = mInstallFolder;
    loadNetworkConfig();
    return connectAndIdentify(edition);
}

void UpdateEngine::loadNetworkConfig()
{
    mEndpoints =
        readNetworkConfig(mWorkFolder + "res/Version/network.json").value_or(UpdateEndpoints::builtIn());
}

bool UpdateEngine::connectAndIdentify(const std::string& edition)
{
    if (!connectLauncher()) {
        reportError(launcher_errors::kConnectFailed);
        return false;
    }
    if (!requestSoftwareInfo()) {
        reportError(launcher_errors::kSoftwareInfoFailed);
        return false;
    }
    if (!testNetwork()) {
        if (logsNetworkFailures()) {
            writeLog("error = no network", kFallbackVersion);
        }
        startMainProgram();
        reportExit();
        return false;
    }
    const Edition found = editionFor(edition);
    mEditionIndex = found.index;
    mServerFolderUrl = editionFolder(mEndpoints, found.index);
    mEditions = {found.code};
    openVersionManager(found.code);
    return true;
}

bool UpdateEngine::connectLauncher()
{
    mLink = std::make_unique<LauncherLink>(mOptions.launcherPort);
    return mLink->connect();
}

bool UpdateEngine::requestSoftwareInfo()
{
    if (!mLink->send(softwareInfoMessage())) {
        return false;
    }
    const LauncherReply reply = mLink->readReply();
    if (!reply.has("SoftwareName") || !reply.value["SoftwareName"].isString()) {
        return false;
    }
    const std::string name = reply.value["SoftwareName"].asString();
    if (!isPlainProgramName(name)) {
        os::logLine("update engine: the launcher's software name is no plain file name");
        return false;
    }
    mSoftwareName = name;
    return true;
}

bool UpdateEngine::testNetwork()
{
    const std::string testFile = mWorkFolder + "res/test.json";
    removeFile(testFile);
    std::error_code ignored;
    std::filesystem::create_directories(mWorkFolder + "res", ignored);
    return VersionManager::downloadToFile(mEndpoints.networkTestFile, testFile);
}

void UpdateEngine::openVersionManager(const std::string& code)
{
    mVersions = std::make_unique<VersionManager>(mWorkFolder, std::string(), code);
    mLastVersion = false;
    mPaused = false;
}

bool UpdateEngine::checkVersionFile()
{
    mVersions->setVersionFileUrl(mServerFolderUrl + mVersions->code() + ".json");
    if (mVersions->downloadVersionFile()) {
        return true;
    }
    if (logsNetworkFailures()) {
        writeLog("error = download versionck", kFallbackVersion);
    }
    reportNetworkFailure();
    pause(std::chrono::milliseconds(200));
    return false;
}

bool UpdateEngine::step()
{
    mVersions->buildUpdateList();
    mPackagesReady = scanPackages();
    if (mHandedOver) {
        return true;
    }
    if (mVersions->installedVersion() == mVersions->targetVersion()) {
        mPackagesReady = false;
    }
    return mPackagesReady ? offerInstall() : finishEdition();
}

bool UpdateEngine::finishEdition()
{
    if (mVersions->installedVersion() != mVersions->targetVersion()) {
        return offerUpdate();
    }
    mEditions.erase(mEditions.begin());
    if (mEditions.empty()) {
        startMainProgram();
        return reportExit();
    }
    openNextEdition();
    return true;
}

bool UpdateEngine::offerUpdate()
{
    mLink->send(
        versionInfoMessage(mVersions->installedVersion(), mVersions->targetVersion(), VersionOffer::Update));
    if (!mLink->readReply().has("IsUpdate")) {
        return false;
    }
    return downloadPackages();
}

bool UpdateEngine::offerInstall()
{
    mLink->send(
        versionInfoMessage(mVersions->installedVersion(), mVersions->targetVersion(), VersionOffer::Install));
    const LauncherReply reply = mLink->readReply();
    pause(mOptions.installOfferWait);
    if (!reply.has("IsInstall")) {
        return false;
    }
    return installPackages();
}

void UpdateEngine::openNextEdition()
{
    openVersionManager(mEditions.front());
    runEdition();
}

void UpdateEngine::runEdition()
{
    if (checkVersionFile()) {
        step();
        pause(std::chrono::milliseconds(500));
    }
}

std::string UpdateEngine::packageFolder() const
{
    return mWorkFolder + mVersions->code() + "/";
}

void UpdateEngine::collectPackages()
{
    mPackages.clear();
    mDiskSearch.search(packageFolder(), "*.kv");
    for (const std::string& path : mDiskSearch.foundFiles()) {
        const std::string fileName = path.substr(path.rfind('/') + 1);
        const auto ending = fileName.rfind(".kv");
        if (ending == std::string::npos || ending + 3 != fileName.size()) {
            continue;  // "*.kv" also matches "a.kv.old" and "1.0.2.KV": not packages
        }
        mPackages.push_back({fileName.substr(0, ending), path});
    }
    const auto dropIf = [this](auto condition) {
        const auto kept =
            std::stable_partition(mPackages.begin(), mPackages.end(),
                                  [&](const PackageFile& package) { return !condition(package); });
        for (auto it = kept; it != mPackages.end(); ++it) {
            removeFile(it->path);
        }
        mPackages.erase(kept, mPackages.end());
    };
    const std::string target = mVersions->targetVersion();
    const std::string installed = mVersions->installedVersion();
    dropIf([&](const PackageFile& package) { return !isSafeVersionId(package.name); });
    std::stable_sort(mPackages.begin(), mPackages.end(),
                     [](const PackageFile& a, const PackageFile& b) { return packageLess(a.name, b.name); });
    dropIf([&](const PackageFile& package) { return !versionLess(package.name, target); });
    dropIf([&](const PackageFile& package) { return versionLess(package.name, installed); });
}

bool UpdateEngine::scanPackages()
{
    collectPackages();
    if (!mPackages.empty()) {
        const UpdateState state = mVersions->readUpdateState(mPackages.back().name);
        if (state.state == "false") {
            mPackages.pop_back();
        } else if (state.update == "true") {
            startSelfUpdater();
            mHandedOver = true;
            return false;
        }
    }
    return !mPackages.empty();
}

bool UpdateEngine::reportUpdateSuccess()
{
    mEditions.erase(mEditions.begin());
    if (!mEditions.empty()) {
        openNextEdition();
        return true;
    }
    const Json::Value message = updateSuccessMessage(mVersions->installedVersion());
    if (!mLink->send(message)) {
        reportError(launcher_errors::kSuccessFirstSendFailed);
        return false;
    }
    if (!mLink->send(message)) {
        reportError(launcher_errors::kSuccessSecondSendFailed);
        return false;
    }
    const LauncherReply reply = mLink->readReply();
    if (reply.status == ReplyStatus::RecvFailed) {
        reportError(launcher_errors::kSuccessRecvFailed);
        return false;
    }
    if (reply.status == ReplyStatus::NotJson) {
        reportError(launcher_errors::kSuccessReplyNotJson);
        return false;
    }
    if (!reply.has("OpenSoftware")) {
        reportError(launcher_errors::kSuccessNotOpened);
        return false;
    }
    startMainProgram();
    return true;
}

bool UpdateEngine::reportNetworkFailure()
{
    if (!mLink->send(networkAnomaliesMessage())) {
        reportError(launcher_errors::kAnomalySendFailed);
        return false;
    }
    const LauncherReply reply = mLink->readReply();
    if (reply.status == ReplyStatus::RecvFailed) {
        reportError(launcher_errors::kAnomalyRecvFailed);
        return false;
    }
    if (reply.status == ReplyStatus::NotJson) {
        reportError(launcher_errors::kAnomalyReplyNotJson);
        return false;
    }
    if (reply.has("OpenSoftware")) {
        startMainProgram();
    }
    return true;
}

void UpdateEngine::reportError(std::string_view utf8Text)
{
    if (mLink) {
        mLink->reportError(utf8Text);
    }
}

bool UpdateEngine::reportExit()
{
    return mLink->send(exitMessage());
}

void UpdateEngine::writeLog(std::string_view stepText, std::string_view version)
{
    appendUpdateLog(mOptions.engineFolder, mOptions.programWord,
                    mVersions ? mVersions->installedVersion() : "", version, stepText);
}

void UpdateEngine::startMainProgram()
{
    if (!mOptions.startProgram(mInstallFolder + mSoftwareName + ".exe", {"UpdateSuccess"}, mInstallFolder)) {
        os::logLine("update engine: the main program could not be started");
    }
}

void UpdateEngine::startSelfUpdater()
{
    if (!mOptions.startProgram(mInstallFolder + "KV_UpgraderSelf.exe", {mArgument}, mInstallFolder)) {
        os::logLine("update engine: KV_UpgraderSelf.exe could not be started");
    }
}

int runEngine(UpdateEngine& engine, const std::string& argument)
{
    if (!argument.empty() && engine.start(argument) && engine.checkVersionFile()) {
        engine.step();
        pause(std::chrono::milliseconds(500));
    }
    return 0;
}

int runUpdateEngine(const std::string& argument, UpdateEngineOptions options)
{
    UpdateEngine engine(std::move(options));
    return runEngine(engine, argument);
}
