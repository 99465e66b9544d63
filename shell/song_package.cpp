/*
 * Builds song file, folder and package paths by joining strings, and does the disk work: making
 * the two folder levels, unpacking a downloaded zip and testing for a song file. Folder creation
 * and the presence test convert the ANSI path to UTF-8 before calling the system.
 */
#include "shell/song_package.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/os/log.h"
#include "platform/os/text_encoding.h"
#include "platform/os/zip_front.h"

namespace {

// A folder that is there already, or cannot be made, is left to the zip's opening to report.
void makeFolder(const std::string& folder)
{
    if (!folder.empty()) {
        ::mkdir(os::ansiToUtf8(folder).c_str(), 0755);
    }
}

}  // namespace

std::string songFolder(const std::string& installFolder, const std::string& type, int book)
{
    // Install folder "/app/", type "pop" and book 2 give "/app/res/Song/pop/book2/".
    return installFolder + "res/Song/" + type + "/book" + std::to_string(book) + "/";
}

void placeSongFiles(SongRecord& song, const std::string& stem)
{
    song.midiPath = stem + ".mid";
    song.kovaPath = stem + ".kova";
    song.mp3Path = stem + ".mp3";
    song.tPath = stem + "t.mp3";
    song.slowPath = stem + "slow.mp3";
    song.slowTPath = stem + "slowt.mp3";
}

std::string songFolderOf(const std::string& songFile)
{
    // "a/b/c.mid" gives "a/b/".
    const std::size_t lastSlash = songFile.rfind('/');
    return lastSlash == std::string::npos ? std::string() : songFile.substr(0, lastSlash + 1);
}

std::string songPackagePath(const std::string& folder, const std::string& songName)
{
    return folder + songName + ".zip";
}

void makeSongFolders(const std::string& songFile)
{
    const std::string folder = songFolderOf(songFile);
    if (!folder.empty()) {
        // Drops the trailing "/" so songFolderOf yields the parent: for "res/Song/pop/book2/" it
        // makes "res/Song/pop/" first, then the folder itself, since mkdir makes one level at a
        // time.
        makeFolder(songFolderOf(folder.substr(0, folder.size() - 1)));
        makeFolder(folder);
    }
}

bool unpackSongPackage(const std::string& zipPath, const std::string& folder)
{
    const zipfront::UnpackReport report = zipfront::zipUnpackAll(zipPath, folder, [](int, int) {});
    // An archive with zero entries counts as a failure even when its unpacking reports success.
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

bool isSongFilePresent(const std::string& songFile)
{
    // Any file system error reads as absent.
    std::error_code ignored;
    return std::filesystem::is_regular_file(os::ansiToUtf8(songFile), ignored);
}
