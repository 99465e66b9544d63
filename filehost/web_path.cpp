/*
 * Turns a request path into an open file beneath the web folder. openFile decodes the path, takes
 * the folder handle from currentRoot, then serves a remembered walk or makes a fresh one and
 * remembers it. root_, checkedUntil_ and walks_ are shared by all callers under mutex_, while the
 * kernel lookups and opens run outside the lock. A walk is reused only when its root is the very
 * handle currentRoot gives now, so a replaced folder drops every path walked beneath the old one.
 */
#include "filehost/web_path.h"

#include <algorithm>

namespace {

// The value of one hex digit in either case, or -1 for any other character, which percentDecoded
// treats as a broken escape.
int hexValue(char digit)
{
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // An escape needs two characters after the percent sign: "a%4" (size 3, i = 1) gives i + 2
        // = 3 and fails, while "a%41" decodes to "aA".
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        // A %00 is refused, so no decoded NUL reaches the path handed to the kernel; "%2e%2E" does
        // decode to ".." and is left to the walk beneath the folder.
        if (high < 0 || low < 0 || (high == 0 && low == 0)) {
            return std::nullopt;
        }
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

WebFolder::WebFolder(std::string path)
    : path_(std::move(path))
{
}

std::shared_ptr<const OpenFile> WebFolder::currentRoot(Clock::time_point now)
{
    {
        const std::lock_guard lock(mutex_);
        // Within kWebFolderRecheck of the last look, the cached root is returned as it is, null
        // included, with no file system call.
        if (now < checkedUntil_) {
            return root_;
        }
    }
    // Looked up outside the lock, so a slow lookup does not hold up callers on the fast path; two
    // callers may both get here, and the later one stores its result last.
    const auto identity = OpenFile::identityOf(path_.c_str());
    std::shared_ptr<const OpenFile> root;
    {
        const std::lock_guard lock(mutex_);
        if (identity && root_) {
            // The open handle is kept only while it is still the object the name stands for;
            // otherwise a new handle is opened below.
            if (const auto status = root_->status(); status && status->identity == *identity) {
                root = root_;
            }
        }
    }
    if (identity && !root) {
        if (auto opened = OpenFile::openFolder(path_.c_str())) {
            root = std::make_shared<const OpenFile>(std::move(*opened));
        }
    }
    const std::lock_guard lock(mutex_);
    // Roots are compared by pointer, so a newly opened handle counts as a change even if it names
    // the same folder.
    if (root != root_) {
        walks_.clear();  // walks beneath the folder that went no longer count
    } else {
        // Closes the handles of paths not walked to lately, so that a file removed since is not
        // kept open.
        std::erase_if(walks_, [now](const auto& walked) { return now >= walked.second.checkedUntil; });
    }
    // A failed lookup or open stores null, and every request is then refused until the next look.
    root_ = root;
    checkedUntil_ = now + kWebFolderRecheck;
    return root;
}

std::shared_ptr<const OpenFile> WebFolder::recentWalk(const std::string& relative,
                                                      const std::shared_ptr<const OpenFile>& root,
                                                      Clock::time_point now)
{
    const std::lock_guard lock(mutex_);
    const auto found = walks_.find(relative);
    // A walk made beneath an earlier root handle, or one older than kWebFolderRecheck, is not
    // served.
    if (found == walks_.end() || found->second.root != root || now >= found->second.checkedUntil) {
        return nullptr;
    }
    return found->second.file;
}

void WebFolder::rememberWalk(const std::string& relative, Walked walked)
{
    const std::lock_guard lock(mutex_);
    // With many paths at once, the rest are walked every time until the next look at the folder
    // forgets the old ones.
    if (walks_.size() < kRememberedPaths || walks_.contains(relative)) {
        // An entry already present is replaced even at the cap, which renews its root and its
        // time.
        walks_.insert_or_assign(relative, std::move(walked));
    }
}

std::shared_ptr<const OpenFile> WebFolder::walk(const OpenFile& root, const std::string& relative)
{
    auto wanted = OpenFile::openBeneath(root, relative);
    auto status = wanted ? wanted->status() : std::nullopt;
    if (status && status->isFolder()) {
        // Opened from the root again: the index file may be a link that leads out of it.
        wanted = OpenFile::openBeneath(root, relative + "/index.html");
        status = wanted ? wanted->status() : std::nullopt;
    }
    // A missing path, a folder without index.html, or anything that is not a regular file gives
    // null, and openFile remembers nothing for it.
    if (!status || !status->isRegularFile()) {
        return nullptr;
    }
    return std::make_shared<const OpenFile>(std::move(*wanted));
}

std::shared_ptr<const OpenFile> WebFolder::openFile(std::string_view requestPath)
{
    // Decoding comes first, so an encoded slash or dot segment reaches the kernel walk just like a
    // plain one.
    auto relative = percentDecoded(requestPath);
    if (!relative) {
        return nullptr;
    }
    // One clock reading serves the root check, the lookup of a remembered walk and the new entry's
    // expiry.
    const auto now = Clock::now();
    const auto root = currentRoot(now);
    if (!root) {
        return nullptr;
    }
    // Below the root every path is relative; "." names the root itself.
    relative->erase(0, relative->find_first_not_of('/'));
    // Leading slashes, encoded ones included, are gone: "/docs/a.html" becomes "docs/a.html", and
    // "/" becomes empty and then ".".
    if (relative->empty()) {
        relative->push_back('.');
    }
    if (auto file = recentWalk(*relative, root, now)) {
        return file;
    }
    auto file = walk(*root, *relative);
    if (file) {
        // The walk counts for kWebFolderRecheck from now, as the root does.
        rememberWalk(*relative, {root, file, now + kWebFolderRecheck});
    }
    return file;
}
