/*
 * Runs one update session as a loop of stages, where each stage method returns the next until End.
 * start parses the argument, calls InstallSwap::recover, picks the endpoints, connects to the
 * launcher and tests the network. Then, for each edition, the version file is downloaded, local
 * packages are scanned, and the launcher is asked to approve a download or an install. The
 * launcher answers through the presence of a key in its reply. The stages share the link, the
 * version manager, the package list and the edition list, so versions_ must be open before any
 * stage runs.
 */
#include "upgrader/update_engine.h"

#include "platform/os/log.h"
#include "platform/os/process.h"
#include "upgrader/install_swap.h"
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

// Rejects names that are empty or that contain "..", a slash, a backslash or a control character.
// For example, "KV" passes, while "../KV" and "a/b" do not; the name is later joined to the
// install folder.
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
    : options_(std::move(options))
{
    // Tests can supply their own startProgram; otherwise programs are started detached through the
    // platform layer.
    if (!options_.startProgram) {
        options_.startProgram = startDetachedProgram;
    }
}

UpdateEngine::~UpdateEngine() = default;

int UpdateEngine::run(const std::string& argument)
{
    // The result is 0 on every path, a rejected argument included, so the exit code carries no
    // outcome.
    if (argument.empty() || !start(argument)) {
        return 0;
    }
    Stage stage = Stage::CheckVersionFile;
    while (stage != Stage::End) {
        stage = runStage(stage);
    }
    // The closing 500 ms pause happens only when a version file was downloaded in this run.
    if (versionChecked_) {
        pause(std::chrono::milliseconds(500));
    }
    return 0;
}

UpdateEngine::Stage UpdateEngine::runStage(Stage stage)
{
    switch (stage) {
    case Stage::CheckVersionFile:
        return checkVersionFile();
    case Stage::Step:
        return step();
    case Stage::FinishEdition:
        return finishEdition();
    case Stage::OpenNextEdition:
        return openNextEdition();
    case Stage::OfferUpdate:
        return offerUpdate();
    case Stage::DownloadPass:
        return downloadPackages();
    case Stage::OfferInstall:
        return offerInstall();
    case Stage::Install:
        return installPackages();
    case Stage::ReportSuccess:
        return reportUpdateSuccess();
    case Stage::End:
        break;
    }
    return Stage::End;
}

// Start

bool UpdateEngine::start(const std::string& argument)
{
    const auto star = argument.find('*');
    if (star == std::string::npos) {
        os::logLine("update engine: the argument holds no '*'");
        return false;
    }
    const std::string edition = argument.substr(0, star);
    argument_ = argument;
    installFolder_ = argument.substr(star + 1);
    if (!installFolder_.empty() && installFolder_.back() != '/') {
        installFolder_ += '/';
    }
    workFolder_ = installFolder_;
    // Before anything can start the main program, the files must be one version.
    InstallSwap::recover(installFolder_);
    loadNetworkConfig();
    return connectAndIdentify(edition);
}

void UpdateEngine::loadNetworkConfig()
{
    // A missing or unparsable network.json silently yields the built-in endpoints.
    endpoints_ =
        readNetworkConfig(workFolder_ + "res/Version/network.json").value_or(UpdateEndpoints::builtIn());
}

bool UpdateEngine::connectAndIdentify(const std::string& edition)
{
    // The order matters: errors can only be reported once link_ exists, and the software name must
    // be known before a network failure can start the main program.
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
    editionIndex_ = found.index;
    // The index from the edition table picks the server folder, and the edition list then holds
    // only this edition's code.
    serverFolderUrl_ = editionFolder(endpoints_, found.index);
    editions_ = {found.code};
    openVersionManager(found.code);
    return true;
}

bool UpdateEngine::connectLauncher()
{
    link_ = std::make_unique<LauncherLink>(options_.launcherPort);
    return link_->connect();
}

bool UpdateEngine::requestSoftwareInfo()
{
    if (!link_->send(softwareInfoMessage())) {
        return false;
    }
    const LauncherReply reply = link_->readReply();
    // A missing or non-string SoftwareName fails identification, as does a name that
    // isPlainProgramName rejects.
    if (!reply.has("SoftwareName") || !reply.value["SoftwareName"].isString()) {
        return false;
    }
    const std::string name = reply.value["SoftwareName"].asString();
    if (!isPlainProgramName(name)) {
        os::logLine("update engine: the launcher's software name is no plain file name");
        return false;
    }
    softwareName_ = name;
    return true;
}

bool UpdateEngine::testNetwork()
{
    const std::string testFile = workFolder_ + "res/test.json";
    // Any earlier test file is deleted and res is created, so the test starts from no file and the
    // download has a folder to write into.
    removeFile(testFile);
    std::error_code ignored;
    std::filesystem::create_directories(workFolder_ + "res", ignored);
    return VersionManager::downloadToFile(endpoints_.networkTestFile, testFile);
}

