/*
 * Installs an unpacked update package by renaming files into place under a journal, so that a
 * process cut at any point can be undone. stage unpacks the zip into the work area's staged/
 * folder. swap plans the removals, the new folders and the moves, writes that plan as
 * journal.json, then renames removed paths and replaced files into numbered backups under old/ and
 * the staged files onto their targets. commit writes the version file and deletes the work area,
 * or rolls back. recover, on a later start, removes a work area that has no journal, keeps a swap
 * whose version file already names the plan's version, and rolls back any other swap.
 */
#include "upgrader/install_swap.h"

#include "platform/os/whole_file.h"
#include "platform/os/log.h"
#include "platform/os/zip_front.h"
#include "upgrader/json_text.h"

#include <algorithm>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string journalPath(const std::string& workArea)
{
    // The journal lives inside the work area, so removing the tree removes it too. discard and
    // recover treat its presence as the sign that a swap began.
    return workArea + "journal.json";
}

bool existsNoFollow(const std::string& path)
{
    std::error_code error;
    // symlink_status never follows a link, so a dangling link still counts as existing.
    return fs::exists(fs::symlink_status(path, error));
}

bool isRealFolder(const std::string& path)
{
    struct stat info { };
    // lstat means a link to a folder is not taken for a folder.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool renamePath(const std::string& from, const std::string& to)
{
    // Every rename counts as one file step, taken before the rename runs.
    installFileStep();
    std::error_code error;
    fs::rename(from, to, error);
    if (error) {
        os::logLine("install: cannot rename " + from + " to " + to + ": " + error.message());
    }
    return !error;
}

void removeTree(const std::string& path)
{
    installFileStep();
    std::error_code ignored;
    // Errors are ignored, so a tree that cannot be fully removed stays behind.
    fs::remove_all(path, ignored);
}

// The folder's parts below the base, or nothing when the path does not lie below it.
std::optional<std::vector<std::string>> partsBelow(const std::string& base, const std::string& path)
{
    // The prefix check compares bytes. For base "/i/" and path "/i/res/sub", the parts are "res"
    // and "sub".
    if (path.size() < base.size() || path.compare(0, base.size(), base) != 0) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    for (const fs::path& part : fs::path(path.substr(base.size()))) {
        parts.push_back(part.string());
    }
    return parts;
}

// A remove-list name below its base folder: not empty, not ".", not absolute, no ".." part,
// not reaching outside the base through a link, and not the install's work folder.
std::optional<std::string> removalPathBelow(const std::string& base, std::string name)
{
    // Backslashes become slashes, so names written with either separator split into the same
    // parts.
    std::replace(name.begin(), name.end(), '\\', '/');
    const fs::path relative(name);
    // A colon is refused along with absolute names, which also rules out drive-letter forms.
    if (name.empty() || relative.is_absolute() || name.find(':') != std::string::npos) {
        return std::nullopt;
    }
    for (const fs::path& part : relative) {
        if (part == "..") {
            return std::nullopt;
        }
    }
    fs::path normal = relative.lexically_normal();
    if (!normal.has_filename()) {
        normal = normal.parent_path();  // "res/sub/" names the folder "res/sub"
    }
    // Names that normalize to nothing or ".", and names whose first part is the work folder, are
    // refused.
    if (normal.empty() || normal == "." || *normal.begin() == kInstallWorkFolder) {
        return std::nullopt;
    }
    std::error_code error;
    // weakly_canonical resolves links in the part of the path that exists. A link inside the base
    // that points elsewhere then yields a target that does not start with the root.
    const fs::path root = fs::weakly_canonical(base, error);
    const fs::path target = fs::weakly_canonical(fs::path(base) / normal, error);
    if (error) {
        return std::nullopt;
    }
    // The root must match the start of the target part by part. A target equal to the root is
    // refused, so the base folder itself is never removed. For example, base "/i/" and name
    // "res/a.png" give "/i/res/a.png".
    const auto [rootEnd, targetAt] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    if (rootEnd != root.end() || target == root) {
        return std::nullopt;
    }
    return (fs::path(base) / normal).string();
}

}  // namespace

