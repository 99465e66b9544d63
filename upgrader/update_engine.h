// UpdateEngine: the update engine's whole flow on the calling thread, as nested calls: connect
// back to the launcher and learn the main program's name, test the network, compare the
// installed version with the server's list, then offer the update (download pass), offer to
// install downloaded packages, or start the main program with "UpdateSuccess".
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
};

struct PackageFile {
    std::string name;  // the version: the file name without ".kv"
    std::string path;
};

class UpdateEngine {
public:
    explicit UpdateEngine(UpdateEngineOptions options);
    virtual ~UpdateEngine() = default;
    UpdateEngine(const UpdateEngine&) = delete;
    UpdateEngine& operator=(const UpdateEngine&) = delete;

    // Flow
    bool start(const std::string& argument);
    bool checkVersionFile();
    virtual bool step();

    // Start
    void loadNetworkConfig();
    bool connectAndIdentify(const std::string& edition);
    bool connectLauncher();
    bool requestSoftwareInfo();
    bool testNetwork();

    // Decisions
    bool finishEdition();
    bool offerUpdate();
    bool offerInstall();
    void openNextEdition();
    void runEdition();
    virtual bool scanPackages();

    // Packages
    bool downloadPackages();
    void sendDownloadProgress(double percent);
    bool installPackages();
    bool moveIntoPlace(const std::string& installFolder, const std::string& version);
    bool removeListedFiles(const std::vector<RemoveGroup>& groups);
    void deletePackageFiles(const std::string& zipPath);
    void sendFinalProgress(const std::string& version, double percent);

    // Reports
    bool reportUpdateSuccess();
    bool reportNetworkFailure();
    void reportError(std::string_view utf8Text);
    bool reportExit();
    void writeLog(std::string_view stepText, std::string_view version);

    // Programs
    void startMainProgram();
    void startSelfUpdater();

    // State, for the entry and the tests
    const std::string& softwareName() const { return mSoftwareName; }
    const UpdateEndpoints& endpoints() const { return mEndpoints; }
    const std::string& serverFolderUrl() const { return mServerFolderUrl; }
    int editionIndex() const { return mEditionIndex; }
    const std::vector<std::string>& editions() const { return mEditions; }
    VersionManager* versionManager() const { return mVersions.get(); }
    const std::vector<PackageFile>& packages() const { return mPackages; }
    bool handedOver() const { return mHandedOver; }

protected:
    // What differs in the install-only engine.
    virtual bool logsNetworkFailures() const { return true; }
    // After the packages are installed: success at the target, else the next step.
    virtual bool finishInstall();

    void openVersionManager(const std::string& code);
    std::string packageFolder() const;
    // Lists the packages of the edition's folder that lie after the installed version and not
    // after the target; the others are deleted.
    void collectPackages();

    UpdateEngineOptions mOptions;
    DiskInfo mDiskSearch;
    std::vector<PackageFile> mPackages;
    bool mPackagesReady = false;
    bool mLastVersion = false;
    std::atomic<bool> mPaused{false};  // written by the download's progress thread
    bool mHandedOver = false;          // KV_UpgraderSelf took over; the flow ends
    std::unique_ptr<LauncherLink> mLink;
    CurlDown* mCurrentDownload = nullptr;  // the running package download, on the main thread's stack
    std::unique_ptr<VersionManager> mVersions;
    Json::Value mDownloadList;  // temp.json of the running download pass
    std::string mInstallFolder;
    std::string mWorkFolder;
    std::string mServerFolderUrl;
    std::string mArgument;
    std::vector<std::string> mEditions;
    std::string mSoftwareName;
    int mEditionIndex = 0;
    UpdateEndpoints mEndpoints;
};

// A name the launcher may give as the main program: a plain file name (no folder
// separators, no "..", no control characters).
bool isPlainProgramName(const std::string& name);

// The engine's entry after the argument is built: start, check, step. Returns the exit code.
int runEngine(UpdateEngine& engine, const std::string& argument);
int runUpdateEngine(const std::string& argument, UpdateEngineOptions options);