void UpdateEngine::openVersionManager(const std::string& code)
{
    versions_ = std::make_unique<VersionManager>(workFolder_, std::string(), code);
    paused_ = false;
}

// Stages

UpdateEngine::Stage UpdateEngine::checkVersionFile()
{
    // When code() is "KVPK-BT-JR" this URL equals the network test file: update base +
    // "/KV_Beat/KVPK-BT-JR.json".
    versions_->setVersionFileUrl(serverFolderUrl_ + versions_->code() + ".json");
    if (versions_->downloadVersionFile()) {
        versionChecked_ = true;
        return Stage::Step;
    }
    if (logsNetworkFailures()) {
        writeLog("error = download versionck", kFallbackVersion);
    }
    // On a failed download the launcher is told, and it may ask for the main program to start
    // before the session ends.
    reportNetworkFailure();
    pause(std::chrono::milliseconds(200));
    return Stage::End;
}

UpdateEngine::Stage UpdateEngine::step()
{
    if (!versions_->buildUpdateList()) {
        reportStateNotWritten();
        return Stage::End;
    }
    const Scan scan = scanPackages();
    if (scan == Scan::HandedOver) {
        return Stage::End;
    }
    // Found packages lead to the install offer only while the installed and target versions
    // differ; otherwise finishEdition decides.
    const bool ready = scan == Scan::Ready && versions_->installedVersion() != versions_->targetVersion();
    return ready ? Stage::OfferInstall : Stage::FinishEdition;
}

UpdateEngine::Stage UpdateEngine::finishEdition()
{
    // An edition still below target goes to the download offer. One at target is dropped, and the
    // next edition, if any, is opened.
    if (versions_->installedVersion() != versions_->targetVersion()) {
        return Stage::OfferUpdate;
    }
    editions_.erase(editions_.begin());
    if (!editions_.empty()) {
        return Stage::OpenNextEdition;
    }
    startMainProgram();
    reportExit();
    return Stage::End;
}

UpdateEngine::Stage UpdateEngine::openNextEdition()
{
    openVersionManager(editions_.front());
    return Stage::CheckVersionFile;
}

UpdateEngine::Stage UpdateEngine::offerUpdate()
{
    link_->send(
        versionInfoMessage(versions_->installedVersion(), versions_->targetVersion(), VersionOffer::Update));
    // Only the presence of IsUpdate counts, not its value; any reply without it ends the session.
    return link_->readReply().has("IsUpdate") ? Stage::DownloadPass : Stage::End;
}

UpdateEngine::Stage UpdateEngine::offerInstall()
{
    link_->send(
        versionInfoMessage(versions_->installedVersion(), versions_->targetVersion(), VersionOffer::Install));
    const LauncherReply reply = link_->readReply();
    // The installOfferWait pause runs whatever the launcher answered.
    pause(options_.installOfferWait);
    return reply.has("IsInstall") ? Stage::Install : Stage::End;
}

UpdateEngine::Stage UpdateEngine::afterInstall()
{
    // Below target the engine goes back to Step, which rebuilds the list and rescans for further
    // packages.
    return versions_->installedVersion() == versions_->targetVersion() ? Stage::ReportSuccess : Stage::Step;
}

UpdateEngine::Stage UpdateEngine::reportUpdateSuccess()
{
    editions_.erase(editions_.begin());
    if (!editions_.empty()) {
        return Stage::OpenNextEdition;
    }
    const Json::Value message = updateSuccessMessage(versions_->installedVersion());
    // The success message is sent twice, and each failure has its own error code. Only a JSON
    // reply holding OpenSoftware starts the main program.
    if (!link_->send(message)) {
        reportError(launcher_errors::kSuccessFirstSendFailed);
        return Stage::End;
    }
    if (!link_->send(message)) {
        reportError(launcher_errors::kSuccessSecondSendFailed);
        return Stage::End;
    }
    const LauncherReply reply = link_->readReply();
    if (reply.status == ReplyStatus::RecvFailed) {
        reportError(launcher_errors::kSuccessRecvFailed);
    } else if (reply.status == ReplyStatus::NotJson) {
        reportError(launcher_errors::kSuccessReplyNotJson);
    } else if (!reply.has("OpenSoftware")) {
        reportError(launcher_errors::kSuccessNotOpened);
    } else {
        startMainProgram();
    }
    return Stage::End;
}

// Packages

std::string UpdateEngine::packageFolder() const
{
    return workFolder_ + versions_->code() + "/";
}