void installFileStep()
{
    // The kill step is read once from KV_KILL_AT_FILE_STEP. If it is unset, 0, or not a number,
    // the kill is off.
    static const long killAt = [] {
        const char* text = std::getenv("KV_KILL_AT_FILE_STEP");
        return text != nullptr ? std::strtol(text, nullptr, 10) : 0L;
    }();
    static long steps = 0;
    // The count runs across the whole process. With a value of 3, the third call raises SIGKILL,
    // which cannot be caught, so no cleanup runs after it.
    if (killAt > 0 && ++steps == killAt) {
        std::raise(SIGKILL);
    }
}

// What the swap does, written to the journal before it starts. Paths are absolute.
struct InstallSwap::Plan {
    // A path taken from the remove list, and the backup in old/ it is renamed to during the swap.
    struct Removal {
        std::string path;
        std::string backup;
    };
    struct Move {
        std::string from;
        std::string to;
        std::string backup;  // empty when nothing lay at the target
    };
    std::string version;
    std::string versionFile;
    std::vector<Removal> removals;
    std::vector<std::string> folders;  // made by the swap, a parent before its children
    std::vector<Move> moves;

    // toJson writes every field, and fromJson reads the same names back.
    Json::Value toJson() const;
    static std::optional<Plan> fromJson(const Json::Value& value);
    // Renames everything back, removes the folders the swap made and the work area.
    void rollBack(const std::string& workArea) const;
};

Json::Value InstallSwap::Plan::toJson() const
{
    Json::Value root(Json::objectValue);
    root["version"] = version;
    root["versionFile"] = versionFile;
    root["removals"] = Json::Value(Json::arrayValue);
    for (const Removal& removal : removals) {
        Json::Value entry(Json::objectValue);
        entry["path"] = removal.path;
        entry["backup"] = removal.backup;
        root["removals"].append(entry);
    }
    root["folders"] = Json::Value(Json::arrayValue);
    for (const std::string& folder : folders) {
        root["folders"].append(folder);
    }
    root["moves"] = Json::Value(Json::arrayValue);
    for (const Move& move : moves) {
        Json::Value entry(Json::objectValue);
        entry["from"] = move.from;
        entry["to"] = move.to;
        entry["backup"] = move.backup;
        root["moves"].append(entry);
    }
    return root;
}

std::optional<InstallSwap::Plan> InstallSwap::Plan::fromJson(const Json::Value& value)
{
    const auto text = [](const Json::Value& object, const char* name) -> std::optional<std::string> {
        // A lookup in something that is not an object, a missing key, or a key of the wrong type
        // all yield no value.
        const Json::Value* found = object.isObject() ? object.find(name, name + std::strlen(name)) : nullptr;
        return found != nullptr && found->isString() ? std::optional(found->asString()) : std::nullopt;
    };
    const auto array = [](const Json::Value& object, const char* name) -> const Json::Value* {
        const Json::Value* found = object.isObject() ? object.find(name, name + std::strlen(name)) : nullptr;
        return found != nullptr && found->isArray() ? found : nullptr;
    };
    Plan plan;
    const auto version = text(value, "version");
    const auto versionFile = text(value, "versionFile");
    const Json::Value* removals = array(value, "removals");
    const Json::Value* folders = array(value, "folders");
    const Json::Value* moves = array(value, "moves");
    // Any missing or wrongly typed field rejects the whole journal, and recover then leaves the
    // files as they are.
    if (!version || !versionFile || removals == nullptr || folders == nullptr || moves == nullptr) {
        return std::nullopt;
    }
    plan.version = *version;
    plan.versionFile = *versionFile;
    for (const Json::Value& entry : *removals) {
        const auto path = text(entry, "path");
        const auto backup = text(entry, "backup");
        if (!path || !backup) {
            return std::nullopt;
        }
        plan.removals.push_back({*path, *backup});
    }
    for (const Json::Value& folder : *folders) {
        if (!folder.isString()) {
            return std::nullopt;
        }
        plan.folders.push_back(folder.asString());
    }
    for (const Json::Value& entry : *moves) {
        const auto from = text(entry, "from");
        const auto to = text(entry, "to");
        const auto backup = text(entry, "backup");
        if (!from || !to || !backup) {
            return std::nullopt;
        }
        plan.moves.push_back({*from, *to, *backup});
    }
    return plan;
}

