// Unpacking a downloaded song package into the song's folder.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/os/log.h"
#include "platform/os/text_encoding.h"
#include "platform/os/zip_front.h"
#include "shell/game_manager.h"

bool GameManager::unzipAndDelete(const std::string& zipPath, const std::string& folder)
{
    bool complete = false;
    if (zipfront::ZipHandle archive = zipfront::zipOpen(os::utf8ToWide(zipPath))) {
        zipfront::zipSetBaseFolder(archive.get(), os::utf8ToWide(folder));
        const std::string base =
            folder.empty() || folder.back() == '/' || folder.back() == '\\' ? folder : folder + "/";
        zipfront::ZipItem count;
        zipfront::zipGetItem(archive.get(), -1, count);
        complete = count.index > 0;
        std::vector<std::string> written;
        for (int index = 0; index < count.index; ++index) {
            zipfront::ZipItem item;
            if (zipfront::zipGetItem(archive.get(), index, item) != zipfront::ZipResult::Ok ||
                zipfront::zipExtractItem(archive.get(), index, item.name) != zipfront::ZipResult::Ok) {
                os::logLine("cannot unpack entry " + std::to_string(index) + " of " + zipPath);
                complete = false;
            } else if ((item.attributes & zipfront::kZipFolder) == 0) {
                written.push_back(base + os::wideToUtf8(item.name));
            }
        }
        zipfront::zipClose(std::move(archive));
        // A half-unpacked song must not look present: its files go, so it is downloaded again.
        if (!complete) {
            for (const std::string& file : written) {
                std::error_code ignored;
                std::filesystem::remove(file, ignored);
            }
        }
    } else {
        os::logLine("cannot open the package " + zipPath);
    }
    std::remove(zipPath.c_str());
    return complete;
}
