// Opening the file a request path names below the "web" folder of the current directory.
// The kernel resolves the path beneath "web" and refuses every step out of it, so links and
// dot segments (also percent-encoded ones) never reach a file outside, not even for a moment.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "filehost/internal/open_file.h"

// Decodes %XX escapes; fails on a broken escape or an encoded NUL byte.
std::optional<std::string> percentDecoded(std::string_view text);

// The folder files are served from, kept open between requests: a request costs one path walk
// beneath it, not opening the folder again. What the folder's name stands for is looked up again
// when the last look is older than kWebFolderRecheck, so a folder removed, renamed or swapped in
// counts within that time (and every file is refused while there is none).
//
// Where a request path leads is remembered as long: a file asked for again within
// kWebFolderRecheck of the kernel's walk to it is served from the same handle, with no new walk,
// open, fstat or close, and always with its bytes as they are now. Every handle served was
// reached by a walk beneath the folder of that time: a file removed, renamed over or moved away,
// or a link on its way changed, counts within kWebFolderRecheck, as the folder itself does.
// Shared by the server's threads.
inline constexpr std::chrono::milliseconds kWebFolderRecheck{100};
// Request paths remembered at most; each holds a file handle, closed at the first look at the
// folder after its walk stops counting.
inline constexpr std::size_t kRememberedPaths = 256;

class WebFolder {
public:
    explicit WebFolder(std::string path);

    // The regular file that requestPath (the path of a request, without its query) names below
    // the folder; a folder stands for its "index.html". Fails when the folder is missing, the
    // path does not decode, leads out of the folder (through "..", a link or an absolute path)
    // or names no regular file. Other requests may share the handle.
    std::shared_ptr<const OpenFile> openFile(std::string_view requestPath);

private:
    using Clock = std::chrono::steady_clock;

    // A path walked to beneath root, and until when the walk counts.
    struct Walked {
        std::shared_ptr<const OpenFile> root;
        std::shared_ptr<const OpenFile> file;
        Clock::time_point checkedUntil;
    };

    // The folder the path names now; null when there is none.
    std::shared_ptr<const OpenFile> currentRoot(Clock::time_point now);
    // The file relative led to beneath root within kWebFolderRecheck; null when there is none.
    std::shared_ptr<const OpenFile> recentWalk(const std::string& relative,
                                               const std::shared_ptr<const OpenFile>& root,
                                               Clock::time_point now);
    void rememberWalk(const std::string& relative, Walked walked);
    // A fresh walk beneath root: the regular file relative names, or a folder's "index.html".
    static std::shared_ptr<const OpenFile> walk(const OpenFile& root, const std::string& relative);

    const std::string path_;
    std::mutex mutex_;
    // Guarded by mutex_: the folder last opened, and until when it counts without a new look;
    // the paths walked to recently.
    std::shared_ptr<const OpenFile> root_;
    Clock::time_point checkedUntil_;
    std::unordered_map<std::string, Walked> walks_;
};
