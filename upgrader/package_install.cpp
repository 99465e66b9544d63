// The install of downloaded packages: each is decrypted and checked before anything is
// deleted, then the files its version removes go, the archive is unpacked into the install
// folder, the programs of its "exe" folder are renamed into place, and the version is marked
// installed. A failing step keeps version.json and the package and is reported.
#include "upgrader/update_engine.h"

#include "platform/os/log.h"
#include "platform/os/text_encoding.h"
#include "platform/os/process_tools.h"
#include "platform/os/zip_front.h"

#include <filesystem>
#include <functional>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A remove-list name below its base folder: not empty, not ".", not absolute, no ".." part,
// and not reaching outside the base through a link.
std::optional<fs::path> pathBelow(const std::string& base, std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    const fs::path relative(name);
    if (name.empty() || relative.is_absolute() || name.find(':') != std::string::npos) {
        return std::nullopt;
    }
    for (const fs::path& part : relative) {
        if (part == "..") {
            return std::nullopt;
        }
    }
    const fs::path normal = relative.lexically_normal();
    if (normal.empty() || normal == ".") {
        return std::nullopt;
    }
    std::error_code error;
    const fs::path root = fs::weakly_canonical(base, error);
    const fs::path target = fs::weakly_canonical(fs::path(base) / normal, error);
    if (error) {
        return std::nullopt;
    }
    const auto [rootEnd, targetAt] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    if (rootEnd != root.end() || target == root) {
        return std::nullopt;
    }
    return fs::path(base) / normal;
}

// Every entry of the archive below the folder; false when the archive cannot be opened or an
// entry fails.
bool extractZip(const std::function<void(double)>& progress, const std::string& zipPath,
                const std::string& destFolder)
{
    auto archive = zipfront::zipOpen(os::utf8ToWide(zipPath));
    if (!archive) {
        return false;
    }
    zipfront::zipSetBaseFolder(archive.get(), os::utf8ToWide(destFolder));
    zipfront::ZipItem count;
    zipfront::zipGetItem(archive.get(), -1, count);
    bool ok = true;
    for (int i = 0; i < count.index; ++i) {
        zipfront::ZipItem item;
        if (zipfront::zipGetItem(archive.get(), i, item) != zipfront::ZipResult::Ok ||
            zipfront::zipExtractItem(archive.get(), i, item.name) != zipfront::ZipResult::Ok) {
            os::logLine("install: entry " + std::to_string(i) + " of " + zipPath + " could not be unpacked");
            ok = false;
        }
        progress(static_cast<double>(i + 1) / count.index * 100.0);
    }
    return zipfront::zipClose(std::move(archive)) == zipfront::ZipResult::Ok && ok;
}

// Moves the folder's content into the target folder: files are renamed over what is there
// (a running program keeps its old file), folders are merged.
bool moveContent(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::create_directories(to, error);
    bool ok = !error;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
        const fs::path target = to / entry.path().filename();
        if (entry.is_directory() && !entry.is_symlink()) {
            ok = moveContent(entry.path(), target) && ok;
            continue;
        }
        std::error_code moved;
        fs::rename(entry.path(), target, moved);
        if (moved) {
            os::logLine("install: cannot move " + entry.path().string() + ": " + moved.message());
            ok = false;
        }
    }
    return ok && !error;
}

}  // namespace

bool UpdateEngine::installPackages()
{
    killProcessByName(mSoftwareName + ".exe");
    for (const PackageFile& package : mPackages) {
        const std::string& version = package.name;
        writeLog("StartInstall", version);
        const std::string zipPath = package.path.substr(0, package.path.rfind(".kv")) + ".zip";

        if (!mVersions->decryptPackage(package.path, zipPath)) {
            deletePackageFiles(zipPath);
            writeLog("Decrypt is error", version);
            reportError(launcher_errors::kDecryptFailed);
            return false;
        }
        const auto removeZip = [&zipPath] {
            std::error_code ignored;
            fs::remove(zipPath, ignored);
        };
        if (!removeListedFiles(mVersions->readRemoveList(version))) {
            removeZip();
            writeLog("RemoveFile is error", version);
            reportError(launcher_errors::kRemoveFailed);
            return false;
        }
        const auto progress = [this, &version](double percent) { sendFinalProgress(version, percent); };
        if (!extractZip(progress, zipPath, mWorkFolder)) {
            removeZip();
            writeLog("Unzip is error", version);
            reportError(launcher_errors::kUnzipFailed);
            return false;
        }
        if (!moveIntoPlace(mInstallFolder, version)) {
            removeZip();
            writeLog("MoveFile is error", version);
            reportError(launcher_errors::kMoveFailed);
            return false;
        }
        deletePackageFiles(zipPath);
        mVersions->eraseRemoveEntry(version);
        writeLog("EndInstall", version);
        if (mVersions->installedVersion() == mVersions->targetVersion()) {
            break;
        }
    }
    return finishInstall();
}

bool UpdateEngine::finishInstall()
{
    if (mVersions->installedVersion() == mVersions->targetVersion()) {
        return reportUpdateSuccess();
    }
    step();
    return true;
}

bool UpdateEngine::moveIntoPlace(const std::string& installFolder, const std::string& version)
{
    const fs::path programs = fs::path(mWorkFolder) / "exe";
    std::error_code error;
    if (fs::is_directory(programs, error)) {
        if (!moveContent(programs, installFolder)) {
            return false;
        }
        fs::remove_all(programs, error);
    }
    mVersions->writeIdFile(version);
    mVersions->dropFirstPending();
    return true;
}

bool UpdateEngine::removeListedFiles(const std::vector<RemoveGroup>& groups)
{
    for (const RemoveGroup& group : groups) {
        const std::string& base = group.kind == "exe" ? mOptions.engineFolder : mWorkFolder;
        for (const std::string& name : group.files) {
            const auto path = pathBelow(base, name);
            if (!path) {
                os::logLine("install: the remove list's name \"" + name + "\" is refused");
                continue;
            }
            std::error_code error;
            if (!fs::exists(fs::symlink_status(*path, error))) {
                continue;
            }
            fs::remove_all(*path, error);
            if (error) {
                os::logLine("install: cannot delete " + path->string() + ": " + error.message());
                return false;
            }
        }
    }
    return true;
}

void UpdateEngine::deletePackageFiles(const std::string& zipPath)
{
    std::error_code ignored;
    fs::remove(zipPath, ignored);
    fs::remove(zipPath.substr(0, zipPath.rfind(".zip")) + ".kv", ignored);
}

void UpdateEngine::sendFinalProgress(const std::string& version, double percent)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    mLink->send(installProgressMessage(version, percent, mVersions->targetVersion()));
}
