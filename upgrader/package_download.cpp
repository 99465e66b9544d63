// The package download pass: one waiting version a pass. Its update list names the package;
// the package is downloaded (resuming, retried without end) while a progress thread reports
// to the launcher, which may pause it; the MD5 decides whether the version is kept, and the
// update list's "UpdateState" whether the next pass, the install offer or KV_UpgraderSelf
// follows.
#include "upgrader/update_engine.h"

#include "platform/os/log.h"
#include "shell/curl_down.h"
#include "shell/md5.h"
#include "upgrader/json_text.h"
#include "platform/os/process_tools.h"

#include <filesystem>
#include <thread>

namespace {

// A non-object or a missing member gives the shared null value, so lookups chain over any shape of
// JSON.
const Json::Value& member(const Json::Value& value, const char* name)
{
    return value.isObject() && value.isMember(name) ? value[name] : Json::Value::nullSingleton();
}

std::string text(const Json::Value& value, const char* name)
{
    const Json::Value& found = member(value, name);
    return found.isString() ? found.asString() : std::string();
}

// Reads update[index].updateJson.ID; any missing level gives an empty string.
std::string pendingId(const Json::Value& pending, Json::ArrayIndex index)
{
    const Json::Value& versions = member(pending, "update");
    if (!versions.isArray() || index >= versions.size()) {
        return {};
    }
    return text(member(versions[index], "updateJson"), "ID");
}

}  // namespace

UpdateEngine::Stage UpdateEngine::downloadPackages()
{
    if (!versions_->buildUpdateList()) {
        reportStateNotWritten();
        return Stage::End;
    }
    if (!versions_->downloadUpdateList()) {
        os::logLine("download pass: the update list could not be fetched");
    }
    downloadList_ = readJsonFile(versions_->pendingListPath());
    // Only the first waiting version is fetched in a pass; later ones come in later passes.
    const std::string id = pendingId(downloadList_, 0);
    std::string updateState;
    const DownloadResult result = downloadPackage(id, updateState);
    if (result == DownloadResult::StateNotWritten) {
        reportStateNotWritten();
    }
    if (result != DownloadResult::Verified) {
        return Stage::End;
    }
    // "remove" hands over to the self updater, and no further pass or install follows.
    if (updateState == "remove") {
        startSelfUpdater();
        return Stage::End;
    }
    const Json::Value& versions = member(downloadList_, "update");
    // The list was read before dropFirstPending, so a size of 2 means one version still waits and
    // another DownloadPass runs; a size of 1 goes to Step.
    const bool lastVersion = !versions.isArray() || versions.size() < 2 || updateState == "remove_self";
    return lastVersion ? Stage::Step : Stage::DownloadPass;
}

UpdateEngine::DownloadResult UpdateEngine::downloadPackage(const std::string& id, std::string& updateState)
{
    if (!isSafeVersionId(id)) {
        os::logLine("download pass: no waiting version");
        return DownloadResult::NothingWaiting;
    }
    // The version is marked not downloaded before any fetch, so a cut-short pass leaves it
    // recorded as incomplete.
    if (!versions_->writeUpdateState(id, "false", "false")) {
        return DownloadResult::StateNotWritten;
    }
    versions_->setProcessedVersion(id);
    writeLog("StartDownload", id);

    const Json::Value updateList = readJsonFile(versions_->updateListPath());
    const Json::Value& lists = member(updateList, id.c_str());
    if (!versions_->addRemoveEntry(id, member(lists, "Remove"))) {
        return DownloadResult::StateNotWritten;
    }

    const std::string packagePath = packageFolder() + id + ".kv";
    std::string fileCode;
    bool downloaded = false;
    const Json::Value& entries = member(lists, "Add");
    // Each entry downloads to the same packagePath and overwrites fileCode and updateState, so the
    // last entry's values are the ones checked below.
    for (Json::ArrayIndex i = 0; entries.isArray() && i < entries.size(); ++i) {
        const std::string url = text(entries[i], "DownPath");
        fileCode = text(entries[i], "FileCode");
        updateState = text(entries[i], "UpdateState");
        std::error_code ignored;
        std::filesystem::create_directories(packageFolder(), ignored);
        CurlDown download;
        // The pointer lets the progress callback pause this download; it is cleared before the
        // object goes out of scope.
        currentDownload_ = &download;
        downloaded = download.downloadWithProgress([this](double percent) { sendDownloadProgress(percent); },
                                                   url, packagePath);
        currentDownload_ = nullptr;
        std::this_thread::sleep_for(options_.afterDownloadPause);
    }
    // The version leaves the waiting list only after a finished download; a failed one stays first
    // for the next run.
    if (downloaded && !versions_->dropFirstPending()) {
        return DownloadResult::StateNotWritten;
    }

    // An empty optional never equals the engaged one, so a result without an MD5 counts as damaged
    // too.
    if (md5HexOfFile(packagePath) != std::optional<std::string>(fileCode)) {
        writeLog("Md5 is error", id);
        std::error_code ignored;
        std::filesystem::remove(packagePath, ignored);
        reportError(launcher_errors::kPackageDamaged);
        return DownloadResult::Damaged;
    }
    if (!versions_->writeUpdateState(id, "true", updateState)) {
        return DownloadResult::StateNotWritten;
    }
    writeLog("EndDownload", id);
    return DownloadResult::Verified;
}

void UpdateEngine::sendDownloadProgress(double percent)
{
    const Json::Value& versions = member(downloadList_, "update");
    // The last waiting id is reported as the version the whole update leads to.
    const std::string last =
        versions.isArray() && !versions.empty() ? pendingId(downloadList_, versions.size() - 1) : "";
    const Json::Value message = downloadProgressMessage(versions_->processedVersion(), percent, last);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    link_->send(message);
    // Near or at 100 % the launcher sends no answer, so reading here would block.
    if (!progressWantsReply(percent)) {
        return;
    }
    const LauncherReply reply = link_->readReply();
    if (reply.has("DownloadPause")) {
        const Json::Value& pause = reply.value["DownloadPause"];
        // A value that is not convertible to boolean counts as "not paused".
        paused_ = pause.isConvertibleTo(Json::booleanValue) && pause.asBool();
        if (CurlDown* download = currentDownload_.load(); download != nullptr) {
            download->setStop(paused_);
        }
    } else if (reply.has("OpenSoftware") && !isProcessRunning(softwareName_ + ".exe")) {
        startMainProgram();
    }
}
