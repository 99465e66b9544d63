/*
 * Keeps one edition's update state in JSON files under the install folder, and in memory. The
 * constructor fixes every path once. buildUpdateList reads version.json and the downloaded version
 * list, sets the installed and target versions, and writes temp.json with the waiting versions
 * oldest first; firstPendingLink and dropFirstPending then use that list one entry at a time.
 * Every writer goes through writeStateFile, which replaces the whole file, so a failed write keeps
 * the previous state. Readers of malformed files fall back to empty or default values through
 * memberOf and stringOf.
 */
#include "upgrader/version_manager.h"

#include "platform/os/log.h"
#include "platform/os/whole_file.h"
#include "upgrader/json_text.h"
#include "upgrader/package_cipher.h"
#include "upgrader/package_passphrase.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>

namespace {

// This is written to version.json when no installed version is recorded, so an install with no
// record counts as this version.
constexpr const char* kDefaultVersion = "1.0.0";

// Members of values that may be of any type: anything but an object gives null, anything but
// a string gives "".
const Json::Value& memberOf(const Json::Value& value, const std::string& name)
{
    if (!value.isObject()) {
        return Json::Value::nullSingleton();
    }
    // find does not add the member as operator[] would; a missing member gives the shared null
    // value.
    const Json::Value* found = value.find(name.data(), name.data() + name.size());
    return found != nullptr ? *found : Json::Value::nullSingleton();
}

std::string stringOf(const Json::Value& value, const std::string& name)
{
    const Json::Value& member = memberOf(value, name);
    return member.isString() ? member.asString() : std::string();
}

// "update" of a version or download list: its elements when it is an array or absent;
// nothing when it is something else.
std::optional<Json::Value> updateArray(const Json::Value& root)
{
    const Json::Value& update = memberOf(root, "update");
    // An absent "update" counts as an empty list, so such a list is valid and leaves no versions
    // waiting.
    if (update.isNull()) {
        return Json::Value(Json::arrayValue);
    }
    if (!update.isArray()) {
        return std::nullopt;
    }
    return update;
}

std::string idOf(const Json::Value& element)
{
    // A missing or non-object "updateJson", or an "ID" that is no string, gives an empty ID, which
    // isSafeVersionId rejects.
    return stringOf(memberOf(element, "updateJson"), "ID");
}

void ensureParentFolder(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
}

// State files are replaced whole: a kill while one is written leaves the old file.
bool writeStateFile(const std::string& path, std::string_view content)
{
    ensureParentFolder(path);
    if (!os::writeFileAtomically(path, content)) {
        os::logLine("version manager: cannot write " + path);
        return false;
    }
    return true;
}

}  // namespace

bool versionLess(const std::string& a, const std::string& b)
{
    // An empty side always counts as less, so an empty processed version is always raised to the
    // installed one in buildUpdateList.
    if (a.empty() || b.empty()) {
        return true;
    }
    const std::size_t length = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < length; ++i) {
        // Bytes of 0x80 and above become negative, so they sort before every ASCII character;
        // padding with 0 puts "1.0" before "1.0.0", since 0 is below '.'.
        const auto left = static_cast<signed char>(i < a.size() ? a[i] : 0);
        const auto right = static_cast<signed char>(i < b.size() ? b[i] : 0);
        if (left != right) {
            return left < right;
        }
    }
    // Equal texts return true, so versionLess is no strict order; packageLess negates the swapped
    // call to get one.
    return true;
}

bool packageLess(const std::string& a, const std::string& b)
{
    // For two equal names versionLess gives true, so packageLess gives false, as sorting needs; an
    // empty name is neither before nor after any other name.
    return !versionLess(b, a);
}

bool isSafeVersionId(const std::string& id)
{
    // Dots are allowed one at a time, so "1..2" is refused while "1.2" passes.
    if (id.empty() || id.find("..") != std::string::npos) {
        return false;
    }
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
            c == '_' || c == '-';
    });
}

VersionManager::VersionManager(std::string installFolder, std::string versionFileUrl, std::string code)
    : mInstallFolder(std::move(installFolder))
    , mVersionFileUrl(std::move(versionFileUrl))
    , mCode(std::move(code))
{
    buildPaths();
}

void VersionManager::buildPaths()
{
    // With install folder "C:/App/" and code "A", the version list is
    // "C:/App/res/Version/A/VersionInfo/version_list.json".
    const std::string base = mInstallFolder + "res/Version/" + mCode;
    mVersionListPath = base + "/VersionInfo/version_list.json";
    mVersionPath = base + "/version.json";
    mUpdateInfoFolder = base + "/UpdateInfo/";
    mUpdateListPath = mUpdateInfoFolder + "update_list.json";
    mCodeFilePath = mUpdateInfoFolder + "code_online.json";
    mRemoveListPath = mUpdateInfoFolder + "remove_list.json";
    mStatePath = mUpdateInfoFolder + "updateState.json";
    // With the processed version empty, the first buildUpdateList with AfterProcessed takes the
    // installed version as processed.
    mProcessedVersion.clear();
}