void UpdateEngine::collectPackages()
{
    // The package list is rebuilt from disk on each scan, and each package is named by its file
    // name without ".kv": "/w/KVPK-BT-JR/1.0.2.kv" gives "1.0.2".
    packages_.clear();
    diskSearch_.search(packageFolder(), "*.kv");
    for (const std::string& path : diskSearch_.foundFiles()) {
        const std::string fileName = path.substr(path.rfind('/') + 1);
        const auto ending = fileName.rfind(".kv");
        if (ending == std::string::npos || ending + 3 != fileName.size()) {
            continue;  // "*.kv" also matches "a.kv.old" and "1.0.2.KV": not packages
        }
        packages_.push_back({fileName.substr(0, ending), path});
    }
    // stable_partition moves the rejected packages to the end, keeping the rest in order. dropIf
    // also deletes the rejected files from disk, so later runs never see them.
    const auto dropIf = [this](auto condition) {
        const auto kept =
            std::stable_partition(packages_.begin(), packages_.end(),
                                  [&](const PackageFile& package) { return !condition(package); });
        for (auto it = kept; it != packages_.end(); ++it) {
            removeFile(it->path);
        }
        packages_.erase(kept, packages_.end());
    };
    const std::string target = versions_->targetVersion();
    const std::string installed = versions_->installedVersion();
    // The filters run in this order: names isSafeVersionId rejects are removed before sorting,
    // then names versionLess does not place before the target, then names it places before the
    // installed version.
    dropIf([&](const PackageFile& package) { return !isSafeVersionId(package.name); });
    std::stable_sort(packages_.begin(), packages_.end(),
                     [](const PackageFile& a, const PackageFile& b) { return packageLess(a.name, b.name); });
    dropIf([&](const PackageFile& package) { return !versionLess(package.name, target); });
    dropIf([&](const PackageFile& package) { return versionLess(package.name, installed); });
}

UpdateEngine::Scan UpdateEngine::scanPackages()
{
    collectPackages();
    if (!packages_.empty()) {
        // Only the last package after the sort is checked. A state of "false" drops it from this
        // install, and an update flag of "true" hands the session to the self updater instead.
        const UpdateState state = versions_->readUpdateState(packages_.back().name);
        if (state.state == "false") {
            packages_.pop_back();
        } else if (state.update == "true") {
            startSelfUpdater();
            return Scan::HandedOver;
        }
    }
    return packages_.empty() ? Scan::NoneReady : Scan::Ready;
}

// Reports

void UpdateEngine::reportNetworkFailure()
{
    if (!link_->send(networkAnomaliesMessage())) {
        reportError(launcher_errors::kAnomalySendFailed);
        return;
    }
    const LauncherReply reply = link_->readReply();
    // A reply holding OpenSoftware starts the main program; receive and parse failures only report
    // errors.
    if (reply.status == ReplyStatus::RecvFailed) {
        reportError(launcher_errors::kAnomalyRecvFailed);
    } else if (reply.status == ReplyStatus::NotJson) {
        reportError(launcher_errors::kAnomalyReplyNotJson);
    } else if (reply.has("OpenSoftware")) {
        startMainProgram();
    }
}

void UpdateEngine::reportStateNotWritten()
{
    os::logLine("update engine: a state file under " + versions_->updateInfoFolder() + " cannot be written");
    reportError(launcher_errors::kMoveFailed);
}

void UpdateEngine::reportError(std::string_view utf8Text)
{
    // link_ is null until connectLauncher runs, and errors reported before then are dropped.
    if (link_) {
        link_->reportError(utf8Text);
    }
}

void UpdateEngine::reportExit()
{
    link_->send(exitMessage());
}

void UpdateEngine::writeLog(std::string_view stepText, std::string_view version)
{
    // Without a version manager, the log records an empty installed version.
    appendUpdateLog(options_.engineFolder, options_.programWord,
                    versions_ ? versions_->installedVersion() : "", version, stepText);
}

// Programs

void UpdateEngine::startProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    // Program paths are relative to the install folder, which is also the working folder; a
    // failure to start is only logged.
    if (!options_.startProgram(installFolder_ + program, arguments, installFolder_)) {
        os::logLine("update engine: " + program + " could not be started");
    }
}

void UpdateEngine::startMainProgram()
{
    startProgram(softwareName_ + ".exe", {"UpdateSuccess"});
}

void UpdateEngine::startSelfUpdater()
{
    // The self updater gets the same edition*folder argument this engine was started with.
    startProgram("KV_UpgraderSelf.exe", {argument_});
}

int runUpdateEngine(const std::string& argument, UpdateEngineOptions options)
{
    UpdateEngine engine(std::move(options));
    return engine.run(argument);
}
