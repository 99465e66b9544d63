/*
 * Wraps a file descriptor that the object alone owns and closes. Folders are opened as O_PATH
 * handles that serve only as the base for openat2 lookups. Files beneath them are opened with
 * RESOLVE_BENEATH. fstat answers what a handle is now, and pread reads at an offset without moving
 * a shared file position.
 */
#include "filehost/internal/open_file.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {

// Calls openat2 by its syscall number and returns -1 with errno set on failure. O_NONBLOCK keeps
// the open of a named pipe from waiting for a writer. RESOLVE_NO_MAGICLINKS refuses proc-style
// links.
int openat2Beneath(int folder, const char* path)
{
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, folder, path, &how, sizeof how));
}

}  // namespace

std::optional<OpenFile> OpenFile::openFolder(const char* path)
{
    const int descriptor = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    return descriptor < 0 ? std::nullopt : std::optional(OpenFile(descriptor));
}

std::optional<OpenFile> OpenFile::openBeneath(const OpenFile& folder, const std::string& path)
{
    const int descriptor = openat2Beneath(folder.descriptor_, path.c_str());
    return descriptor < 0 ? std::nullopt : std::optional(OpenFile(descriptor));
}

bool OpenFile::isOpenBeneathSupported()
{
    // Probes with "." beneath the current folder. ENOSYS means the kernel lacks the call and EPERM
    // means it was forbidden; any other failure still shows the call reached the kernel, so it
    // counts as supported.
    const int descriptor = openat2Beneath(AT_FDCWD, ".");
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    return descriptor >= 0 || (errno != ENOSYS && errno != EPERM);
}

std::optional<FileIdentity> OpenFile::identityOf(const char* path)
{
    struct stat status { };
    if (::stat(path, &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{status.st_dev, status.st_ino};
}

OpenFile::OpenFile(OpenFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1))
{
}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept
{
    // The old descriptor passes to other and is closed when other is destroyed.
    std::swap(descriptor_, other.descriptor_);
    return *this;
}

OpenFile::~OpenFile()
{
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

std::optional<FileStatus> OpenFile::status() const
{
    struct stat status { };
    if (::fstat(descriptor_, &status) != 0) {
        return std::nullopt;
    }
    const auto kind = S_ISREG(status.st_mode) ? FileStatus::Kind::Regular
        : S_ISDIR(status.st_mode)             ? FileStatus::Kind::Folder
                                              : FileStatus::Kind::Other;
    return FileStatus{.kind = kind,
                      .length = static_cast<std::uint64_t>(status.st_size),
                      .identity = {status.st_dev, status.st_ino}};
}

std::optional<std::size_t> OpenFile::readAt(std::uint64_t offset, std::span<char> buffer) const
{
    for (;;) {
        // pread may return fewer bytes than asked; an interrupted call is retried instead of
        // reported.
        const auto got = ::pread(descriptor_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
}