std::optional<Json::Value> VersionManager::versionEntries(std::string_view listText)
{
    // Text that is no JSON becomes a null value whose "update" counts as absent, so it yields an
    // empty list rather than nothing; downloadVersionFile rejects non-objects separately.
    auto versions = updateArray(readJsonText(listText).value_or(Json::Value()));
    if (!versions) {
        return std::nullopt;
    }
    for (const Json::Value& element : *versions) {
        // One unsafe ID rejects the whole list.
        if (!isSafeVersionId(idOf(element))) {
            return std::nullopt;
        }
    }
    return versions;
}

bool VersionManager::buildUpdateList(Waiting rule)
{
    const std::string listText = os::readWholeFile(mVersionListPath).value_or(std::string());

    // A missing or unreadable version.json gives an empty id, which is then replaced by the
    // default.
    mInstalledVersion = stringOf(readJsonFile(mVersionPath), "id");
    // When the default cannot be written it is still kept in memory, so installedVersion reads
    // 1.0.0 even though the build fails.
    if (mInstalledVersion.empty() && !writeIdFile(kDefaultVersion)) {
        mInstalledVersion = kDefaultVersion;
        return false;
    }
    // Here the processed version only moves forward, to the installed one when behind or empty;
    // with Every it stays as it is, and while it is empty no listed ID matches it, so every
    // version waits.
    if (rule == Waiting::AfterProcessed && versionLess(mProcessedVersion, mInstalledVersion)) {
        mProcessedVersion = mInstalledVersion;
    }

    const auto versions = versionEntries(listText);
    if (!versions) {
        return false;
    }

    // The last listed version becomes the target; an empty list leaves no target.
    mTargetVersion = versions->empty() ? std::string() : idOf((*versions)[versions->size() - 1]);
    Json::Value waiting(Json::arrayValue);
    // Walks from the end and stops at the processed version, so waiting holds the versions after
    // it, last listed first; an unlisted processed version lets every version wait. Example: list
    // 1.0.1, 1.0.2, 1.0.3 with 1.0.1 processed gives 1.0.3, 1.0.2.
    for (Json::ArrayIndex i = versions->size(); i > 0; --i) {
        const Json::Value& element = (*versions)[i - 1];
        if (idOf(element) == mProcessedVersion) {
            break;
        }
        waiting.append(element);
    }
    Json::Value oldestFirst(Json::arrayValue);
    // Walking waiting backwards restores list order, 1.0.2 then 1.0.3 in the example; each entry
    // keeps only these four members, and any that is no string becomes empty.
    for (Json::ArrayIndex i = waiting.size(); i > 0; --i) {
        const Json::Value& element = memberOf(waiting[i - 1], "updateJson");
        Json::Value kept(Json::objectValue);
        for (const char* name : {"ID", "Time", "Link", "String"}) {
            kept[name] = stringOf(element, name);
        }
        Json::Value wrapped(Json::objectValue);
        wrapped["updateJson"] = kept;
        oldestFirst.append(wrapped);
    }
    return writePendingList(oldestFirst);
}

bool VersionManager::writePendingList(const Json::Value& versions)
{
    if (versions.empty()) {
        // No waiting versions gives an empty temp.json, not an object with an empty array.
        return writeStateFile(pendingListPath(), "");
    }
    Json::Value root(Json::objectValue);
    root["update"] = versions;
    return writeStateFile(pendingListPath(), writeJsonLine(root));
}

std::string VersionManager::firstPendingLink()
{
    const auto versions = updateArray(readJsonFile(pendingListPath()));
    if (versions && !versions->empty()) {
        // A first entry without a string "Link" sets an empty link.
        mFirstLink = stringOf(memberOf((*versions)[0], "updateJson"), "Link");
    }
    return mFirstLink;
}

bool VersionManager::dropFirstPending()
{
    const auto versions = updateArray(readJsonFile(pendingListPath()));
    if (!versions) {
        // A temp.json whose "update" is no array is left alone and counts as success; with no
        // entries an empty file is written.
        return true;
    }
    Json::Value rest(Json::arrayValue);
    for (Json::ArrayIndex i = 1; i < versions->size(); ++i) {
        rest.append((*versions)[i]);
    }
    return writePendingList(rest);
}

bool VersionManager::writeIdFile(const std::string& version)
{
    Json::Value root(Json::objectValue);
    root["id"] = version;
    if (!writeStateFile(mVersionPath, writeJsonCompact(root))) {
        return false;
    }
    // The installed version changes in memory only after the file is replaced, so memory never
    // runs ahead of disk.
    mInstalledVersion = version;
    return true;
}

