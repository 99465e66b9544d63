/*
 * Unpacks zip archives through minizip and describes their entries with names, attributes and file
 * times. A ZipArchive keeps minizip's position in the central directory and a cache of one entry's
 * details, so the C-style functions below can fetch and extract entries by index in any order.
 * Extraction checks the entry name, makes the folders below the base one level at a time without
 * following links, writes into a side file, and renames it over the target. zipUnpackAll first
 * lists every entry and checks all names and sizes, and only then extracts. Each public call
 * stores its result in one process-wide atomic value.
 */
#include "platform/os/zip_front.h"

#include "platform/os/drives.h"
#include "platform/os/text_encoding.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <algorithm>
#include <unzip.h>
#include <optional>
#include <span>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zipfront {

namespace {

// Size of each read from minizip during extraction; the buffer is made at this size on first use.
constexpr size_t kPieceSize = 16384;
// The Unix epoch counted in 100 ns units from the start of the file-time scale that ZipItem uses.
constexpr std::uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;
constexpr std::uint64_t kFileTimeUnitsPerSecond = 10000000ULL;

// Written by finish on every public call from any thread, so zipLastResult sees the latest call in
// the process.
std::atomic<ZipResult> lastResult{ZipResult::Ok};

// Records the result in lastResult and passes it through, so a call can end with "return
// finish(...)".
ZipResult finish(ZipResult result)
{
    lastResult = result;
    return result;
}

// One entry as read from the central directory; listEntries copies these, and details() hands out
// a pointer into the cached one.
struct EntryDetails {
    ZipItem item;
    std::string storedName;  // UTF-8, as the archive holds it
    bool isFolder = false;
    bool isSymlink = false;
    unsigned unixMode = 0;  // permission bits from a Unix-made entry; 0 otherwise
    std::uint64_t uncompressedSize = 0;
};

// Scales seconds to 100 ns units and shifts by the epoch; 1 second gives 116444736010000000, and
// negative seconds give values below the epoch.
std::uint64_t fileTimeOfUnix(std::int64_t seconds)
{
    return static_cast<std::uint64_t>(seconds * static_cast<std::int64_t>(kFileTimeUnitsPerSecond) +
                                      static_cast<std::int64_t>(kUnixEpochAsFileTime));
}

// DOS date and time are local time; 0 when they name no real moment.
std::uint64_t fileTimeOfDos(unsigned long dosDate)
{
    // The high 16 bits hold the DOS date and the low 16 bits hold the time.
    const unsigned date = static_cast<unsigned>(dosDate >> 16) & 0xFFFFU;
    const unsigned time = static_cast<unsigned>(dosDate) & 0xFFFFU;
    std::tm local{};
    // DOS years count from 1980 and tm_year counts from 1900, hence the +80; months are stored 1
    // to 12 and tm_mon takes 0 to 11.
    local.tm_year = static_cast<int>((date >> 9) & 0x7FU) + 80;
    local.tm_mon = static_cast<int>((date >> 5) & 0x0FU) - 1;
    local.tm_mday = static_cast<int>(date & 0x1FU);
    local.tm_hour = static_cast<int>(time >> 11);
    local.tm_min = static_cast<int>((time >> 5) & 0x3FU);
    // DOS keeps seconds in 2-second steps, so a stored 29 becomes 58.
    local.tm_sec = static_cast<int>((time & 0x1FU) * 2);
    local.tm_isdst = -1;
    // A zero month or day field marks no date at all; mktime would otherwise normalise it into
    // some other day.
    if (local.tm_mon < 0 || local.tm_mday == 0) {
        return 0;
    }
    // mktime reads the fields as local time and applies daylight saving itself because tm_isdst is
    // -1.
    const std::time_t seconds = std::mktime(&local);
    return seconds == static_cast<std::time_t>(-1) ? 0 : fileTimeOfUnix(seconds);
}

// Reads little-endian values from the extra field; a short read gives nothing.
class ByteCursor {
public:
    explicit ByteCursor(std::span<const unsigned char> bytes)
        : mBytes(bytes)
    {
    }
    std::optional<std::uint32_t> readLittleEndian(size_t width)
    {
        // mPosition never passes the size, so this subtraction cannot wrap; fewer than width bytes
        // left gives nullopt and leaves the position unchanged.
        if (mBytes.size() - mPosition < width) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (size_t i = 0; i < width; ++i) {
            value |= static_cast<std::uint32_t>(mBytes[mPosition + i]) << (8 * i);
        }
        mPosition += width;
        return value;
    }
    // Clamps to what is left, so a field that claims more bytes than remain is cut short rather
    // than read past the end.
    std::span<const unsigned char> take(size_t count)
    {
        count = std::min(count, mBytes.size() - mPosition);
        const auto part = mBytes.subspan(mPosition, count);
        mPosition += count;
        return part;
    }

private:
    std::span<const unsigned char> mBytes;
    size_t mPosition = 0;
};

// The extended-timestamp field ("UT"): flag bits 0, 1, 2 announce last-write, last-access
// and creation times, each present only when the field is long enough.
void applyExtendedTimes(std::span<const unsigned char> extra, ZipItem& item)
{
    // The extra field is a series of records, each a 2-byte id and a 2-byte length followed by
    // that many bytes.
    ByteCursor cursor(extra);
    while (true) {
        const auto id = cursor.readLittleEndian(2);
        const auto size = cursor.readLittleEndian(2);
        if (!id || !size) {
            return;
        }
        // Other record ids are skipped; a truncated header ends the search.
        const auto data = cursor.take(*size);
        if (*id != 0x5455 || data.empty()) {
            continue;
        }
        ByteCursor field(data);
        // The record is not empty, so the flag byte is always there.
        const std::uint32_t flags = *field.readLittleEndian(1);
        // Times follow the flag byte in bit order; a flagged time cut off by the record's end
        // stops the reading and keeps the times already set.
        for (auto [bit, target] : {std::pair{1U, &item.writeTime}, std::pair{2U, &item.accessTime},
                                   std::pair{4U, &item.creationTime}}) {
            if ((flags & bit) == 0) {
                continue;
            }
            const auto seconds = field.readLittleEndian(4);
            if (!seconds) {
                return;
            }
            *target = fileTimeOfUnix(static_cast<std::int32_t>(*seconds));
        }
        // Only the first UT record with data is read.
        return;
    }
}

// Makes a stored name safe to show and to join below a folder, by the rules of zipGetItem.
std::wstring safeName(std::wstring name)
{
    // Backslashes are read as separators, so names made on DOS-style hosts split the same way.
    for (wchar_t& c : name) {
        if (c == L'\\') {
            c = L'/';
        }
    }
    // Repeats because removing one prefix can expose another. For "C:\a/../b": "C:/a/../b", then
    // "/a/../b", then "a/../b", then "b".
    bool changed = true;
    while (changed) {
        changed = false;
        if (name.size() >= 2 && name[1] == L':') {
            name.erase(0, 2);
            changed = true;
        }
        if (!name.empty() && name.front() == L'/') {
            name.erase(0, 1);
            changed = true;
        }
        if (const auto parent = name.find(L"/../"); parent != std::wstring::npos) {
            name.erase(0, parent + 4);
            changed = true;
        }
    }
    return name;
}

// For the listed host codes the low byte of the external attributes holds DOS attribute bits; for
// every other host, readDetails reads a Unix mode from the upper 16 bits.
bool isDosHost(unsigned host)
{
    return host == 0 || host == 7 || host == 11 || host == 14;
}

// The parts of a relative entry path; nullopt when it is empty, absolute, starts with a
// drive, or steps to a parent.
std::optional<std::vector<std::string>> relativeParts(const std::wstring& name)
{
    std::string path = os::wideToUtf8(name);
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (path.empty() || path.front() == '/' || (path.size() >= 2 && path[1] == ':')) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // The <= bound lets the last part, after the final slash, be read; find gives npos there,
    // which min turns into the size.
    while (start <= path.size()) {
        const auto slash = std::min(path.find('/', start), path.size());
        std::string part = path.substr(start, slash - start);
        start = slash + 1;
        if (part == "..") {
            return std::nullopt;
        }
        // Empty and "." parts are dropped, so "a//./b/" gives {"a", "b"}; nothing left counts as
        // empty.
        if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
    }
    if (parts.empty()) {
        return std::nullopt;
    }
    return parts;
}

// Removes the folders made for an entry that failed, the deepest first.
void removeFolders(const std::vector<std::string>& made)
{
    // rmdir removes only empty folders, so the deepest go first, letting their parents become
    // empty.
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
        ::rmdir(folder->c_str());
    }
}

