// The version manager's downloads: small files in one plain GET with a 10-second time-out.
#include "upgrader/version_manager.h"

#include "platform/os/whole_file.h"
#include "shell/curl_down.h"
#include "upgrader/json_text.h"

#include <filesystem>

namespace {

constexpr int kSmallFileTimeoutSeconds = 10;

}  // namespace

bool VersionManager::downloadToFile(const std::string& url, const std::string& path)
{
    std::error_code ignored;
    // Removing first means a failed download can never leave an older copy that a later read would
    // take for the new file.
    std::filesystem::remove(path, ignored);
    // The parent folders are made so that a first download into a fresh edition folder can open
    // its file; errors are ignored here and show up as a failed download.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    CurlDown download;
    if (download.downloadSync(kSmallFileTimeoutSeconds, path, url)) {
        return true;
    }
    std::filesystem::remove(path, ignored);  // an error answer leaves nothing to read later
    return false;
}

bool VersionManager::downloadVersionFile()
{
    if (!downloadToFile(mVersionFileUrl, mVersionListPath)) {
        return false;
    }
    // A missing or unreadable file reads as an empty text, which goes through the same checks as
    // any other.
    const std::string listText = os::readWholeFile(mVersionListPath).value_or(std::string());
    const auto listed = readJsonText(listText);
    // versionEntries parses the text again and also rejects an "update" that is no array or any
    // unsafe version ID; a rejected list is deleted rather than left for later readers.
    if (listed && listed->isObject() && versionEntries(listText)) {
        return true;
    }
    std::error_code ignored;
    std::filesystem::remove(mVersionListPath, ignored);
    return false;
}

bool VersionManager::downloadUpdateList()
{
    // The link comes from temp.json's first entry, or the remembered earlier link when none is
    // listed; an empty link is passed to the download as it is.
    return downloadToFile(firstPendingLink(), mUpdateListPath);
}
