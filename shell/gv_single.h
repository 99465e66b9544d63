// The menus' process-wide data: the chosen child's song library by category, as the course
// list and the free-play list read it, and the play mode that the mode-choice page keeps.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/song_record.h"

// A book of the song library: its songs in the server's order.
using SongBook = std::vector<SongRecord>;
// A category: its books in the server's order.
using SongCategory = std::vector<SongBook>;

class GVSingle {
public:
    // The process-wide store, made on first use and kept until the process ends. Main thread.
    static GVSingle* getInstance();

    // Pages use getInstance; a separate object is for tests.
    GVSingle() = default;
    GVSingle(const GVSingle&) = delete;
    GVSingle& operator=(const GVSingle&) = delete;

    // Song library; each song-library answer replaces all five lists.
    // Category 1 (the free-play tab with tag 1).
    SongCategory getInitiationBooks() const { return initiationBooks_; }
    void setInitiationBooks(SongCategory books) { initiationBooks_ = std::move(books); }
    // Category 0, the course books (course list; free-play tab with tag 2).
    SongCategory getTeachBooks() const { return teachBooks_; }
    void setTeachBooks(SongCategory books) { teachBooks_ = std::move(books); }
    // Category 2 (the free-play tab with tag 3).
    SongCategory getLevelBooks() const { return levelBooks_; }
    void setLevelBooks(SongCategory books) { levelBooks_ = std::move(books); }
    // Every song of categories 0 to 2 in list order.
    std::vector<SongRecord> getAllSongs() const { return allSongs_; }
    void setAllSongs(std::vector<SongRecord> songs) { allSongs_ = std::move(songs); }
    // Category 3, where each entry of a book is a list of songs.
    std::vector<std::vector<SongBook>> getSongGroups() const { return songGroups_; }
    void setSongGroups(std::vector<std::vector<SongBook>> groups) { songGroups_ = std::move(groups); }

    // Mode, read and written directly: 0 course mode, 1 free play. Starts in course mode.
    std::int32_t playMode = 0;

private:
    SongCategory initiationBooks_;
    SongCategory teachBooks_;
    SongCategory levelBooks_;
    std::vector<SongRecord> allSongs_;
    std::vector<std::vector<SongBook>> songGroups_;
};
