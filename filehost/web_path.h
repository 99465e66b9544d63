// Opening the file a request path names below the "web" folder of the current directory.
// The kernel resolves the path beneath "web" and refuses every step out of it, so links and
// dot segments (also percent-encoded ones) never reach a file outside, not even for a moment.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "filehost/internal/open_file.h"

// Decodes %XX escapes; fails on a broken escape or an encoded NUL byte.
std::optional<std::string> percentDecoded(std::string_view text);

// The folder files are served from, kept open between requests: a request costs one path walk
// beneath it, not opening the folder again. What the folder's name stands for is looked up again
// when the last look is older than kWebFolderRecheck, so a folder removed, renamed or swapped in
// counts within that time (and every file is refused while there is none). Shared by the
// server's threads.
inline constexpr std::chrono::milliseconds kWebFolderRecheck{100};

class WebFolder {
public:
    explicit WebFolder(std::string path);

    // The regular file that requestPath (the path of a request, without its query) names below
    // the folder; a folder stands for its "index.html". Fails when the folder is missing, the
    // path does not decode, leads out of the folder (through "..", a link or an absolute path)
    // or names no regular file.
    std::optional<OpenFile> openFile(std::string_view requestPath);

private:
    // The folder the path names now; null when there is none.
    std::shared_ptr<const OpenFile> currentRoot();

    const std::string path_;
    std::mutex mutex_;
    // Guarded by mutex_: the folder last opened, and until when it counts without a new look.
    std::shared_ptr<const OpenFile> root_;
    std::chrono::steady_clock::time_point checkedUntil_;
};
