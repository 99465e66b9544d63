#include "filehost/internal/open_file.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {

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
    return descriptor < 0 ? std::nullopt : adopt(descriptor);
}

std::optional<OpenFile> OpenFile::openBeneath(const OpenFile& folder, const std::string& path)
{
    const int descriptor = openat2Beneath(folder.descriptor_, path.c_str());
    return descriptor < 0 ? std::nullopt : adopt(descriptor);
}

bool OpenFile::isOpenBeneathSupported()
{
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

std::optional<OpenFile> OpenFile::adopt(int descriptor)
{
    struct stat status { };
    if (::fstat(descriptor, &status) != 0) {
        ::close(descriptor);
        return std::nullopt;
    }
    const auto kind = S_ISREG(status.st_mode) ? Kind::Regular
        : S_ISDIR(status.st_mode)             ? Kind::Folder
                                              : Kind::Other;
    return OpenFile(descriptor, kind, static_cast<std::uint64_t>(status.st_size),
                    FileIdentity{status.st_dev, status.st_ino});
}

OpenFile::OpenFile(OpenFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1))
    , kind_(other.kind_)
    , length_(other.length_)
    , identity_(other.identity_)
{
}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept
{
    std::swap(descriptor_, other.descriptor_);
    std::swap(kind_, other.kind_);
    std::swap(length_, other.length_);
    std::swap(identity_, other.identity_);
    return *this;
}

OpenFile::~OpenFile()
{
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

std::size_t OpenFile::readAt(std::uint64_t offset, std::span<char> buffer) const
{
    for (;;) {
        const auto got = ::pread(descriptor_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return 0;
        }
    }
}
