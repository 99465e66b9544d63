// One song of the song library with the local paths of its files: a plain value that every
// holder copies. Built from the song-library answer; the games and menus read it.
#pragma once

#include <cstdint>
#include <string>

struct SongRecord {
    std::string songName;     // title, in the "ANSI" code page (UTF-8 here)
    std::string midName;      // base file name; paths use it up to its first "."
    std::string downloadUrl;  // address of the song's zip package
    std::string type;         // "pop", "teach", "level", "exercise", ...
    std::string songId;       // server id
    std::string midiPath;     // full paths of the song's files under the install folder's res/Song/
    std::string slowTPath;
    std::string tPath;
    std::string slowPath;
    std::string mp3Path;
    std::string kovaPath;
    std::string hand;  // "Left", "Right" or "All": which hands are played
    std::int32_t starLevel = 0;
    std::int32_t book = 0;
    std::int32_t lesson = 0;
    std::int32_t spareNumber1 = 0;
    std::int32_t staffGame = 0;  // 1 while the song is played in the staff game
    std::int32_t practice = 1;   // 1 from the song library, 3 when listed by the course list
};
