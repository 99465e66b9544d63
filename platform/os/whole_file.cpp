/*
 * Reads a file whole through a stream. Replaces a file whole by writing a uniquely named temporary
 * beside it, syncing it, renaming it over the target and then syncing the folder.
 * removeUnfinishedWrites recognises those temporaries by the same mark the writer puts into their
 * names, so the name pattern and isTemporaryName must agree.
 */
#include "platform/os/whole_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace os {

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

// A temporary name: the target's name, the mark, and a suffix of letters and digits (mkstemp's,
// or the process id older writers used).
bool isTemporaryName(std::string_view name)
{
    // rfind takes the last mark. "a.tmp-b.tmp-X1" has suffix "X1" and counts. ".tmp-ab" (no target
    // name before the mark) and "a.tmp-" (no suffix) do not.
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos || mark == 0 || mark + kTemporaryMark.size() == name.size())
        return false;
    const std::string_view suffix = name.substr(mark + kTemporaryMark.size());
    return std::all_of(suffix.begin(), suffix.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

class Descriptor {
public:
    explicit Descriptor(int descriptor)
        : descriptor_(descriptor)
    {
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }

    int get() const { return descriptor_; }
    // Closing can report a late write error, so the writer checks it.
    bool close()
    {
        // A negative descriptor counts as already closed, so the destructor after an explicit
        // close does nothing.
        const bool closed = descriptor_ < 0 || ::close(descriptor_) == 0;
        descriptor_ = -1;
        return closed;
    }

private:
    int descriptor_;
};

bool writeAll(int descriptor, std::string_view bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        // write may take fewer bytes than asked, so the loop resumes at written. EINTR retries,
        // and a zero return counts as failure so the loop cannot spin.
        const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace

std::optional<std::string> readWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (file.bad())
        return std::nullopt;
    return std::move(bytes).str();
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode, std::string* error)
{
    const auto fail = [&](const char* step) {
        if (error)
            *error = std::string(step) + " for " + path + ": " + std::strerror(errno);
        return false;
    };
    // mkstemp gives every writer its own name, so two threads writing one target never share
    // a temporary file.
    const std::string pattern = path + std::string(kTemporaryMark) + "XXXXXX";
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    // mkostemp replaces the six X's in place, hence the writable zero-terminated copy of the name.
    // O_CLOEXEC keeps programs started meanwhile from inheriting the descriptor.
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0)
        return fail("cannot create a temporary file");
    const auto discard = [&](const char* step) {
        // close and unlink may overwrite errno, so it is saved and restored for fail to report the
        // failing step's own reason.
        const int reason = errno;
        file.close();
        ::unlink(temporary.data());
        errno = reason;
        return fail(step);
    };
    // mkstemp files start at 0600; fchmod sets the requested bits exactly, without the umask.
    if (::fchmod(file.get(), mode) != 0)
        return discard("cannot set the permissions of the temporary file");
    if (!writeAll(file.get(), bytes))
        return discard("cannot write the temporary file");
    // Syncing before the rename means the new name can only ever point at complete content.
    if (::fsync(file.get()) != 0)
        return discard("cannot flush the temporary file");
    if (!file.close())
        return discard("cannot close the temporary file");
    if (::rename(temporary.data(), path.c_str()) != 0)
        return discard("cannot rename the temporary file over the target");
    // The rename itself reaches the disk with the folder.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const Descriptor directory(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The folder sync is best effort. Once the rename succeeded, the target already has the new
    // bytes, so a failure here does not change the result.
    if (directory.get() >= 0)
        ::fsync(directory.get());
    return true;
}

std::size_t removeUnfinishedWrites(const std::string& folder)
{
    std::size_t removed = 0;
    std::error_code error;
    // A folder that cannot be opened leaves the iterator at its end, giving 0. An entry whose type
    // check or removal fails is skipped and not counted.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code entryError;
        if (entry.is_regular_file(entryError) && isTemporaryName(entry.path().filename().string()) &&
            std::filesystem::remove(entry.path(), entryError))
            ++removed;
    }
    return removed;
}

}  // namespace os
