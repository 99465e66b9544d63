/*
 * Publishes an update package into a served folder tree. The package is built in a fixed order:
 * the source folder is zipped with sorted relative names and Unix modes, encrypted into
 * <version>.kv with the plain zip deleted, signed when a key is given, and hashed with MD5. Then
 * update_list.json is written beside the package, and the edition's <code>.json version list gains
 * an entry that links to that file. Every step that fails sets error and returns nothing. The
 * network-test file is checked last.
 */
#include "standin/update_package.h"

#include "platform/os/log.h"
#include "platform/os/whole_file.h"
#include "shell/md5.h"
#include "upgrader/json_text.h"
#include "upgrader/package_cipher.h"
#include "upgrader/package_passphrase.h"
#include "upgrader/package_signature.h"
#include "upgrader/version_manager.h"

#include <minizip/zip.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Upper byte 3 marks Unix in the zip "version made by" field and lower byte 20 marks version 2.0,
// so unzip tools read the external attributes as Unix modes.
constexpr int kMadeOnUnix = 3 << 8 | 20;

bool addFile(zipFile archive, const fs::path& file, const std::string& name)
{
    struct stat info { };
    if (::stat(file.c_str(), &info) != 0) {
        return false;
    }
    zip_fileinfo entry{};
    // The Unix mode goes in the high 16 bits of the external attributes, which keeps e.g.
    // executable bits on extraction.
    entry.external_fa = static_cast<uLong>(info.st_mode & 0xFFFF) << 16;
    // Raw deflate (negative window bits), no password, and the last argument turns on zip64.
    if (zipOpenNewFileInZip4_64(archive, name.c_str(), &entry, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                nullptr, 0, kMadeOnUnix, 0, 1) != ZIP_OK) {
        return false;
    }
    std::ifstream input(file, std::ios::binary);
    std::vector<char> buffer(64 * 1024);
    bool ok = static_cast<bool>(input);
    // The last, partial read leaves input false, but its bytes are still written before the loop
    // ends.
    while (ok && input) {
        input.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<unsigned>(input.gcount());
        ok = got == 0 || zipWriteInFileInZip(archive, buffer.data(), got) == ZIP_OK;
    }
    // The entry is closed even after a failed write, and the result is false if either step
    // failed.
    return zipCloseFileInZip(archive) == ZIP_OK && ok;
}

bool writeMakingFolders(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    return os::writeFileAtomically(path, content);
}

std::string nowText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

Json::Value namesArray(const std::vector<std::string>& names)
{
    Json::Value array(Json::arrayValue);
    for (const std::string& name : names) {
        array.append(name);
    }
    return array;
}

}  // namespace

bool zipFolder(const std::string& folder, const std::string& zipPath)
{
    std::error_code error;
    std::vector<fs::path> files;
    // The error_code forms end an unreadable walk with false instead of throwing.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file()) {
            files.push_back(it->path());
        }
    }
    if (error) {
        return false;
    }
    // Sorting gives the same entry order on every run, whatever order the file system lists.
    std::sort(files.begin(), files.end());
    zipFile archive = zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE);
    if (archive == nullptr) {
        return false;
    }
    bool ok = true;
    for (const fs::path& file : files) {
        // Entry names are relative to the folder with forward slashes; after the first failure no
        // further file is added.
        ok = ok && addFile(archive, file, fs::relative(file, folder).generic_string());
    }
    // The archive is closed even after a failed entry.
    return zipClose(archive, nullptr) == ZIP_OK && ok;
}

void ensureNetworkTestFile(const std::string& serverRoot)
{
    const std::string path = serverRoot + "/KV_Beat/KVPK-BT-JR.json";
    // The file is written only when absent, and a failure is only logged, so publishing goes on.
    if (!fs::exists(path) && !writeMakingFolders(path, "{\"network\":\"ok\"}\n")) {
        os::logLine("update server: cannot write " + path);
    }
}

