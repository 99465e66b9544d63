// VersionManager: the update state of one edition (package code) on disk and in memory:
// the installed version (version.json), the server's version list, the versions waiting to
// be downloaded (temp.json), the last download's state (updateState.json), the deletions of
// downloaded versions (remove_list.json) and the package passphrase. Versions are compared as
// byte strings (versionLess), never as numbers.
#pragma once

#include <json/value.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// True when a is not after b: byte by byte as signed bytes, a shorter text padded with 0;
// equal texts and an empty text on either side give true. "1.0.10" comes before "1.0.9".
bool versionLess(const std::string& a, const std::string& b);

// The strict order of package names, for sorting: a before b in versionLess's order.
bool packageLess(const std::string& a, const std::string& b);

// Version IDs from the server become file names: only [0-9A-Za-z._-], not empty, no "..".
bool isSafeVersionId(const std::string& id);

// One group of files that an installed version deletes: kind "exe" (names relative to the
// engine's folder) or "res" (relative to the install folder).
struct RemoveGroup {
    std::string kind;
    std::vector<std::string> files;
};

// The download state of a version: both "false" when unknown.
struct UpdateState {
    std::string state = "false";
    std::string update = "false";
};

class VersionManager {
public:
    // installFolder ends in "/"; the files lie under installFolder + "res/Version/" + code.
    VersionManager(std::string installFolder, std::string versionFileUrl, std::string code);

    // Paths
    const std::string& versionListPath() const { return mVersionListPath; }
    const std::string& versionPath() const { return mVersionPath; }
    const std::string& updateInfoFolder() const { return mUpdateInfoFolder; }
    std::string pendingListPath() const { return mUpdateInfoFolder + "temp.json"; }
    const std::string& updateListPath() const { return mUpdateListPath; }
    const std::string& statePath() const { return mStatePath; }
    const std::string& removeListPath() const { return mRemoveListPath; }
    const std::string& codeFilePath() const { return mCodeFilePath; }
    const std::string& code() const { return mCode; }

    // Versions
    const std::string& installedVersion() const { return mInstalledVersion; }
    const std::string& targetVersion() const { return mTargetVersion; }
    const std::string& processedVersion() const { return mProcessedVersion; }
    void setProcessedVersion(const std::string& version) { mProcessedVersion = version; }
    const std::string& firstLink() const { return mFirstLink; }

    // Server files
    void setVersionFileUrl(std::string url) { mVersionFileUrl = std::move(url); }
    const std::string& versionFileUrl() const { return mVersionFileUrl; }
    // Fetches the version list; false when the download fails or the list is bad (an error
    // status, no JSON object, or a version ID that is no safe file name).
    [[nodiscard]] bool downloadVersionFile();
    // Fetches the update list of the first waiting version.
    [[nodiscard]] bool downloadUpdateList();
    // Deletes the file, then one download of at most 10 seconds; false (and no file) on any
    // failure, an error status included.
    [[nodiscard]] static bool downloadToFile(const std::string& url, const std::string& path);

    // Reads version.json and the version list and rewrites temp.json with the waiting
    // versions: those after the processed version, or with Every (the install-only engine)
    // every listed version. False (and nothing but the installed version changes) when the
    // list is bad or temp.json (or a missing version.json) cannot be written.
    enum class Waiting { AfterProcessed, Every };
    [[nodiscard]] bool buildUpdateList(Waiting waiting = Waiting::AfterProcessed);
    // "Link" of the first waiting version (the previous one when none waits).
    [[nodiscard]] std::string firstPendingLink();

    // Writers: each replaces its file atomically (a reader sees the old or the new file,
    // never a part) and returns false, the old file kept, when it cannot.
    [[nodiscard]] bool dropFirstPending();
    // Also sets the installed version, when written.
    [[nodiscard]] bool writeIdFile(const std::string& version);
    // Also sets the target version to the given version.
    [[nodiscard]] bool writeUpdateState(const std::string& version, const std::string& state,
                                        const std::string& update);
    [[nodiscard]] bool addRemoveEntry(const std::string& version, const Json::Value& groups);
    [[nodiscard]] bool eraseRemoveEntry(const std::string& version);

    [[nodiscard]] UpdateState readUpdateState(const std::string& version) const;
    [[nodiscard]] std::vector<RemoveGroup> readRemoveList(const std::string& version) const;

    // The passphrase of the packages, from the code file; recomputed on each call.
    [[nodiscard]] std::string readPackageCode() const;
    // Decrypts a ".kv" package into a zip and checks its MAC; false on any failure (a partial
    // zip may remain).
    [[nodiscard]] bool decryptPackage(const std::string& kvPath, const std::string& zipPath) const;

private:
    void buildPaths();
    // The "update" elements of a version list text (none for an absent member); nothing when
    // "update" is no array or a version ID is no safe file name.
    static std::optional<Json::Value> versionEntries(std::string_view listText);
    [[nodiscard]] bool writePendingList(const Json::Value& versions);

    std::string mInstallFolder;
    std::string mVersionFileUrl;
    std::string mCode;
    std::string mVersionListPath;
    std::string mVersionPath;
    std::string mUpdateInfoFolder;
    std::string mUpdateListPath;
    std::string mCodeFilePath;
    std::string mRemoveListPath;
    std::string mStatePath;
    std::string mInstalledVersion;
    std::string mProcessedVersion;
    std::string mTargetVersion;
    std::string mFirstLink;
};
