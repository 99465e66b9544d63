/*
 * Implements the shared FileUtils: search paths are stored as given and turned into full folder
 * paths against the resource root only when read, so changing the root moves every relative entry.
 * Relative names are looked up by walking getSearchPaths in order and taking the first folder
 * where the name exists, while absolute names skip the walk. Reading checks isFileExist and
 * fullPathForFilename before os::readWholeFile, and writing goes through os::writeFileAtomically.
 * The writable folder is worked out once from the environment and then cached. Filesystem errors
 * are taken as error codes and come back as false or empty results, several of them logged.
 */
#include "platform/stage/file_utils.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

#include "platform/os/whole_file.h"
#include "platform/stage/log.h"

namespace stage {
namespace {

namespace fs = std::filesystem;

// A function-local static, so the instance is made on first use; after destroyInstance resets it,
// the next getInstance builds a fresh one with the default root and search list.
std::unique_ptr<FileUtils>& instanceSlot()
{
    static std::unique_ptr<FileUtils> instance;
    return instance;
}

// An empty path stays empty, so an empty search entry keeps meaning the root itself; for example
// "res" becomes "res/" and "res/" is unchanged.
std::string withSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// On Linux /proc/self/exe links to the running binary, and its parent folder becomes the resource
// root; when the link can't be read, the current folder "./" is used.
std::string programFolder()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return "./";
    return withSlash(program.parent_path().string());
}

// A set, non-empty HOME wins; otherwise the password entry of the real user id is used, and "." is
// the last resort.
std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return ".";
}

}  // namespace

FileUtils* FileUtils::getInstance()
{
    auto& instance = instanceSlot();
    if (!instance)
        instance.reset(new FileUtils());
    return instance.get();
}

void FileUtils::destroyInstance()
{
    instanceSlot().reset();
}

// The single "" entry makes the resource root the only folder searched until paths are added.
FileUtils::FileUtils()
    : resourceRoot_(programFolder())
    , searchPaths_{""}
{
}

// With root "/opt/game/", "res" resolves to "/opt/game/res/" and "" to "/opt/game/".
std::string FileUtils::resolve(const std::string& path) const
{
    if (!path.empty() && path.front() == '/')
        return withSlash(path);
    return withSlash(resourceRoot_ + path);
}

std::vector<std::string> FileUtils::getSearchPaths() const
{
    std::vector<std::string> full;
    for (const std::string& path : searchPaths_)
        full.push_back(resolve(path));
    return full;
}

// Duplicates are judged by resolved path, so with root "/opt/game/" the entries "res" and
// "/opt/game/res" count as the same folder. Passing front=true makes the new entry searched first.
void FileUtils::addSearchPath(const std::string& path, bool front)
{
    const std::vector<std::string> present = getSearchPaths();
    if (std::find(present.begin(), present.end(), resolve(path)) != present.end())
        return;
    searchPaths_.insert(front ? searchPaths_.begin() : searchPaths_.end(), path);
}

// The given paths go through addSearchPath, which drops duplicates; the final "" appends the root
// only when no given entry already resolves to it.
void FileUtils::setSearchPaths(const std::vector<std::string>& paths)
{
    searchPaths_.clear();
    for (const std::string& path : paths)
        addSearchPath(path);
    addSearchPath("");
}

void FileUtils::setDefaultResourceRootPath(const std::string& path)
{
    resourceRoot_ = withSlash(path);
}

// An absolute name is returned without checking that it exists. fs::exists also matches folders,
// so a folder with the name is returned just as a file would be.
std::string FileUtils::fullPathForFilename(const std::string& name) const
{
    if (name.empty())
        return "";
    if (name.front() == '/')
        return name;
    std::error_code error;
    for (const std::string& folder : getSearchPaths()) {
        const std::string candidate = folder + name;
        // An error from exists, such as permission denied, counts as not found, and the walk moves
        // on to the next folder.
        if (fs::exists(candidate, error))
            return candidate;
    }
    log("fullPathForFilename: No file found at %s. Possible missing file.", name.c_str());
    return "";
}