std::optional<PublishedPackage> publishUpdatePackage(const PackageRequest& request, std::string& error)
{
    // The version is checked first because it becomes folder and file names below.
    if (!isSafeVersionId(request.version)) {
        error = "the version is no safe file name: " + request.version;
        return std::nullopt;
    }
    // Worked case: baseUrl B, edition ed, version 1.2 and root /srv give the package
    // /srv/ed/1.2/1.2.kv and the DownPath B/ed/1.2/1.2.kv.
    const std::string folderUrl = request.baseUrl + "/" + request.editionFolder + "/";
    const std::string versionFolder =
        request.serverRoot + "/" + request.editionFolder + "/" + request.version + "/";
    fs::create_directories(versionFolder);
    const std::string zipPath = versionFolder + request.version + ".zip";
    PublishedPackage published;
    published.packagePath = versionFolder + request.version + ".kv";
    if (!zipFolder(request.sourceFolder, zipPath)) {
        error = "cannot zip " + request.sourceFolder;
        return std::nullopt;
    }
    const bool encrypted =
        encryptPackageFile(zipPath, published.packagePath, packagePassphrase(request.codeText));
    // The plain zip is removed whether or not encryption worked.
    fs::remove(zipPath);
    if (!encrypted) {
        error = "cannot encrypt the package";
        return std::nullopt;
    }
    // An empty signing key skips signing.
    if (!request.signingKeyHex.empty() &&
        !signPackageFile(published.packagePath, request.code, request.version, request.signingKeyHex)) {
        error = "cannot sign the package";
        return std::nullopt;
    }
    // If the MD5 cannot be computed, FileCode is written empty.
    published.md5 = md5HexOfFile(published.packagePath).value_or("");

    Json::Value download(Json::objectValue);
    download["DownPath"] = folderUrl + request.version + "/" + request.version + ".kv";
    download["FileCode"] = published.md5;
    download["SavaAttribute"] = "";
    download["UpdateState"] = request.updateState;
    Json::Value groups(Json::objectValue);
    groups["exe"] = namesArray(request.removeExe);
    groups["res"] = namesArray(request.removeRes);
    Json::Value lists(Json::objectValue);
    lists["Add"].append(download);
    lists["Remove"].append(groups);
    Json::Value updateList(Json::objectValue);
    updateList[request.version] = lists;
    if (!writeMakingFolders(versionFolder + "update_list.json", writeJsonLine(updateList))) {
        error = "cannot write the update list";
        return std::nullopt;
    }
    published.updateListUrl = folderUrl + request.version + "/update_list.json";

    const std::string versionListPath =
        request.serverRoot + "/" + request.editionFolder + "/" + request.code + ".json";
    Json::Value versionList = readJsonFile(versionListPath);
    // A missing or malformed version list starts again with an empty update array.
    if (!versionList.isObject() || !versionList["update"].isArray()) {
        versionList = Json::Value(Json::objectValue);
        versionList["update"] = Json::Value(Json::arrayValue);
    }
    Json::Value entry(Json::objectValue);
    entry["ID"] = request.version;
    entry["Time"] = nowText();
    entry["Link"] = published.updateListUrl;
    entry["String"] = request.description;
    Json::Value kept(Json::arrayValue);
    // Any earlier entry with the same ID is dropped, so publishing a version again replaces its
    // entry and moves it to the end.
    for (const Json::Value& element : versionList["update"]) {
        if (!(element.isObject() && element["updateJson"].isObject() &&
              element["updateJson"]["ID"] == Json::Value(request.version))) {
            kept.append(element);
        }
    }
    Json::Value wrapped(Json::objectValue);
    wrapped["updateJson"] = entry;
    kept.append(wrapped);
    versionList["update"] = kept;
    if (!writeMakingFolders(versionListPath, writeJsonLine(versionList))) {
        error = "cannot write the version list";
        return std::nullopt;
    }
    ensureNetworkTestFile(request.serverRoot);
    return published;
}
