/*
 * Drive roots, free space and folder listings from POSIX calls. driveRoots reads mount points from
 * /proc/mounts, freeSpace asks statvfs, and listFolder reads a folder with opendir and lstat.
 */
#include "platform/os/drives.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace os {

namespace {

// Lets unique_ptr close the DIR on every return path.
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool isMediaMount(const std::string& point)
{
    // The prefixes end in '/', so "/mnt" itself is not a drive but "/mnt/usb" is.
    for (const char* prefix : {"/media/", "/mnt/", "/run/media/"}) {
        if (point.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::uint64_t> freeSpace(const std::string& folder)
{
    struct statvfs info { };
    if (::statvfs(folder.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // Blocks free to unprivileged users times the fragment size: 1000 blocks of 4096 bytes give
    // 4096000.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

std::vector<std::string> driveRoots()
{
    // When /proc/mounts cannot be read, the list is just "/".
    std::vector<std::string> roots{"/"};
    std::ifstream mounts("/proc/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device;
        std::string point;
        // Each line starts with "device mountpoint"; only the second field is used.
        fields >> device >> point;
        if (isMediaMount(point)) {
            roots.push_back(point + "/");
        }
    }
    return roots;
}

std::optional<std::vector<FolderEntry>> listFolder(const std::string& folder)
{
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir) {
        return std::nullopt;
    }
    const std::string prefix = folder.empty() || folder.ends_with('/') ? folder : folder + "/";
    std::vector<FolderEntry> entries;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info { };
        // lstat does not follow links, and an entry it cannot stat is listed as a file.
        const bool isFolder = ::lstat((prefix + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        entries.push_back({name, isFolder});
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& left, const FolderEntry& right) { return left.name < right.name; });
    return entries;
}

}  // namespace os