bool FileUtils::isFileExist(const std::string& name) const
{
    if (name.empty())
        return false;
    std::error_code error;
    // Unlike fullPathForFilename, an absolute name is checked here, and only regular files count.
    if (name.front() == '/')
        return fs::is_regular_file(name, error);
    for (const std::string& folder : getSearchPaths()) {
        if (fs::is_regular_file(folder + name, error))
            return true;
    }
    return false;
}

// An empty path asks whether any search folder itself is a directory.
bool FileUtils::isDirectoryExist(const std::string& path) const
{
    std::error_code error;
    if (!path.empty() && path.front() == '/')
        return fs::is_directory(path, error);
    for (const std::string& folder : getSearchPaths()) {
        if (fs::is_directory(folder + path, error))
            return true;
    }
    return false;
}

std::vector<std::uint8_t> FileUtils::getDataFromFile(const std::string& name) const
{
    // Because isFileExist runs first, a name that is missing or not a regular file never reaches
    // fullPathForFilename, so only the read failure below is logged.
    const std::string path = isFileExist(name) ? fullPathForFilename(name) : "";
    const std::optional<std::string> bytes = path.empty() ? std::nullopt : os::readWholeFile(path);
    if (!bytes) {
        log("stage: cannot read the file \"%s\"", name.c_str());
        return {};
    }
    return {bytes->begin(), bytes->end()};
}

std::string FileUtils::getStringFromFile(const std::string& name) const
{
    const std::vector<std::uint8_t> data = getDataFromFile(name);
    // The bytes are copied unchanged, so the string may hold NULs; an unreadable file gives "".
    return {data.begin(), data.end()};
}

bool FileUtils::writeStringToFile(const std::string& text, const std::string& fullPath) const
{
    std::string error;
    // 0644 gives the owner read and write and everyone else read; error receives the reason used
    // in the log.
    if (!os::writeFileAtomically(fullPath, text, 0644, &error)) {
        log("stage: cannot write the file \"%s\" (%s)", fullPath.c_str(), error.c_str());
        return false;
    }
    return true;
}

bool FileUtils::writeDataToFile(const std::vector<std::uint8_t>& data, const std::string& fullPath) const
{
    return writeStringToFile(std::string(data.begin(), data.end()), fullPath);
}

std::string FileUtils::getWritablePath() const
{
    // The path is computed once and cached in the mutable field, so this stays const. Only an
    // XDG_DATA_HOME starting with '/' is taken, and a relative one falls back to the home folder.
    if (writablePath_.empty()) {
        const char* dataHome = std::getenv("XDG_DATA_HOME");
        const std::string base = dataHome && dataHome[0] == '/' ? dataHome : homeFolder() + "/.local/share";
        writablePath_ = base + "/KV_Keyplay/";
    }
    // This runs on every call, so a folder deleted in the meantime is made again; a failure is
    // only logged, and the path is still returned.
    createDirectory(writablePath_);
    return writablePath_;
}

void FileUtils::setWritablePath(const std::string& path)
{
    writablePath_ = withSlash(path);
}

// The result of create_directories is false when the folder already exists, so success is judged
// by whether a directory is there afterwards.
bool FileUtils::createDirectory(const std::string& path) const
{
    std::error_code error;
    fs::create_directories(path, error);
    if (fs::is_directory(path, error))
        return true;
    log("stage: cannot create the folder \"%s\"", path.c_str());
    return false;
}

bool FileUtils::removeFile(const std::string& path) const
{
    std::error_code error;
    // Only regular files are removed; a folder or a missing path logs and returns false.
    if (fs::is_regular_file(path, error) && fs::remove(path, error))
        return true;
    log("stage: cannot remove the file \"%s\"", path.c_str());
    return false;
}

}  // namespace stage
