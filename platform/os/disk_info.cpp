/*
 * search() resets the three result lists and puts the searched folder first among the folders. It
 * then has collect() walk the sorted listings from os::listFolder, adding the files whose names
 * pass matches() and, only when every file is wanted, the subfolders. allResults is rebuilt from
 * the two lists after the walk.
 */
#include "platform/os/disk_info.h"

#include "platform/os/drives.h"

namespace {

std::string toUpperAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

bool limitReached(const std::vector<std::string>& folders, const std::vector<std::string>& files, int limit)
{
    // Counts folders plus files, the searched folder included; 0 means no limit. Every push is
    // preceded by this check, so the lists stop exactly at the limit.
    return limit != 0 && static_cast<int>(folders.size() + files.size()) == limit;
}

}  // namespace

DiskInfo::DiskInfo()
    : mDriveRoots(os::driveRoots())
{
}

bool DiskInfo::matches(const std::string& fileName, const std::string& pattern) const
{
    const auto dot = pattern.rfind('.');
    // "*.kv" gives ".KV"; "readme" has no dot and is searched whole as "README".
    const std::string wanted = toUpperAscii(dot == std::string::npos ? pattern : pattern.substr(dot));
    return toUpperAscii(fileName).find(wanted) != std::string::npos;
}

int DiskInfo::search(std::string folder, const std::string& pattern)
{
    mFoundFiles.clear();
    mFoundFolders.clear();
    mAllResults.clear();
    // An empty folder stays empty, which listFolder reads as the current folder.
    if (!folder.empty() && !folder.ends_with('/')) {
        folder += '/';
    }
    mFoundFolders.push_back(folder);
    // With a limit of 3, the searched folder takes one place and leaves two for what is found.
    collect(folder, pattern == "*" || pattern == "*.*" ? std::string() : pattern, mResultLimit, mFoundFolders,
            mFoundFiles);
    mAllResults = mFoundFolders;
    mAllResults.insert(mAllResults.end(), mFoundFiles.begin(), mFoundFiles.end());
    return static_cast<int>(mFoundFolders.size() + mFoundFiles.size());
}

void DiskInfo::collect(const std::string& folder, const std::string& pattern, int limit,
                       std::vector<std::string>& folders, std::vector<std::string>& files) const
{
    const auto entries = os::listFolder(folder);
    if (!entries) {
        return;
    }
    for (const os::FolderEntry& entry : *entries) {
        if (limitReached(folders, files, limit)) {
            break;
        }
        if (!entry.isFolder) {
            if (pattern.empty() || matches(entry.name, pattern)) {
                files.push_back(folder + entry.name);
            }
            continue;
        }
        const std::string subfolder = folder + entry.name + "/";
        if (pattern.empty()) {
            folders.push_back(subfolder);
        }
        if (mRecursive) {
            // The subfolder is searched whole, then its results are taken while the limit
            // allows: its folders first, then its files.
            std::vector<std::string> innerFolders;
            std::vector<std::string> innerFiles;
            // The inner walk runs with no limit, so a large subtree is listed whole even when only
            // a few of its results are kept.
            collect(subfolder, pattern, 0, innerFolders, innerFiles);
            for (auto found = innerFolders.begin();
                 found != innerFolders.end() && !limitReached(folders, files, limit); ++found) {
                folders.push_back(*found);
            }
            for (auto found = innerFiles.begin();
                 found != innerFiles.end() && !limitReached(folders, files, limit); ++found) {
                files.push_back(*found);
            }
        }
    }
}
