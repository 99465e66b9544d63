// The install of downloaded packages: each is checked (origin when a publisher key is set,
// MAC, every archive entry) and unpacked beside the running program before anything in the
// install changes; then the files its version removes and replaces are renamed aside, the new
// files renamed into place, and the version file written, which commits the version. A failing
// step leaves the previous version whole and is reported.
#include "upgrader/update_engine.h"

#include "platform/os/log.h"
#include "platform/os/process_tools.h"
#include "shell/deployment_settings.h"
#include "upgrader/install_swap.h"
#include "upgrader/package_signature.h"

#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Each removal is preceded by installFileStep(). Failures, a missing file included, are swallowed
// through the error_code, so callers cannot tell whether anything was deleted.
void removeFile(const std::string& path)
{
    installFileStep();
    std::error_code ignored;
    fs::remove(path, ignored);
}

}  // namespace

UpdateEngine::Stage UpdateEngine::installPackages()
{
    // Any running main program, named by the launcher's SoftwareName, is killed before the first
    // package touches the install.
    killProcessByName(softwareName_ + ".exe");
    // packages_ comes in ascending order from collectPackages, and each package must be Installed
    // before the next is tried. The first Refused or Failed package ends the run without
    // afterInstall. Reaching the target version stops the loop even when packages remain.
    for (const PackageFile& package : packages_) {
        if (installPackage(package) != InstallResult::Installed) {
            return Stage::End;
        }
        if (versions_->installedVersion() == versions_->targetVersion()) {
            break;
        }
    }
    return afterInstall();
}

UpdateEngine::InstallResult UpdateEngine::installPackage(const PackageFile& package)
{
    const std::string& version = package.name;
    writeLog("StartInstall", version);
    // The zip path comes from the package path: "/a/KVPK-BT-JR/1.0.2.kv" gives
    // "/a/KVPK-BT-JR/1.0.2.zip", and rfind uses the last ".kv".
    const std::string zipPath = package.path.substr(0, package.path.rfind(".kv")) + ".zip";
    // A Refused result differs from Failed in that it deletes the .kv and its zip, so the package
    // is not installed again. The Failed paths keep the .kv file.
    const auto refuse = [&](std::string_view logText, std::string_view error) {
        deletePackageFiles(package.path);
        writeLog(logText, version);
        reportError(error);
        return InstallResult::Refused;
    };

    // An explicit option wins over the deployment setting, and an empty key means no origin check
    // at all. A bad signature reports the same error as a failed decrypt.
    const std::string publicKey = options_.packagePublicKey.value_or(
        DeploymentSettings::installed().value("packagePublicKey", "KV_PACKAGE_PUBLIC_KEY", ""));
    if (!publicKey.empty()) {
        const SignatureCheck origin =
            checkPackageSignature(package.path, versions_->code(), version, publicKey);
        if (origin != SignatureCheck::Valid) {
            os::logLine(origin == SignatureCheck::KeyUnusable
                            ? "install: the setting packagePublicKey is no 64-digit hexadecimal key"
                            : "install: the package " + package.path + " is not signed by the publisher");
            return refuse("Signature is error", launcher_errors::kDecryptFailed);
        }
    }
    installFileStep();
    if (!versions_->decryptPackage(package.path, zipPath)) {
        return refuse("Decrypt is error", launcher_errors::kDecryptFailed);
    }

    InstallSwap swap(installFolder_, options_.engineFolder, version, versions_->versionPath());
    const auto progress = [this, &version](double percent) { sendFinalProgress(version, percent); };
    const InstallSwap::StageResult staged = swap.stage(zipPath, progress);
    // The decrypted zip is deleted whatever staging returned, so it never outlives this call.
    removeFile(zipPath);
    if (staged == InstallSwap::StageResult::Refused) {
        return refuse("Unzip is error", launcher_errors::kUnzipFailed);
    }
    if (staged != InstallSwap::StageResult::Staged) {
        writeLog("Unzip is error", version);
        reportError(launcher_errors::kUnzipFailed);
        return InstallResult::Failed;
    }

    const InstallSwap::SwapResult swapped = swap.swap(versions_->readRemoveList(version));
    if (swapped == InstallSwap::SwapResult::RemoveFailed) {
        writeLog("RemoveFile is error", version);
        reportError(launcher_errors::kRemoveFailed);
        return InstallResult::Failed;
    }
    // commit runs only when swap succeeded, and writing the version file inside it is what commits
    // the version. Either failure reports kMoveFailed.
    if (swapped == InstallSwap::SwapResult::MoveFailed ||
        !swap.commit([this, &version] { return versions_->writeIdFile(version); })) {
        writeLog("MoveFile is error", version);
        reportError(launcher_errors::kMoveFailed);
        return InstallResult::Failed;
    }
    // From here the version is installed. The bookkeeping writes below only log on failure and
    // never change the Installed result.
    installFileStep();
    if (!versions_->dropFirstPending()) {
        os::logLine("install: temp.json cannot be written; the next run rebuilds it");
    }
    deletePackageFiles(package.path);
    installFileStep();
    if (!versions_->eraseRemoveEntry(version)) {
        os::logLine("install: remove_list.json cannot be written; it keeps the entry of " + version);
    }
    writeLog("EndInstall", version);
    return InstallResult::Installed;
}

void UpdateEngine::deletePackageFiles(const std::string& kvPath)
{
    removeFile(kvPath.substr(0, kvPath.rfind(".kv")) + ".zip");
    removeFile(kvPath);
}

void UpdateEngine::sendFinalProgress(const std::string& version, double percent)
{
    // Each progress callback sleeps 50 ms before sending, so staging slows by 50 ms for every
    // reported percentage.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    link_->send(installProgressMessage(version, percent, versions_->targetVersion()));
}
