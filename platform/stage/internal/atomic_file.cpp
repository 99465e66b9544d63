/*
 * Writes content to a uniquely named temporary file beside path, sets its mode, writes everything,
 * syncs, closes and renames it over path. On a failed step the temporary file is unlinked and
 * *error gets the step name with the strerror text.
 */
#include "platform/stage/internal/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace stage {

bool writeFileAtomically(const std::string& path, const std::string& content, mode_t mode, std::string* error)
{
    std::string pattern = path + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp rewrites the X's in place, hence the writable, null-terminated copy.
    const int descriptor = mkstemp(name.data());  // created 0600
    const auto fail = [&](const char* step) {
        if (error)
            *error = std::string(step) + ": " + std::strerror(errno);
        return false;
    };
    if (descriptor < 0)
        return fail("create temporary file");
    bool ok = fchmod(descriptor, mode) == 0;
    std::size_t written = 0;
    while (ok && written < content.size()) {
        const ssize_t count = ::write(descriptor, content.data() + written, content.size() - written);
        // Interrupted writes are retried and short writes resume at written. A zero count ends the
        // loop as a failure.
        if (count < 0 && errno == EINTR)
            continue;
        ok = count > 0;
        if (ok)
            written += std::size_t(count);
    }
    ok = ok && fsync(descriptor) == 0;
    // errno is kept across close and unlink so the message reports the failing step's cause.
    const int savedErrno = errno;
    ::close(descriptor);
    if (!ok) {
        ::unlink(name.data());
        errno = savedErrno;
        return fail("write temporary file");
    }
    // rename replaces the target in one step only within one file system, which is why the
    // temporary file sits in the target's folder.
    if (std::rename(name.data(), path.c_str()) != 0) {
        const int renameErrno = errno;
        ::unlink(name.data());
        errno = renameErrno;
        return fail("rename over the target");
    }
    return true;
}

}  // namespace stage
