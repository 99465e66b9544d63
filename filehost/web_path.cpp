#include "filehost/web_path.h"

#include <algorithm>

namespace {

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
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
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

std::shared_ptr<const OpenFile> WebFolder::currentRoot()
{
    const auto now = std::chrono::steady_clock::now();
    {
        const std::lock_guard lock(mutex_);
        if (now < checkedUntil_) {
            return root_;
        }
    }
    const auto identity = OpenFile::identityOf(path_.c_str());
    std::shared_ptr<const OpenFile> root;
    {
        const std::lock_guard lock(mutex_);
        if (identity && root_ && root_->identity() == *identity) {
            root = root_;
        }
    }
    if (identity && !root) {
        if (auto opened = OpenFile::openFolder(path_.c_str())) {
            root = std::make_shared<const OpenFile>(std::move(*opened));
        }
    }
    const std::lock_guard lock(mutex_);
    root_ = root;
    checkedUntil_ = now + kWebFolderRecheck;
    return root;
}

std::optional<OpenFile> WebFolder::openFile(std::string_view requestPath)
{
    const auto decoded = percentDecoded(requestPath);
    if (!decoded) {
        return std::nullopt;
    }
    const auto root = currentRoot();
    if (!root) {
        return std::nullopt;
    }
    // Below the root every path is relative; "." names the root itself.
    const auto start = decoded->find_first_not_of('/');
    const std::string relative = start == std::string::npos ? std::string(".") : decoded->substr(start);
    auto wanted = OpenFile::openBeneath(*root, relative);
    if (wanted && wanted->isFolder()) {
        // Opened from the root again: the index file may be a link that leads out of it.
        wanted = OpenFile::openBeneath(*root, relative + "/index.html");
    }
    if (!wanted || !wanted->isRegularFile()) {
        return std::nullopt;
    }
    return wanted;
}
