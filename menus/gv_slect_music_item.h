// A song of free play: the course song item without the record request, with the song's
// difficulty in half stars; a game starts at once, once.
#pragma once

#include "menus/song_item.h"
#include "platform/stage/ui_image_view.h"

class GVslectmusicItem : public SongItem {
public:
    static GVslectmusicItem* create(const SongRecord& song);
    bool init(const SongRecord& song);
    std::string getDescription() const override { return describeAs("GVslectmusicItem"); }

    void toggleExpanded() override;
    // The first starLevel / 2 stars whole, the next one half for an odd level (1 to 10); the
    // "Yes" pictures while expanded, "No" while collapsed. Other levels change no picture.
    void showStars();
    const std::string& getStarPicture(int index) const;  // index 0 to 4

protected:
    const std::string& neededFile() const override { return getSong().midiPath; }
    void startGame(Game game) override;
    const char* progressLogFormat() const override { return "llllllllllllll----%f"; }

private:
    stage::ui::ImageView* stars_[5] = {};
    bool started_ = false;
};
