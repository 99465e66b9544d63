// The request with which a song item asks the application server for a song's package, which
// goes to the song's place on disk (shell/song_package.h). Texts from the server that become
// parts of local paths are checked first, so that a song can never write outside its folder.
#pragma once

#include "shell/download_manager.h"
#include "shell/song_record.h"

#include <optional>
#include <string>

// The task for the song: unzipPath is the song's folder (its MIDI path up to its last "/"),
// savePath the package's zip in it, the body {"tokenId":token,"path":downloadUrl}, key the
// download URL, url the caller's full download address. Nothing (logged) when the song name, type or MIDI
// name is no single path part or the MIDI path has no folder.
std::optional<DownloadTask> makeSongDownloadTask(const SongRecord& song, const std::string& token,
                                                 const std::string& url);

// Builds the task, makes the song's folder and its parent, and queues the task with the
// download manager; false when the song's texts are refused.
bool requestSongDownload(const SongRecord& song, const std::string& token, const std::string& url);
