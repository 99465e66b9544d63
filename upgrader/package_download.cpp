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

const Json::Value& member(const Json::Value& value, const char* name)
{
    return value.isObject() && value.isMember(name) ? value[name] : Json::Value::nullSingleton();
}

std::string text(const Json::Value& value, const char* name)
{
    const Json::Value& found = member(value, name);
    return found.isString() ? found.asString() : std::string();
}

std::string pendingId(const Json::Value& pending, Json::ArrayIndex index)
{
    const Json::Value& versions = member(pending, "update");
    if (!versions.isArray() || index >= versions.size()) {
        return {};
    }
    return text(member(versions[index], "updateJson"), "ID");
}

}  // namespace

bool UpdateEngine::downloadPackages()
{
    mVersions->buildUpdateList();
    if (!mVersions->downloadUpdateList()) {
        os::logLine("download pass: the update list could not be fetched");
    }
    mDownloadList = readJsonFile(mVersions->pendingListPath());
    const std::string id = pendingId(mDownloadList, 0);
    if (!isSafeVersionId(id)) {
        os::logLine("download pass: no waiting version");
        return false;
    }
    mVersions->writeUpdateState(id, "false", "false");
    mVersions->setProcessedVersion(id);
    writeLog("StartDownload", id);

    const Json::Value updateList = readJsonFile(mVersions->updateListPath());
    const Json::Value& lists = member(updateList, id.c_str());
    mVersions->addRemoveEntry(id, member(lists, "Remove"));

    const std::string packagePath = packageFolder() + id + ".kv";
    std::string fileCode;
    std::string updateState;
    bool downloaded = false;
    const Json::Value& entries = member(lists, "Add");
    for (Json::ArrayIndex i = 0; entries.isArray() && i < entries.size(); ++i) {
        const std::string url = text(entries[i], "DownPath");
        fileCode = text(entries[i], "FileCode");
        updateState = text(entries[i], "UpdateState");
        std::error_code ignored;
        std::filesystem::create_directories(packageFolder(), ignored);
        CurlDown download;
        mCurrentDownload = &download;
        downloaded = download.downloadWithProgress([this](double percent) { sendDownloadProgress(percent); },
                                                   url, packagePath);
        mCurrentDownload = nullptr;
        std::this_thread::sleep_for(mOptions.afterDownloadPause);
    }
    if (downloaded) {
        const Json::Value& versions = member(mDownloadList, "update");
        mLastVersion = !versions.isArray() || versions.size() < 2;
        mVersions->dropFirstPending();
    }

    if (md5HexOfFile(packagePath) != std::optional<std::string>(fileCode)) {
        writeLog("Md5 is error", id);
        std::error_code ignored;
        std::filesystem::remove(packagePath, ignored);
        reportError(launcher_errors::kPackageDamaged);
        return true;
    }
    mVersions->writeUpdateState(id, "true", updateState);
    writeLog("EndDownload", id);
    if (updateState == "remove") {
        startSelfUpdater();
        mHandedOver = true;
        return true;
    }
    if (updateState == "remove_self") {
        mLastVersion = true;
    }
    if (mLastVersion) {
        step();
    } else {
        downloadPackages();
    }
    return true;
}

void UpdateEngine::sendDownloadProgress(double percent)
{
    const Json::Value& versions = member(mDownloadList, "update");
    const std::string last =
        versions.isArray() && !versions.empty() ? pendingId(mDownloadList, versions.size() - 1) : "";
    const Json::Value message = downloadProgressMessage(mVersions->processedVersion(), percent, last);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    mLink->send(message);
    if (!progressWantsReply(percent)) {
        return;
    }
    const LauncherReply reply = mLink->readReply();
    if (reply.has("DownloadPause")) {
        const Json::Value& pause = reply.value["DownloadPause"];
        mPaused = pause.isConvertibleTo(Json::booleanValue) && pause.asBool();
        if (mCurrentDownload != nullptr) {
            mCurrentDownload->mStop = mPaused.load();
        }
    } else if (reply.has("OpenSoftware") && !isProcessRunning(mSoftwareName + ".exe")) {
        startMainProgram();
    }
}
