/*
 * Writes a file whole through a temporary sibling and reads one back whole. writeFileAtomically
 * writes and flushes the temporary file, renames it over the target, and then flushes the folder
 * so the rename itself reaches disk. Any failure before the folder step throws std::runtime_error
 * carrying the errno text.
 */
#include "standin/internal/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Owns a POSIX descriptor and closes it when its scope ends, so every early throw below still
// releases it; a negative descriptor is not closed.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor)
        : descriptor_(descriptor)
    {
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

[[noreturn]] void fail(const std::string& what, const std::string& path)
{
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

void writeFileAtomically(const std::string& path, std::string_view bytes)
{
    // The process id in the name keeps two processes writing the same target from sharing one
    // temporary file.
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    {
        const FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (file.get() < 0) {
            fail("cannot create", temporary);
        }
        // write may take fewer bytes than asked, so this loops until all bytes are written, and it
        // retries calls cut short by a signal.
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t count = ::write(file.get(), bytes.data() + written, bytes.size() - written);
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                fail("cannot write", temporary);
            }
            written += static_cast<std::size_t>(count);
        }
        // Flushing before the rename means the target, once replaced, never names data held only
        // in memory. The inner scope closes the file before the rename.
        if (::fsync(file.get()) != 0) {
            fail("cannot flush", temporary);
        }
    }
    // On failure the temporary file is removed so that it does not linger beside the target.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        fail("cannot rename onto", path);
    }
    // A bare file name has an empty parent, so the current folder is flushed instead. A folder
    // that cannot be opened is skipped without an error.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const FileDescriptor directory(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) {
        ::fsync(directory.get());
    }
}

// Returns false when the file cannot be opened or the read fails. An empty file gives true with
// empty bytes.
bool readWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    bytes = text.str();
    return !file.bad();
}