void InstallSwap::Plan::rollBack(const std::string& workArea) const
{
    for (auto move = moves.rbegin(); move != moves.rend(); ++move) {
        // Moves are undone in reverse order. placed means the staged file has left its source and
        // something sits at the target, so the move ran.
        const bool placed = !existsNoFollow(move->from) && existsNoFollow(move->to);
        if (!move->backup.empty() && existsNoFollow(move->backup)) {
            // When the backup and the placed target differ in kind (folder against file), rename
            // cannot replace one with the other, so the target is removed first.
            if (placed && isRealFolder(move->backup) != isRealFolder(move->to)) {
                removeTree(move->to);
            }
            renamePath(move->backup, move->to);
        } else if (move->backup.empty() && placed) {
            removeTree(move->to);
        }
    }
    // Folders are listed parent first, so walking in reverse removes children before their
    // parents.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        installFileStep();
        std::error_code ignored;
        fs::remove(*folder, ignored);  // only when empty: files of others stay
    }
    // Removals are restored last, after any folder the swap made at the same path is gone.
    for (auto removal = removals.rbegin(); removal != removals.rend(); ++removal) {
        if (existsNoFollow(removal->backup)) {
            renamePath(removal->backup, removal->path);
        }
    }
    // Removing the work area also removes the journal, so a later recover finds nothing to do.
    removeTree(workArea);
}

InstallSwap::InstallSwap(std::string installFolder, std::string engineFolder, std::string version,
                         std::string versionFile)
    : installFolder_(std::move(installFolder))
    , engineFolder_(std::move(engineFolder))
    , version_(std::move(version))
    , versionFile_(std::move(versionFile))
{
}

std::string InstallSwap::workArea() const
{
    // The work area lies inside the install folder, so every rename stays within that folder.
    return installFolder_ + std::string(kInstallWorkFolder) + "/";
}

InstallSwap::StageResult InstallSwap::stage(const std::string& zipPath,
                                            const std::function<void(double)>& progress)
{
    // This clears a work area left by an earlier stage. discard keeps one that holds a journal.
    discard();
    const std::string staged = workArea() + "staged/";
    installFileStep();
    std::error_code error;
    fs::create_directories(staged, error);
    if (error) {
        os::logLine("install: cannot make " + staged + ": " + error.message());
        return StageResult::Failed;
    }
    const zipfront::UnpackReport report =
        zipfront::zipUnpackAll(zipPath, staged, [&progress](int done, int count) {
            installFileStep();
            // Progress is a percentage of entries done; for example, 3 of 12 entries gives 25.
            progress(static_cast<double>(done) / count * 100.0);
        });
    StageResult result = StageResult::Staged;
    // Damaged or refused entries give Refused, a package too large gives NoRoom, and a failed
    // entry gives Failed.
    switch (report.outcome) {
    case zipfront::UnpackOutcome::Unpacked:
        break;
    case zipfront::UnpackOutcome::Damaged:
    case zipfront::UnpackOutcome::RefusedEntry:
        result = StageResult::Refused;
        break;
    case zipfront::UnpackOutcome::TooLarge:
        result = StageResult::NoRoom;
        break;
    case zipfront::UnpackOutcome::EntryFailed:
        result = StageResult::Failed;
        break;
    }
    if (result == StageResult::Staged) {
        for (const std::string& top :
             {std::string(kInstallWorkFolder), "exe/" + std::string(kInstallWorkFolder)}) {
            if (existsNoFollow(staged + top)) {
                result = StageResult::Refused;  // it would overwrite the journal
            }
        }
    }
    if (result != StageResult::Staged) {
        // After any failure, the staged files are discarded.
        os::logLine("install: the package " + zipPath + " is not unpacked (" + report.entryName + ")");
        discard();
    }
    return result;
}

