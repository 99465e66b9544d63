// Installing a package beside the running program, then swapping it in. The archive is
// checked whole and unpacked into a staging folder inside the install folder; only then are
// the files it replaces and the files its version removes renamed aside, the new files
// renamed into place and the version file written, which commits the install. A journal
// written before the first rename lets the next run finish a committed install or roll back
// one that was cut short, so the install folder always holds one version.
//
// Every file step of an install can end the process for tests: with the environment
// variable KV_KILL_AT_FILE_STEP=n the engine kills itself (SIGKILL) just before its n-th step.
#pragma once

#include "upgrader/version_manager.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The folder inside the install folder that holds the staged package, the replaced files
// and the journal while an install runs; its name is refused as a package entry.
inline constexpr std::string_view kInstallWorkFolder = ".kv_install";

class InstallSwap {
public:
    // engineFolder: the base of the remove list's "exe" names; versionFile: the file whose
    // "id" becoming version commits the install.
    InstallSwap(std::string installFolder, std::string engineFolder, std::string version,
                std::string versionFile);

    enum class StageResult {
        Staged,
        Refused,  // an entry's name, kind or size is refused, or the archive is damaged: nothing was written
        NoRoom,   // the declared sizes do not fit the free space
        Failed,   // a file could not be written
    };
    // Checks every entry of the archive, then unpacks it into the staging folder; progress
    // gets the percent after each entry. Any result but Staged leaves no staging folder.
    [[nodiscard]] StageResult stage(const std::string& zipPath, const std::function<void(double)>& progress);

    enum class SwapResult { Swapped, RemoveFailed, MoveFailed };
    // Writes the journal, renames the removed and replaced files aside and the staged files
    // into place (programs of the package's "exe" folder into the install folder). On a
    // failure everything is renamed back.
    [[nodiscard]] SwapResult swap(const std::vector<RemoveGroup>& removals);

    // Runs the write that commits the install (the version file). When it fails the swap is
    // rolled back; when it succeeds the replaced files and the journal go.
    [[nodiscard]] bool commit(const std::function<bool()>& writeVersion);

    // Removes the staging folder of an install that stops before its swap.
    void discard();

    // At the engine's start: finishes an install whose version file was written, rolls back
    // one that was cut short before, and removes a staging folder that never reached its swap.
    static void recover(const std::string& installFolder);

private:
    struct Plan;
    std::string workArea() const;

    std::string installFolder_;
    std::string engineFolder_;
    std::string version_;
    std::string versionFile_;
};

// Counts one file step of an install; ends the process at the step that KV_KILL_AT_FILE_STEP names.
void installFileStep();