// Makes each folder below the base, one level at a time, and adds those it made to `made`;
// an existing part must be a real folder, never a symbolic link, so that nothing lands
// outside the base. On failure the folders it made are removed again.
std::optional<std::string> makeFolders(const std::string& base, std::span<const std::string> parts,
                                       std::vector<std::string>& made)
{
    std::error_code error;
    // Makes the base itself with no checks on links; any error is ignored here and shows up as a
    // failing lstat or mkdir below.
    std::filesystem::create_directories(base, error);
    std::string path = base;
    const size_t before = made.size();
    // Only the folders made by this call, from `before` onward, are removed and dropped from
    // `made`; those listed by earlier calls stay.
    const auto fail = [&made, before] {
        removeFolders({made.begin() + static_cast<std::ptrdiff_t>(before), made.end()});
        made.resize(before);
        return std::nullopt;
    };
    for (const std::string& part : parts) {
        path += part;
        struct stat info { };
        // lstat does not follow a link, so an existing link fails the S_ISDIR test below instead
        // of leading outside the base.
        if (::lstat(path.c_str(), &info) != 0) {
            if (::mkdir(path.c_str(), 0755) != 0) {
                return fail();
            }
            made.push_back(path);
            // Reads back the new folder's details so the folder test below also covers the folder
            // just made.
            if (::lstat(path.c_str(), &info) != 0) {
                return fail();
            }
        }
        // For an empty parts list the loop does nothing and the base, ending in "/", is returned;
        // extract relies on this for a file at the top level.
        if (!S_ISDIR(info.st_mode)) {
            return fail();
        }
        path += '/';
    }
    return path;
}

