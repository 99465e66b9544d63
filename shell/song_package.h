// A song's place on disk: its files lie in its own folder below the install folder's res/Song/
// (TYPE/bookBOOK/), its package is downloaded into that folder as SONGNAME.zip and unpacked
// there, and the song counts as present once its file is there. Paths are in the ANSI code
// page. Safe on any thread.
#pragma once

#include <string>

#include "shell/song_record.h"

// The folder of a song's files: installFolder + "res/Song/" + type + "/book" + book + "/".
std::string songFolder(const std::string& installFolder, const std::string& type, int book);

// Sets the paths of the song's files, which differ only in their endings after stem (the
// song's folder + its MIDI name up to the first "."): ".mid", ".kova", ".mp3", "t.mp3",
// "slow.mp3" and "slowt.mp3".
void placeSongFiles(SongRecord& song, const std::string& stem);

// The folder of one of a song's files: its path up to and with its last "/"; "" without one.
std::string songFolderOf(const std::string& songFile);

// The zip the song's package is downloaded into: its folder + song name + ".zip".
std::string songPackagePath(const std::string& folder, const std::string& songName);

// Makes the folder of the song file and that folder's parent when missing; only these two
// levels. Failures show later, when the zip cannot be written.
void makeSongFolders(const std::string& songFile);

// Unpacks every entry of the zip below folder ("/" added when missing), then deletes the
// zip in every case. False when the archive does not open, holds nothing, or an entry
// fails: the files already unpacked go too, so the song counts as absent.
bool unpackSongPackage(const std::string& zipPath, const std::string& folder);

// Whether the song's file is there (a regular file).
bool isSongFilePresent(const std::string& songFile);
