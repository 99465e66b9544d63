// The zip front end: opens an archive, lists its entries with safe names, attributes and
// times, and unpacks entries below a base folder. It sits on minizip and keeps to its own
// namespace, apart from minizip's zipOpen/zipClose. Every call also leaves its result in a
// process-wide value (zipLastResult), which the callers that loop over entries read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zipfront {

enum class ZipResult : std::uint32_t {
    Ok = 0,
    CannotCreate = 0x200,  // the target file or folder cannot be made, the entry name is refused,
                           // or the archive cannot be opened
    WriteFailed = 0x400,
    BadHeader = 0x700,
    ReadFailed = 0x800,
    BadData = 0x1000,        // the unpacking core refuses the entry's data
    BadArgument = 0x10000,   // no handle, or an index out of range
    Incomplete = 0x5000000,  // the entry ended before its stated size
};

enum ZipAttribute : std::uint32_t {
    kZipReadOnly = 0x01,
    kZipHidden = 0x02,
    kZipSystem = 0x04,
    kZipFolder = 0x10,
    kZipArchive = 0x20,
};

struct ZipItem {
    int index = 0;  // for index -1: the number of entries
    std::wstring name;
    std::uint32_t attributes = 0;
    // 100 ns intervals since 1601-01-01 UTC, as the original platform counts file times.
    std::uint64_t accessTime = 0;
    std::uint64_t creationTime = 0;
    std::uint64_t writeTime = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
};

class ZipArchive;
struct ZipArchiveCloser {
    void operator()(ZipArchive* archive) const;
};
using ZipHandle = std::unique_ptr<ZipArchive, ZipArchiveCloser>;

// Opens an archive for reading. Null (result CannotCreate) when the file cannot be opened
// or holds no archive. The base folder starts as the current folder.
ZipHandle zipOpen(const std::wstring& file);

// Sets the folder below which entries are unpacked; "/" is appended unless it ends in "/"
// or "\".
ZipResult zipSetBaseFolder(ZipArchive* handle, const std::wstring& folder);

// Index -1 puts the number of entries into item.index (other fields empty). Otherwise fills
// the item; the name is the stored UTF-8 name with "\" read as "/", a drive prefix and
// leading separators dropped, and everything up to a "/../" dropped.
ZipResult zipGetItem(ZipArchive* handle, int index, ZipItem& item);

// Unpacks the entry to base folder + name, making the folders on the way; a folder entry
// only makes the folder. Refused (CannotCreate): a name with a ".." part, an absolute name,
// a drive prefix, a symbolic-link entry, and a path through an existing symbolic link.
// A partly written file and the folders made for it are removed. The file keeps the entry's
// run bits for its owner and never gives write access to group or others.
ZipResult zipExtractItem(ZipArchive* handle, int index, const std::wstring& name);

// Closes the archive; BadArgument for a null handle.
ZipResult zipClose(ZipHandle handle);

// Unpacking a whole archive, checked before anything is written.
enum class UnpackOutcome {
    Unpacked,
    Damaged,       // the archive does not open, or its central directory is damaged or
                   // disagrees with the entry count it claims
    RefusedEntry,  // a stored name is absolute, has a drive or a ".." part or is too long, or
                   // the entry is a link
    TooLarge,      // the declared sizes together pass the limit
    EntryFailed,   // an entry could not be written, or its data passed its declared size
};
struct UnpackReport {
    UnpackOutcome outcome = UnpackOutcome::Damaged;
    int entries = 0;                 // the entries the central directory lists
    std::string entryName;           // the refused or failed entry, for the log
    std::vector<std::string> files;  // the files unpacked, in order
};
// Walks the central directory from its first entry to its end (never trusting the count it
// claims) and checks every entry's name, kind and declared size, then unpacks the entries
// below the folder in that order, stopping at the first that fails (its file and the folders
// made for it are removed). afterEntry gets the number of entries done and their count. The
// declared sizes together may not pass sizeLimit; without one, the free space of the
// folder's file system less a margin of 64 MiB.
UnpackReport zipUnpackAll(const std::string& zipPath, const std::string& folder,
                          const std::function<void(int done, int count)>& afterEntry,
                          std::optional<std::uint64_t> sizeLimit = std::nullopt);

// The result of the latest call of this front end in the process.
ZipResult zipLastResult();

}  // namespace zipfront
