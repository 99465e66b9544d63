// Unpacking a downloaded song package into the song's folder.
#include <cstdio>
#include <filesystem>

#include "platform/os/log.h"
#include "platform/os/zip_front.h"
#include "shell/game_manager.h"

bool GameManager::unzipAndDelete(const std::string& zipPath, const std::string& folder)
{
    const zipfront::UnpackReport report = zipfront::zipUnpackAll(zipPath, folder, [](int, int) {});
    const bool complete = report.outcome == zipfront::UnpackOutcome::Unpacked && report.entries > 0;
    if (!complete) {
        os::logLine("cannot unpack the package " + zipPath +
                    (report.entryName.empty() ? "" : ": " + report.entryName));
        // A half-unpacked song must not look present: its files go, so it is downloaded again.
        for (const std::string& file : report.files) {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
        }
    }
    std::remove(zipPath.c_str());
    return complete;
}
