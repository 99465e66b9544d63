/*
 * Turns a song record into a queued download. makeSongDownloadTask checks the server's texts that
 * will become path parts and builds the task, and requestSongDownload then makes the song's
 * folders and hands the task to the download manager.
 */
#include "menus/song_download.h"

#include "platform/os/log.h"
#include "shell/json_helpers.h"
#include "shell/song_library.h"
#include "shell/song_package.h"

std::optional<DownloadTask> makeSongDownloadTask(const SongRecord& song, const std::string& token,
                                                 const std::string& url)
{
    const std::string folder = songFolderOf(song.midiPath);
    // A single name that is not one path part, or a MIDI path without a folder, refuses the whole
    // song, so nothing is built.
    if (!isSinglePathPart(song.songName) || !isSinglePathPart(song.type) || !isSinglePathPart(song.midName) ||
        folder.empty()) {
        os::logLine("song download refused: the server's name, type or file name of \"" + song.downloadUrl +
                    "\" is no single path part");
        return std::nullopt;
    }
    DownloadTask task;
    task.unzipPath = folder;
    task.savePath = songPackagePath(folder, song.songName);
    JsonBody body;
    body.addString("tokenId", token);
    body.addString("path", song.downloadUrl);
    task.postBody = body.toString();
    task.url = url;
    // The download URL keys the task, and SongItem uses the same key to ask for its progress, stop
    // state and failure.
    task.key = song.downloadUrl;
    return task;
}

bool requestSongDownload(const SongRecord& song, const std::string& token, const std::string& url)
{
    std::optional<DownloadTask> task = makeSongDownloadTask(song, token, url);
    if (!task) {
        return false;
    }
    // Folders are made only after the checks pass and before the task is queued.
    makeSongFolders(song.midiPath);
    DownloadManager::getInstance()->add(std::move(*task));
    return true;
}