void InstallSwap::discard()
{
    // A work area with a journal is left alone, because a swap began and only commit or recover
    // may settle it.
    if (existsNoFollow(workArea()) && !existsNoFollow(journalPath(workArea()))) {
        removeTree(workArea());
    }
}

InstallSwap::SwapResult InstallSwap::swap(const std::vector<RemoveGroup>& removals)
{
    const std::string staged = workArea() + "staged/";
    const std::string old = workArea() + "old/";
    Plan plan;
    plan.version = version_;
    plan.versionFile = versionFile_;
    int backups = 0;
    // Backups are numbered 0, 1, 2 and so on under old/, so no two share a name.
    const auto nextBackup = [&] { return old + std::to_string(backups++); };

    for (const RemoveGroup& group : removals) {
        // "exe" groups are resolved against the engine folder, and every other group against the
        // install folder.
        const std::string& base = group.kind == "exe" ? engineFolder_ : installFolder_;
        for (const std::string& name : group.files) {
            const auto path = removalPathBelow(base, name);
            // A refused name is logged and skipped without failing the swap, and a path that does
            // not exist is skipped silently.
            if (!path) {
                os::logLine("install: the remove list's name \"" + name + "\" is refused");
            } else if (existsNoFollow(*path)) {
                plan.removals.push_back({*path, nextBackup()});
            }
        }
    }
    const auto removed = [&plan](const std::string& path) {
        return std::any_of(plan.removals.begin(), plan.removals.end(), [&](const Plan::Removal& removal) {
            // A path counts as removed when it equals a removal or lies below one. The added "/"
            // keeps "res/a" from matching "res/ab".
            return path == removal.path || path.starts_with(removal.path + "/");
        });
    };

    // The programs of the package's "exe" folder go into the install folder itself and win
    // over a file of the same name elsewhere in the package.
    std::map<std::string, std::string> sources;  // target -> staged file
    std::set<std::string> emptyFolders;
    std::error_code error;
    for (fs::recursive_directory_iterator it(staged, error), end; !error && it != end; it.increment(error)) {
        const std::string relative = fs::relative(it->path(), staged).generic_string();
        const bool program = relative.starts_with("exe/");
        // "exe/KV_Upgrader.exe" targets installFolder_ + "KV_Upgrader.exe", and "res/a.png" keeps
        // its relative path.
        const std::string target = installFolder_ + (program ? relative.substr(4) : relative);
        if (it->is_directory() && !it->is_symlink()) {
            // Only empty folders need planning of their own, because the others are made as
            // parents of their files. "exe" itself maps onto the install folder and is skipped.
            if (fs::is_empty(it->path()) && relative != "exe") {
                emptyFolders.insert(target);
            }
            continue;
        }
        // For example, "a.dll" and "exe/a.dll" share a target. The exe/ file takes it whichever is
        // visited first, and a second non-exe file never replaces the first.
        if (program || !sources.contains(target)) {
            sources[target] = it->path().string();
        }
    }
    if (error) {
        os::logLine("install: cannot list " + staged + ": " + error.message());
        return SwapResult::MoveFailed;
    }

    std::set<std::string> planned;
    // Walks down from the install folder one part at a time. A part that exists and is not being
    // removed must be a real folder. A missing or removed part is planned once, parent before
    // child. A path outside the install folder fails.
    const auto planFolders = [&](const std::string& folder) -> bool {
        const auto parts = partsBelow(installFolder_, folder);
        if (!parts) {
            return false;
        }
        std::string path = installFolder_;
        for (const std::string& part : *parts) {
            path += part;
            if (existsNoFollow(path) && !removed(path) && !isRealFolder(path)) {
                return false;  // a file or a link where the package needs a folder
            }
            if ((!existsNoFollow(path) || removed(path)) && planned.insert(path).second) {
                plan.folders.push_back(path);
            }
            path += '/';
        }
        return true;
    };
    for (const std::string& folder : emptyFolders) {
        if (!planFolders(folder)) {
            os::logLine("install: no folder can be made at " + folder);
            return SwapResult::MoveFailed;
        }
    }
    for (const auto& [target, source] : sources) {
        // A trailing slash is added so that partsBelow sees the parent below the install folder. A
        // file at the top level yields no parts.
        if (!planFolders(fs::path(target).parent_path().string() + "/")) {
            os::logLine("install: no folder can be made for " + target);
            return SwapResult::MoveFailed;
        }
        // A target that is itself being removed needs no backup, because it will already sit in
        // old/.
        const bool occupied = existsNoFollow(target) && !removed(target);
        plan.moves.push_back({source, target, occupied ? nextBackup() : std::string()});
    }

    installFileStep();
    fs::create_directories(old, error);
    installFileStep();
    // The journal is written atomically once old/ exists and before any rename. A cut before this
    // point leaves nothing moved, and a cut after it can be rolled back from the journal.
    if (error || !os::writeFileAtomically(journalPath(workArea()), writeJsonLine(plan.toJson()))) {
        os::logLine("install: the journal cannot be written");
        removeTree(workArea());
        return SwapResult::MoveFailed;
    }

    // The order is removals, then folders, then moves. rollBack undoes them in the reverse order.
    for (const Plan::Removal& removal : plan.removals) {
        if (!renamePath(removal.path, removal.backup)) {
            plan.rollBack(workArea());
            return SwapResult::RemoveFailed;
        }
    }
    for (const std::string& folder : plan.folders) {
        installFileStep();
        // A failed mkdir is accepted when a real folder already stands there.
        if (::mkdir(folder.c_str(), 0755) != 0 && !isRealFolder(folder)) {
            os::logLine("install: cannot make " + folder);
            plan.rollBack(workArea());
            return SwapResult::MoveFailed;
        }
    }
    for (const Plan::Move& move : plan.moves) {
        // The current occupant goes to its backup before the staged file takes its place. Any
        // failed rename rolls the whole swap back.
        if ((!move.backup.empty() && !renamePath(move.to, move.backup)) || !renamePath(move.from, move.to)) {
            plan.rollBack(workArea());
            return SwapResult::MoveFailed;
        }
    }
    // The work area and its journal stay until commit or recover settles the swap.
    return SwapResult::Swapped;
}

