// The request with which a song item asks the application server for a song's package, and
// the folders the package is unpacked into. Texts from the server that become parts of
// local paths are checked first, so that a song can never write outside its folder.
#pragma once

#include "shell/download_manager.h"
#include "shell/song_record.h"

#include <optional>
#include <string>

// The task for the song: unzipPath is the MIDI path up to its last "/", savePath that folder
// + song name + ".zip", the body {"tokenId":token,"path":downloadUrl}, key the download URL,
// url the caller's full download address. Nothing (logged) when the song name, type or MIDI
// name is no single path part or the MIDI path has no folder.
std::optional<DownloadTask> makeSongDownloadTask(const SongRecord& song, const std::string& token,
                                                 const std::string& url);

// Makes the song folder (the MIDI path up to its last "/") and its parent when missing; only
// these two levels. Failures show later, when the zip cannot be written.
void makeSongFolders(const std::string& midiPath);

// Builds the task, makes the folders and queues it with the download manager; false when the
// song's texts are refused.
bool requestSongDownload(const SongRecord& song, const std::string& token, const std::string& url);
