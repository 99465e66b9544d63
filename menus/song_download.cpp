#include "menus/song_download.h"

#include "platform/os/log.h"
#include "shell/json_helpers.h"
#include "shell/song_library.h"

#include <sys/stat.h>

namespace {

void makeFolder(const std::string& folder)
{
    struct stat info { };
    if (!folder.empty() && ::stat(folder.c_str(), &info) != 0) {
        ::mkdir(folder.c_str(), 0755);
    }
}

}  // namespace

std::optional<DownloadTask> makeSongDownloadTask(const SongRecord& song, const std::string& token,
                                                 const std::string& url)
{
    const std::size_t lastSlash = song.midiPath.rfind('/');
    if (!isSinglePathPart(song.songName) || !isSinglePathPart(song.type) || !isSinglePathPart(song.midName) ||
        lastSlash == std::string::npos) {
        os::logLine("song download refused: the server's name, type or file name of \"" + song.downloadUrl +
                    "\" is no single path part");
        return std::nullopt;
    }
    DownloadTask task;
    task.unzipPath = song.midiPath.substr(0, lastSlash + 1);
    task.savePath = task.unzipPath + song.songName + ".zip";
    JsonBody body;
    body.addString("tokenId", token);
    body.addString("path", song.downloadUrl);
    task.postBody = body.toString();
    task.url = url;
    task.key = song.downloadUrl;
    return task;
}

void makeSongFolders(const std::string& midiPath)
{
    const std::size_t lastSlash = midiPath.rfind('/');
    if (lastSlash == std::string::npos) {
        return;
    }
    const std::string songFolder = midiPath.substr(0, lastSlash);
    const std::size_t parentSlash = songFolder.rfind('/');
    if (parentSlash != std::string::npos) {
        makeFolder(songFolder.substr(0, parentSlash));
    }
    makeFolder(songFolder);
}

bool requestSongDownload(const SongRecord& song, const std::string& token, const std::string& url)
{
    std::optional<DownloadTask> task = makeSongDownloadTask(song, token, url);
    if (!task) {
        return false;
    }
    makeSongFolders(song.midiPath);
    DownloadManager::getInstance()->add(std::move(*task));
    return true;
}
