// The course library the application server answers with (musicLibrary) and the song
// packages it serves (downloadSources). The library is a JSON description of categories,
// books and songs; each song names the score whose files (".mid", ".kova" and the four mp3
// files) lie in the songs folder. The build packs each song (`packSongs`) as the zip the song
// download expects, the files at the top level named after the song's MIDI name, so that the
// server serves them from its first moment.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct LibrarySong {
    std::string type;
    int book = 1;
    int lesson = 1;
    std::string songId;
    std::string midName;
    std::string songName;
    int starLevel = 1;
    std::string score;         // base name of the files in the songs folder
    std::string downloadPath;  // the song list's "downloadUrl", the download's "path"
};

class SongLibrary {
public:
    // Reads the description; a song's package is its download path in `packageFolder`, when
    // that file exists. Throws std::runtime_error for a description that cannot be read.
    SongLibrary(const std::string& libraryFile, const std::string& packageFolder);

    // returnData.data of the musicLibrary answer: the categories with their books.
    const std::string& libraryJson() const { return libraryJson_; }

    // The package file of a download path; nothing for a path the library does not list or
    // whose song has no files.
    std::optional<std::string> packageFile(const std::string& downloadPath) const;

    const std::vector<LibrarySong>& songs() const { return songs_; }

private:
    std::vector<LibrarySong> songs_;
    std::vector<std::string> packages_;  // per song; empty when not packed
    std::string libraryJson_;
};

// Packs every song of the library whose files lie in `songsFolder` into `packageFolder`, the
// same files always into the same bytes. Throws std::runtime_error for a description that
// cannot be read or a package that cannot be written.
void packSongs(const std::string& libraryFile, const std::string& songsFolder,
               const std::string& packageFolder);

// The suffixes of a song's files, in the order they are packed.
inline const std::vector<std::string> kSongFileSuffixes = {".mid",     ".kova", ".mp3",
                                                           "slow.mp3", "t.mp3", "slowt.mp3"};