bool InstallSwap::commit(const std::function<bool()>& writeVersion)
{
    installFileStep();
    // The version write decides the outcome. On failure, the journal is read back and the swap
    // undone; if it cannot be read, the files stay as they are.
    if (!writeVersion()) {
        const auto plan = Plan::fromJson(readJsonFile(journalPath(workArea())));
        if (plan) {
            plan->rollBack(workArea());
        }
        return false;
    }
    // If the process is cut after the version write but before this removal, recover keeps the
    // install, because the version file then names the plan's version.
    removeTree(workArea());
    return true;
}

void InstallSwap::recover(const std::string& installFolder)
{
    const std::string workArea = installFolder + std::string(kInstallWorkFolder) + "/";
    if (!existsNoFollow(workArea)) {
        return;
    }
    const std::string journal = journalPath(workArea);
    if (!existsNoFollow(journal)) {
        removeTree(workArea);  // staging never reached its swap
        return;
    }
    const auto plan = InstallSwap::Plan::fromJson(readJsonFile(journal));
    if (!plan) {
        os::logLine("install: the journal " + journal + " cannot be read; the files are left as they are");
        return;
    }
    const Json::Value installed = readJsonFile(plan->versionFile);
    // If the version file already names the plan's version, the install finished and only the work
    // area remains to remove.
    if (installed.isObject() && installed["id"].isString() && installed["id"].asString() == plan->version) {
        removeTree(workArea);
        return;
    }
    os::logLine("install: the install of " + plan->version + " was cut short; rolling it back");
    plan->rollBack(workArea);
}
