// Free play: the child's unlocked books and songs of the teach tab, played in either game
// without any server record.
#pragma once

#include "menus/song_list_page.h"

class GVSelectMusicLayer : public SongListPage {
public:
    // Starts on the teach tab. Autoreleased; null when the layout is missing.
    static GVSelectMusicLayer* create();
    bool init() override;
    std::string getDescription() const override { return describeAs("GVSelectMusicLayer"); }

protected:
    void applyTab(int tag) override;
    bool showsBooks() const override { return mode_ == 1; }
    void showSongs() override;
    void onSongChosen(long index) override { toggleSongItem(index); }
    GVCourseMusicBookItem* makeBookItem() const override { return GVselectMusicBookItem::create(); }
};
