// UpdateEngine: the update engine's whole flow on the calling thread: connect back to the
// launcher and learn the main program's name, test the network, compare the installed version
// with the server's list, then offer the update (download passes), offer to install downloaded
// packages, or start the main program with "UpdateSuccess". The flow is one loop over named
// stages; each stage returns the next one and never calls another stage.
#pragma once

#include "platform/os/disk_info.h"
#include "upgrader/launcher_link.h"
#include "upgrader/update_endpoints.h"
#include "upgrader/version_manager.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CurlDown;

// Starts a program detached with its arguments and working folder; false when it cannot.
using ProgramStarter = std::function<bool(
    const std::string& program, const std::vector<std::string>& arguments, const std::string& folder)>;

struct UpdateEngineOptions {
    std::string engineFolder;                 // ends in "/": the update log and "exe" names
    std::string programWord = "KV_Upgrader";  // the log's program word
    std::uint16_t launcherPort = kLauncherStatusPort;
    std::chrono::milliseconds installOfferWait{500};     // pause before the install offer's reply is read
    std::chrono::milliseconds afterDownloadPause{1500};  // pause after each package download
    ProgramStarter startProgram;                         // empty: os::startDetached
    // The publisher's public key (hex); nothing: the deployment setting "packagePublicKey".
    // With a key, only packages signed with its private key are installed.
    std::optional<std::string> packagePublicKey;
};

// A name the launcher may give as the main program: a plain file name (no folder
// separators, no "..", no control characters).
bool isPlainProgramName(const std::string& name);

class UpdateEngine {
public:
    explicit UpdateEngine(UpdateEngineOptions options);
    virtual ~UpdateEngine();
    UpdateEngine(const UpdateEngine&) = delete;
    UpdateEngine& operator=(const UpdateEngine&) = delete;

    // Finishes or rolls back an install that a previous run left half done, starts, and runs
    // the stages until one ends the flow. Returns the exit code (always 0).
    int run(const std::string& argument);

protected:
    enum class Stage {
        CheckVersionFile,  // fetch the edition's version list
        Step,              // rebuild the update list, scan the packages, choose the offer
        FinishEdition,     // nothing to install: offer the update, or the edition is done
        OpenNextEdition,
        OfferUpdate,
        DownloadPass,  // one waiting version
        OfferInstall,
        Install,
        ReportSuccess,  // the target version is installed
        End,
    };

    struct PackageFile {
        std::string name;  // the version: the file name without ".kv"
        std::string path;
    };

    // What differs in the install-only engine.
    virtual Stage step();
    virtual Stage afterInstall();
    virtual bool logsNetworkFailures() const { return true; }

    // Lists the packages of the edition's folder that lie after the installed version and not
    // after the target; the others are deleted.
    void collectPackages();
    void startProgram(const std::string& program, const std::vector<std::string>& arguments);
    // A state file could not be replaced: logged, and the launcher told that a file failed.
    void reportStateNotWritten();

    // For the install-only engine's decisions.
    std::vector<PackageFile> packages_;
    std::unique_ptr<VersionManager> versions_;
    std::vector<std::string> editions_;
    std::string argument_;

private:
    Stage runStage(Stage stage);

    // Start
    bool start(const std::string& argument);
    void loadNetworkConfig();
    bool connectAndIdentify(const std::string& edition);
    bool connectLauncher();
    bool requestSoftwareInfo();
    bool testNetwork();
    void openVersionManager(const std::string& code);

    // Stages
    Stage checkVersionFile();
    Stage finishEdition();
    Stage openNextEdition();
    Stage offerUpdate();
    Stage downloadPackages();
    Stage offerInstall();
    Stage installPackages();
    Stage reportUpdateSuccess();

    // Packages
    enum class Scan { Ready, NoneReady, HandedOver };
    Scan scanPackages();
    enum class DownloadResult { NothingWaiting, StateNotWritten, Damaged, Verified };
    DownloadResult downloadPackage(const std::string& id, std::string& updateState);
    void sendDownloadProgress(double percent);
    enum class InstallResult { Installed, Refused, Failed };
    InstallResult installPackage(const PackageFile& package);
    void deletePackageFiles(const std::string& kvPath);
    void sendFinalProgress(const std::string& version, double percent);

    // Reports
    void reportNetworkFailure();
    void reportError(std::string_view utf8Text);
    void reportExit();
    void writeLog(std::string_view stepText, std::string_view version);

    // Programs
    void startMainProgram();
    void startSelfUpdater();

    std::string packageFolder() const;

    UpdateEngineOptions options_;
    DiskInfo diskSearch_;
    std::unique_ptr<LauncherLink> link_;
    std::atomic<CurlDown*> currentDownload_{nullptr};  // read by the download's progress thread
    std::atomic<bool> paused_{false};                  // written by the download's progress thread
    Json::Value downloadList_;                         // temp.json of the running download pass
    std::string installFolder_;
    std::string workFolder_;
    std::string serverFolderUrl_;
    std::string softwareName_;
    int editionIndex_ = 0;
    bool versionChecked_ = false;  // the flow reached the version list once
    UpdateEndpoints endpoints_;
};

int runUpdateEngine(const std::string& argument, UpdateEngineOptions options);
