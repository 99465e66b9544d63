// The chosen child's song library as the application server sends it: song objects become
// SongRecords with the local paths of their files, and the categories go into the menus'
// store, the course cut to the books and lessons that the child has unlocked.
#pragma once

#include <cstddef>
#include <string_view>

#include <rapidjson/document.h>

class GameManager;
class GVSingle;

// True when the text can stand as one part of a path: not empty, not "." or "..", without
// "/", "\" and control characters. Server texts that become folder or file names pass it.
bool isSinglePathPart(std::string_view text);

// Reads the categories of a song-library answer's "data" (0 course books, 1 initiation books,
// 2 level books, 3 books of song groups; further categories only reach the flat list) into
// store, songs parsed by state.parseSong. The course keeps the first unlockedBook books of
// the chosen child, the last of them its first unlockedLesson songs; a count larger than the
// library (or negative) is lowered to what the library holds, in state's chosen child.
// Categories the answer lacks keep their lists; the flat list is always replaced. Anything
// that is no array counts as empty. Returns the number of categories read.
std::size_t readSongLibrary(const rapidjson::Value& data, GameManager& state, GVSingle& store);
