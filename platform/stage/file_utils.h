// File utilities: resource search paths, full paths of resource names, reading files as
// text or bytes, the writable folder, and creating folders and removing files. Relative
// search paths are taken from the resource root (the program's folder, ending in "/").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace stage {

class FileUtils {
public:
    static FileUtils* getInstance();
    static void destroyInstance();

    // Search paths
    // Each ends in "/"; a path already in the list is not added again.
    void addSearchPath(const std::string& path, bool front = false);
    // The resource root is kept at the end when the list lacks it.
    void setSearchPaths(const std::vector<std::string>& paths);
    // Full paths, in search order.
    std::vector<std::string> getSearchPaths() const;
    const std::string& getDefaultResourceRootPath() const { return resourceRoot_; }
    // Relative search paths then count from the new root.
    void setDefaultResourceRootPath(const std::string& path);

    // The first search path holding name, or name itself when absolute; "" (logged) when no
    // search path holds it.
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& name) const;
    bool isDirectoryExist(const std::string& path) const;
    // Whole file by name or full path; "" or no bytes when it cannot be read (logged).
    std::string getStringFromFile(const std::string& name) const;
    std::vector<std::uint8_t> getDataFromFile(const std::string& name) const;
    bool writeStringToFile(const std::string& text, const std::string& fullPath) const;
    bool writeDataToFile(const std::vector<std::uint8_t>& data, const std::string& fullPath) const;

    // Folders
    // $XDG_DATA_HOME (or ~/.local/share) + "/KV_Keyplay/", created on first use.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& path);
    // With every missing parent; true when the folder exists afterwards.
    bool createDirectory(const std::string& path) const;
    bool removeFile(const std::string& path) const;

private:
    FileUtils();
    std::string resolve(const std::string& path) const;

    std::string resourceRoot_;
    std::vector<std::string> searchPaths_;  // as given; "" is the resource root
    mutable std::string writablePath_;
};

}  // namespace stage
