// Drives and folder listings: the drive list of the original platform becomes the root
// folder and the mounted removable media; folder listings come sorted by name so that
// searches give the same order on every machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace os {

// "/" first, then the mount points under /media, /mnt and /run/media, each ending in "/".
std::vector<std::string> driveRoots();

struct FolderEntry {
    std::string name;  // without folder
    bool isFolder = false;
};

// The bytes an unprivileged writer may still put on the file system that holds the folder;
// nothing when it cannot be asked.
[[nodiscard]] std::optional<std::uint64_t> freeSpace(const std::string& folder);

// The entries of a folder, "." and ".." left out, sorted by name (byte order). A symbolic
// link is never a folder, so searches cannot run in circles. nullopt when the folder cannot
// be listed.
std::optional<std::vector<FolderEntry>> listFolder(const std::string& folder);

}  // namespace os