// The name as stored, with "\" read as "/": refused when it is absolute, starts with a drive,
// has a ".." part, or is longer than a path the unpacking can make.
bool isAcceptableStoredName(std::string name)
{
    constexpr size_t kLongestName = 1024;
    constexpr size_t kLongestPart = 255;
    // The name is taken by value so the separators can be changed on this copy.
    std::replace(name.begin(), name.end(), '\\', '/');
    // Any ':' is refused, not only a drive prefix.
    if (name.empty() || name.size() > kLongestName || name.front() == '/' ||
        name.find(':') != std::string::npos) {
        return false;
    }
    size_t start = 0;
    while (start <= name.size()) {
        const size_t slash = std::min(name.find('/', start), name.size());
        const std::string_view part(name.data() + start, slash - start);
        if (part == ".." || part.size() > kLongestPart) {
            return false;
        }
        start = slash + 1;
    }
    return true;
}

// What may be unpacked below the folder: the free space of its file system (asked of the
// nearest folder that exists) less a margin for the logs and state files of the programs.
std::uint64_t roomBelow(const std::string& folder)
{
    constexpr std::uint64_t kMargin = 64ULL << 20;
    std::filesystem::path existing(folder);
    std::error_code error;
    // Walks up until it reaches a folder that exists; the root or an empty relative path ends the
    // walk.
    while (!std::filesystem::is_directory(existing, error) && existing.has_relative_path()) {
        existing = existing.parent_path();
    }
    const std::uint64_t free = os::freeSpace(existing.string()).value_or(0);
    // A file system whose free space cannot be read counts as 0, so the limit is 0. For 1 GiB free
    // the result is 960 MiB.
    return free > kMargin ? free - kMargin : 0;
}

