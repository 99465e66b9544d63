// An open file or folder and what fstat tells about it. Files below a folder are opened by the
// kernel's own path walk, which refuses every step out of it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Which file a path or handle stands for: equal identities are the same file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What an open file is at one moment.
struct FileStatus {
    enum class Kind { Regular, Folder, Other };

    Kind kind = Kind::Other;
    std::uint64_t length = 0;
    FileIdentity identity;

    bool isFolder() const { return kind == Kind::Folder; }
    bool isRegularFile() const { return kind == Kind::Regular; }
};

class OpenFile {
public:
    // A folder named relative to the current folder (or absolute); links are followed freely.
    static std::optional<OpenFile> openFolder(const char* path);
    // path resolved below folder: "..", links and mount points that lead out of it fail (as
    // does an absolute path). Never waits on a named pipe.
    static std::optional<OpenFile> openBeneath(const OpenFile& folder, const std::string& path);
    // False when the kernel cannot resolve paths beneath a folder (before Linux 5.6, or a
    // sandbox that forbids openat2).
    static bool isOpenBeneathSupported();
    // The identity of what path names now (links followed); nothing when it does not exist.
    static std::optional<FileIdentity> identityOf(const char* path);

    OpenFile(OpenFile&& other) noexcept;
    OpenFile& operator=(OpenFile&& other) noexcept;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile();

    // What the file is now (one fstat); nothing when that fails.
    std::optional<FileStatus> status() const;

    // Up to buffer.size() bytes from offset, 0 at the end of the file; nothing when reading fails.
    std::optional<std::size_t> readAt(std::uint64_t offset, std::span<char> buffer) const;

private:
    explicit OpenFile(int descriptor)
        : descriptor_(descriptor)
    {
    }

    int descriptor_ = -1;
};