bool VersionManager::writeUpdateState(const std::string& version, const std::string& state,
                                      const std::string& update)
{
    // The file holds only this version, as {version: [{"state": state}, {"update": update}]},
    // replacing what was there for any other version.
    Json::Value entries(Json::arrayValue);
    Json::Value stateEntry(Json::objectValue);
    stateEntry["state"] = state;
    entries.append(stateEntry);
    Json::Value updateEntry(Json::objectValue);
    updateEntry["update"] = update;
    entries.append(updateEntry);
    Json::Value root(Json::objectValue);
    root[version] = entries;
    if (!writeStateFile(mStatePath, writeJsonCompact(root))) {
        return false;
    }
    mTargetVersion = version;
    return true;
}

UpdateState VersionManager::readUpdateState(const std::string& version) const
{
    UpdateState result;
    const Json::Value root = readJsonFile(mStatePath);
    const Json::Value& entries = memberOf(root, version);
    // An unknown version or a malformed file keeps both defaults, "false".
    if (!entries.isArray()) {
        return result;
    }
    for (const Json::Value& entry : entries) {
        // Later entries win, and empty or non-string values never overwrite, so a state written as
        // "" reads back as "false".
        if (const std::string state = stringOf(entry, "state"); !state.empty()) {
            result.state = state;
        }
        if (const std::string update = stringOf(entry, "update"); !update.empty()) {
            result.update = update;
        }
    }
    return result;
}

bool VersionManager::addRemoveEntry(const std::string& version, const Json::Value& groups)
{
    Json::Value root = readJsonFile(mRemoveListPath);
    // A file or "remove" member of the wrong type is started over, dropping what it held.
    if (!root.isObject()) {
        root = Json::Value(Json::objectValue);
    }
    if (!root["remove"].isArray()) {
        root["remove"] = Json::Value(Json::arrayValue);
    }
    for (const Json::Value& element : root["remove"]) {
        // An existing entry for this version is kept unchanged and nothing is written, so a
        // repeated call with other groups changes nothing.
        if (element.isObject() && element.isMember(version)) {
            return true;
        }
    }
    Json::Value entry(Json::objectValue);
    entry[version] = groups;
    root["remove"].append(entry);
    return writeStateFile(mRemoveListPath, writeJsonLine(root));
}

std::vector<RemoveGroup> VersionManager::readRemoveList(const std::string& version) const
{
    std::vector<RemoveGroup> groups;
    const Json::Value root = readJsonFile(mRemoveListPath);
    const Json::Value& list = memberOf(root, "remove");
    if (!list.isArray()) {
        return groups;
    }
    for (const Json::Value& element : list) {
        const Json::Value& entry = memberOf(element, version);
        // Entries with no or empty groups for this version are skipped; the first other entry
        // decides the result, and if it is no array there are no groups.
        if (entry.isNull() || entry.empty()) {
            continue;
        }
        if (!entry.isArray()) {
            return groups;
        }
        for (const Json::Value& object : entry) {
            // Each object may give both an "exe" and a "res" group, in that order; names that are
            // no strings are dropped, yet a group left with no names is still added.
            for (const char* kind : {"exe", "res"}) {
                const Json::Value& names = memberOf(object, kind);
                if (!names.isArray() || names.empty()) {
                    continue;
                }
                RemoveGroup group{kind, {}};
                for (const Json::Value& name : names) {
                    if (name.isString()) {
                        group.files.push_back(name.asString());
                    }
                }
                groups.push_back(std::move(group));
            }
        }
        return groups;
    }
    return groups;
}

bool VersionManager::eraseRemoveEntry(const std::string& version)
{
    Json::Value root = readJsonFile(mRemoveListPath);
    const Json::Value& list = memberOf(root, "remove");
    if (!list.isArray()) {
        return true;
    }
    Json::Value kept(Json::arrayValue);
    for (const Json::Value& element : list) {
        // Every entry for this version is removed, and the file is rewritten even when none
        // matched.
        if (!(element.isObject() && element.isMember(version))) {
            kept.append(element);
        }
    }
    root["remove"] = kept;
    return writeStateFile(mRemoveListPath, writeJsonLine(root));
}

std::string VersionManager::readPackageCode() const
{
    // A missing code file or "code" member gives packagePassphrase an empty text.
    return packagePassphrase(stringOf(readJsonFile(mCodeFilePath), "code"));
}

bool VersionManager::decryptPackage(const std::string& kvPath, const std::string& zipPath) const
{
    // The passphrase is read from the code file on each call, so a code file replaced between two
    // packages is used for the second.
    return decryptPackageFile(kvPath, zipPath, readPackageCode());
}