// The permission bits of an unpacked file: the owner may read and write it unless it is
// read-only, the run bits are kept, and group and others never get write access.
mode_t fileModeOf(unsigned unixMode, bool readOnly)
{
    // 0775 keeps 0755; 0666 becomes 0644; with no Unix mode, 0644. The read-only case then clears
    // every write bit, so 0755 becomes 0555.
    mode_t mode = unixMode != 0 ? (static_cast<mode_t>(unixMode) & 0755) | 0600 : 0644;
    if (readOnly) {
        mode &= ~static_cast<mode_t>(0222);
    }
    return mode;
}

// write may store fewer bytes than asked, so it loops until all are written.
bool writeAll(int fd, const char* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        // A write interrupted by a signal is tried again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A zero-byte write is also treated as failure, so the loop cannot spin without progress.
        if (written <= 0) {
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// Turns a 100 ns count into the timespec that futimens takes.
timespec timespecOf(std::uint64_t fileTime)
{
    // Times before the Unix epoch, including the 0 for an unknown DOS time, use UTIME_OMIT, so
    // futimens leaves that time of the file unchanged.
    if (fileTime < kUnixEpochAsFileTime) {
        return {0, UTIME_OMIT};
    }
    const std::uint64_t sinceEpoch = fileTime - kUnixEpochAsFileTime;
    // The remainder is in 100 ns units, so it is multiplied by 100 to get nanoseconds; epoch plus
    // 15000000 gives 1 s and 500000000 ns.
    return {static_cast<time_t>(sinceEpoch / kFileTimeUnitsPerSecond),
            static_cast<long>((sinceEpoch % kFileTimeUnitsPerSecond) * 100)};
}

}  // namespace

// Owns the minizip handle from zipOpen and closes it when destroyed; the public functions reach it
// only through ZipHandle or a raw pointer.
class ZipArchive {
public:
    ZipArchive(unzFile file, int count, std::string baseFolder)
        : mFile(file)
        , mCount(count)
        , mBaseFolder(std::move(baseFolder))
    {
    }
    ~ZipArchive() { unzClose(mFile); }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    int count() const { return mCount; }
    void setBaseFolder(std::string folder) { mBaseFolder = std::move(folder); }

    ZipResult details(int index, const EntryDetails*& details);
    ZipResult extract(int index, const std::wstring& name);
    // Every entry of the central directory, from its start to its end.
    UnpackOutcome listEntries(std::vector<EntryDetails>& entries);

private:
    ZipResult locate(int index);
    ZipResult readDetails(int index);
    ZipResult unpackTo(int fd, std::uint64_t expectedSize);

    unzFile mFile;
    int mCount;
    int mCurrent = 0;  // the entry minizip points at; -1 when unknown after a failed move
    std::optional<EntryDetails> mCached;
    std::vector<char> mBuffer;  // made on the first extraction
    std::string mBaseFolder;    // UTF-8, ends in "/"
};

// minizip only steps forward, so an earlier index, or an unknown position, restarts from the first
// entry; reading in rising order costs one step per entry.
ZipResult ZipArchive::locate(int index)
{
    // The position is marked unknown before the move, so a failed restart leaves -1 and the next
    // call restarts again.
    if (mCurrent < 0 || index < mCurrent) {
        mCurrent = -1;
        if (unzGoToFirstFile(mFile) != UNZ_OK) {
            return ZipResult::ReadFailed;
        }
        mCurrent = 0;
    }
    while (mCurrent < index) {
        if (unzGoToNextFile(mFile) != UNZ_OK) {
            mCurrent = -1;
            return ZipResult::ReadFailed;
        }
        ++mCurrent;
    }
    return ZipResult::Ok;
}

// Reads the entry minizip points at; the caller must have moved there with locate. On failure the
// cache stays empty.
ZipResult ZipArchive::readDetails(int index)
{
    mCached.reset();
    unz_file_info64 info{};
    // The first call only learns the lengths of the name and extra field; the second fills buffers
    // of those sizes.
    if (unzGetCurrentFileInfo64(mFile, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return ZipResult::BadHeader;
    }
    // One byte more than the name length leaves room for the terminating zero that minizip writes.
    std::vector<char> storedName(info.size_filename + 1, '\0');
    std::vector<unsigned char> extra(info.size_file_extra);
    if (unzGetCurrentFileInfo64(mFile, &info, storedName.data(), static_cast<uLong>(storedName.size()),
                                extra.data(), static_cast<uLong>(extra.size()), nullptr, 0) != UNZ_OK) {
        return ZipResult::BadHeader;
    }
    EntryDetails details;
    ZipItem& item = details.item;
    item.index = index;
    details.storedName.assign(storedName.data(), info.size_filename);
    item.name = safeName(os::utf8ToWide(details.storedName));
    // The upper byte of "version made by" names the host that made the entry.
    const unsigned host = static_cast<unsigned>(info.version >> 8) & 0xFFU;
    const auto external = static_cast<std::uint32_t>(info.external_fa);
    if (isDosHost(host)) {
        item.attributes = external & (kZipReadOnly | kZipHidden | kZipSystem | kZipFolder | kZipArchive);
    } else {
        item.attributes = kZipArchive;
        // This is 040000, the folder type, in the Unix mode held in the upper 16 bits.
        if ((external & 0x40000000U) != 0) {
            item.attributes |= kZipFolder;
        }
        // This is 0200, owner write, in that same mode; without it the entry is marked read-only.
        if ((external & 0x800000U) == 0) {
            item.attributes |= kZipReadOnly;
        }
        const unsigned mode = external >> 16;
        details.isSymlink = (mode & S_IFMT) == S_IFLNK;
        details.unixMode = mode & 0777U;
    }
    // A name ending in "/" also marks a folder, whatever the attributes say.
    details.isFolder = (item.attributes & kZipFolder) != 0 || item.name.ends_with(L'/');
    item.writeTime = fileTimeOfDos(info.dosDate);
    item.accessTime = item.writeTime;
    item.creationTime = item.writeTime;
    applyExtendedTimes(extra, item);
    // ZipItem keeps only 32 bits of each size; the full 64-bit size stays in details for the size
    // checks and unpacking.
    item.compressedSize = static_cast<std::uint32_t>(info.compressed_size);
    item.uncompressedSize = static_cast<std::uint32_t>(info.uncompressed_size);
    details.uncompressedSize = info.uncompressed_size;
    mCached = std::move(details);
    return ZipResult::Ok;
}

// Hands out a pointer into mCached; it stays valid until the next readDetails or listEntries call
// replaces or clears the cache.
ZipResult ZipArchive::details(int index, const EntryDetails*& details)
{
    if (index < 0 || index >= mCount) {
        return ZipResult::BadArgument;
    }
    if (const ZipResult located = locate(index); located != ZipResult::Ok) {
        return located;
    }
    if (!mCached || mCached->item.index != index) {
        if (const ZipResult read = readDetails(index); read != ZipResult::Ok) {
            return read;
        }
    }
    // Only after a good locate and read does the pointer point to the entry at this index.
    details = &*mCached;
    return ZipResult::Ok;
}

ZipResult ZipArchive::unpackTo(int fd, std::uint64_t expectedSize)
{
    // The buffer is allocated once per archive and then reused for each extraction.
    if (mBuffer.empty()) {
        mBuffer.resize(kPieceSize);
    }
    if (unzOpenCurrentFile(mFile) != UNZ_OK) {
        return ZipResult::BadData;
    }
    std::uint64_t total = 0;
    ZipResult result = ZipResult::Ok;
    while (true) {
        const int got = unzReadCurrentFile(mFile, mBuffer.data(), static_cast<unsigned>(mBuffer.size()));
        if (got == 0) {
            break;
        }
        if (got < 0) {
            result = got == UNZ_ERRNO ? ZipResult::ReadFailed : ZipResult::BadData;
            break;
        }
        // Checked before writing, so the file never gets more than the declared size.
        if (total + static_cast<std::uint64_t>(got) > expectedSize) {
            result = ZipResult::BadData;  // more data than the entry declares
            break;
        }
        if (!writeAll(fd, mBuffer.data(), static_cast<size_t>(got))) {
            result = ZipResult::WriteFailed;
            break;
        }
        total += static_cast<std::uint64_t>(got);
    }
    // The entry is always closed, even after an error; a failing close, such as minizip's checksum
    // check, is reported only when everything else went well.
    const int closed = unzCloseCurrentFile(mFile);
    if (result != ZipResult::Ok) {
        return result;
    }
    if (total != expectedSize) {
        return ZipResult::Incomplete;
    }
    // Short data is Incomplete even when the close succeeds.
    return closed == UNZ_OK ? ZipResult::Ok : ZipResult::BadData;
}

// Refuses names whose parts leave the base, and symlink entries, before anything is made on disk.
ZipResult ZipArchive::extract(int index, const std::wstring& name)
{
    const EntryDetails* entry = nullptr;
    if (const ZipResult found = details(index, entry); found != ZipResult::Ok) {
        return found;
    }
    const auto parts = relativeParts(name);
    if (!parts || entry->isSymlink) {
        return ZipResult::CannotCreate;
    }
    std::vector<std::string> made;
    // For a folder entry all parts are folders; folders made on success stay.
    if (entry->isFolder) {
        return makeFolders(mBaseFolder, *parts, made) ? ZipResult::Ok : ZipResult::CannotCreate;
    }
    // For a file the last part is the file name, so only the parts before it become folders.
    const auto folder = makeFolders(mBaseFolder, std::span(*parts).first(parts->size() - 1), made);
    if (!folder) {
        return ZipResult::CannotCreate;
    }
    const std::string target = *folder + parts->back();
    const mode_t mode = fileModeOf(entry->unixMode, (entry->item.attributes & kZipReadOnly) != 0);
    // The entry is written beside its target and renamed over it: a program that runs keeps
    // its old file, and a failed entry leaves the old file as it was.
    struct stat existing { };
    // An existing link where the file would go fails the entry, and the folders just made are
    // removed.
    if (::lstat(target.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode)) {
        removeFolders(made);
        return ZipResult::CannotCreate;  // a link in the archive's place is never replaced
    }
    // The side file sits in the same folder as the target, so the rename below stays on one file
    // system.
    const std::string part = target + ".kvpart";
    // O_NOFOLLOW refuses a link already standing at the side file's name.
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        removeFolders(made);
        return ZipResult::CannotCreate;
    }
    ZipResult unpacked = unpackTo(fd, entry->uncompressedSize);
    if (unpacked == ZipResult::Ok) {
        // The times go on before closing; fchmod then sets the mode itself, because open's mode is
        // reduced by the umask and is ignored when the side file already exists.
        const std::array<timespec, 2> times{timespecOf(entry->item.accessTime),
                                            timespecOf(entry->item.writeTime)};
        ::futimens(fd, times.data());
        ::fchmod(fd, mode);
    }
    ::close(fd);
    // rename replaces the target in one step, so a reader sees either the old file or the new one.
    if (unpacked == ZipResult::Ok && ::rename(part.c_str(), target.c_str()) != 0) {
        unpacked = ZipResult::CannotCreate;
    }
    // On any failure the side file and the folders made for this entry are removed; the old target
    // is left as it was.
    if (unpacked != ZipResult::Ok) {
        ::unlink(part.c_str());
        removeFolders(made);
    }
    return unpacked;
}

// Walks the whole central directory in order; the cache and position are reset, so later details
// calls start again from the first entry.
UnpackOutcome ZipArchive::listEntries(std::vector<EntryDetails>& entries)
{
    entries.clear();
    mCached.reset();
    // The position is unknown until the first entry is reached, so a failed start leaves details
    // calls to restart.
    mCurrent = -1;
    if (mCount == 0) {
        return UnpackOutcome::Unpacked;
    }
    if (unzGoToFirstFile(mFile) != UNZ_OK) {
        return UnpackOutcome::Damaged;
    }
    for (int index = 0;; ++index) {
        mCurrent = index;
        // The cache holds the entry just read, and a copy of it is pushed.
        if (readDetails(index) != ZipResult::Ok) {
            mCurrent = -1;
            return UnpackOutcome::Damaged;
        }
        entries.push_back(*mCached);
        const int next = unzGoToNextFile(mFile);
        // minizip walks past a claimed count of 65535 (its mark for "more than fit"), so the
        // directory may end in an error there; anywhere else an error is damage.
        if (next == UNZ_END_OF_LIST_OF_FILE || (next != UNZ_OK && index + 1 == mCount)) {
            break;
        }
        // Also stops before the index would overflow an int on a directory that never ends.
        if (next != UNZ_OK || index + 1 == std::numeric_limits<int>::max()) {
            mCurrent = -1;
            return UnpackOutcome::Damaged;
        }
    }
    mCurrent = -1;
    mCached.reset();
    // The listed count must equal the count the archive claims; otherwise the archive counts as
    // damaged.
    return static_cast<int>(entries.size()) == mCount ? UnpackOutcome::Unpacked : UnpackOutcome::Damaged;
}

// Deletes the archive, and its destructor closes the minizip handle.
void ZipArchiveCloser::operator()(ZipArchive* archive) const
{
    std::default_delete<ZipArchive>()(archive);
}

// The path is converted to UTF-8 for minizip; the result of this call is stored for zipLastResult.
ZipHandle zipOpen(const std::wstring& file)
{
    const std::string path = os::wideToUtf8(file);
    unzFile opened = unzOpen64(path.c_str());
    if (opened == nullptr) {
        finish(ZipResult::CannotCreate);
        return nullptr;
    }
    unz_global_info64 global{};
    // Counts above INT32_MAX are refused, since indexes here are ints.
    if (unzGetGlobalInfo64(opened, &global) != UNZ_OK ||
        global.number_entry > static_cast<ZPOS64_T>(INT32_MAX)) {
        unzClose(opened);
        finish(ZipResult::CannotCreate);
        return nullptr;
    }
    std::error_code error;
    // The base starts as the current folder with "/" added, as makeFolders appends each part
    // straight after it.
    std::string base = std::filesystem::current_path(error).string() + "/";
    finish(ZipResult::Ok);
    return ZipHandle(
        std::make_unique<ZipArchive>(opened, static_cast<int>(global.number_entry), std::move(base))
            .release());
}

// Only a trailing backslash is turned into "/"; others in the folder stay as given.
ZipResult zipSetBaseFolder(ZipArchive* handle, const std::wstring& folder)
{
    if (handle == nullptr) {
        return finish(ZipResult::BadArgument);
    }
    std::string base = os::wideToUtf8(folder);
    if (!base.ends_with('/') && !base.ends_with('\\')) {
        base += '/';
    }
    if (base.ends_with('\\')) {
        base.back() = '/';
    }
    handle->setBaseFolder(std::move(base));
    return finish(ZipResult::Ok);
}

// Index -1 asks only for the count; any other index out of range fails in details with
// BadArgument.
ZipResult zipGetItem(ZipArchive* handle, int index, ZipItem& item)
{
    if (handle == nullptr) {
        return finish(ZipResult::BadArgument);
    }
    if (index == -1) {
        item = ZipItem{};
        item.index = handle->count();
        return finish(ZipResult::Ok);
    }
    const EntryDetails* entry = nullptr;
    const ZipResult result = handle->details(index, entry);
    if (result == ZipResult::Ok) {
        item = entry->item;
    }
    return finish(result);
}

ZipResult zipExtractItem(ZipArchive* handle, int index, const std::wstring& name)
{
    if (handle == nullptr) {
        return finish(ZipResult::BadArgument);
    }
    return finish(handle->extract(index, name));
}

// The handle is taken by value, so the archive is closed when this parameter is destroyed on
// return.
ZipResult zipClose(ZipHandle handle)
{
    return finish(handle ? ZipResult::Ok : ZipResult::BadArgument);
}

// Read from the atomic, so it reflects whichever call finished last, on any thread.
ZipResult zipLastResult()
{
    return lastResult;
}

// A failure to open leaves the default report, Damaged with no entries.
UnpackReport zipUnpackAll(const std::string& zipPath, const std::string& folder,
                          const std::function<void(int done, int count)>& afterEntry,
                          std::optional<std::uint64_t> sizeLimit)
{
    UnpackReport report;
    // The free space is asked before anything is unpacked; an explicit limit replaces it.
    const std::uint64_t limit = sizeLimit.value_or(roomBelow(folder));
    const ZipHandle archive = zipOpen(os::utf8ToWide(zipPath));
    if (!archive) {
        return report;
    }
    zipSetBaseFolder(archive.get(), os::utf8ToWide(folder));
    std::vector<EntryDetails> entries;
    report.outcome = archive->listEntries(entries);
    report.entries = static_cast<int>(entries.size());
    if (report.outcome != UnpackOutcome::Unpacked) {
        finish(ZipResult::BadHeader);
        return report;
    }
    std::uint64_t total = 0;
    for (const EntryDetails& entry : entries) {
        // The raw stored name and the shown name are both checked, so a name that is safe only
        // after safeName's changes is still refused.
        if (entry.isSymlink || !isAcceptableStoredName(entry.storedName) || !relativeParts(entry.item.name)) {
            report.outcome = UnpackOutcome::RefusedEntry;
            report.entryName = entry.storedName;
            finish(ZipResult::CannotCreate);
            return report;
        }
        // total never passes limit, so limit - total cannot wrap; with limit 100 and sizes 60 then
        // 50, the second is refused because 50 > 40.
        if (entry.uncompressedSize > limit - total) {
            report.outcome = UnpackOutcome::TooLarge;
            report.entryName = entry.storedName;
            finish(ZipResult::WriteFailed);
            return report;
        }
        total += entry.uncompressedSize;
    }
    // Only a "/" ending is tested, as the paths reported are built with "/".
    const std::string base = folder.ends_with('/') ? folder : folder + "/";
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipResult result = zipExtractItem(archive.get(), entries[i].item.index, entries[i].item.name);
        if (result != ZipResult::Ok) {
            report.outcome = UnpackOutcome::EntryFailed;
            report.entryName = entries[i].storedName;
            return report;
        }
        // Only files go into the report; folder entries are created but not listed.
        if (!entries[i].isFolder) {
            report.files.push_back(base + os::wideToUtf8(entries[i].item.name));
        }
        // Called only after a successful entry, with the count done so far and the total from the
        // directory.
        afterEntry(static_cast<int>(i + 1), report.entries);
    }
    return report;
}

}  // namespace zipfront
