// DiskInfo: the drive list and a file search below one folder, by name pattern, optionally
// recursive and with a result limit. Folders are listed sorted by name, a parent before
// its subfolders; the results stay until the next search.
#pragma once

#include <string>
#include <vector>

class DiskInfo {
public:
    DiskInfo();  // reads the drive roots
    virtual ~DiskInfo() = default;
    DiskInfo(const DiskInfo&) = default;
    DiskInfo& operator=(const DiskInfo&) = default;

    // Searches the folder (a "/" is appended when missing) for files whose names match the
    // pattern; "", "*" and "*.*" match every file, and only then are subfolders collected.
    // Returns the number of found folders plus found files, the searched folder included
    // (so 1 for a folder that cannot be listed).
    int search(std::string folder, const std::string& pattern);

    // The pattern's text from its last '.' (all of it without a '.') occurs anywhere in the
    // name, ASCII letters compared without case: "*.kv" matches "1.0.2.KV" and "a.kv.old".
    virtual bool matches(const std::string& fileName, const std::string& pattern) const;

    // Results
    const std::vector<std::string>& driveRoots() const { return mDriveRoots; }
    const std::vector<std::string>& foundFiles() const { return mFoundFiles; }  // full paths
    const std::vector<std::string>& foundFolders() const
    {
        return mFoundFolders;
    }  // searched folder first, each ending in "/"
    const std::vector<std::string>& allResults() const { return mAllResults; }  // folders, then files

    // Options
    void setRecursive(bool recursive) { mRecursive = recursive; }
    bool isRecursive() const { return mRecursive; }
    void setResultLimit(int limit) { mResultLimit = limit; }  // 0: no limit
    int resultLimit() const { return mResultLimit; }

private:
    void collect(const std::string& folder, const std::string& pattern, int limit,
                 std::vector<std::string>& folders, std::vector<std::string>& files) const;

    std::vector<std::string> mDriveRoots;
    std::vector<std::string> mFoundFiles;
    std::vector<std::string> mFoundFolders;
    std::vector<std::string> mAllResults;
    bool mRecursive = false;
    int mResultLimit = 0;
};
