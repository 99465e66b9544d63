/*
 * Builds a free-play song item on top of SongItem. init reuses initItem, then looks up five star
 * pictures and fills them from the song's star level. Toggling the item redraws the stars for its
 * new state, and startGame opens a game at most once per item.
 */
#include "menus/gv_slect_music_item.h"

#include "shell/game_manager.h"

GVslectmusicItem* GVslectmusicItem::create(const SongRecord& song)
{
    return stage::createObject<GVslectmusicItem>(song);
}

bool GVslectmusicItem::init(const SongRecord& song)
{
    const std::string layout = languageLayoutFile("csb/item/GVselectMusicItem");
    if (!initItem(song, layout)) {
        return false;
    }
    stage::Node* starPanel = getTopPanel()->getChildByName("Panel_star");
    // All five stars must exist, and a missing one fails init, so showStars and getStarPicture
    // index stars_ without null checks.
    for (int index = 0; index < 5; ++index) {
        stars_[index] = starPanel != nullptr ? dynamic_cast<stage::ui::ImageView*>(starPanel->getChildByName(
                                                   "Image_" + std::to_string(index + 1)))
                                             : nullptr;
        if (stars_[index] == nullptr) {
            return false;
        }
    }
    showStars();
    return true;
}

void GVslectmusicItem::toggleExpanded()
{
    SongItem::toggleExpanded();
    showStars();
}

void GVslectmusicItem::showStars()
{
    const int level = getSong().starLevel;
    // Levels 1 to 10 keep whole and whole + 1 within the five stars.
    if (level < 1 || level > 10) {
        return;
    }
    const std::string prefix =
        std::string("res/public/startLevel/selectMusci_") + (isCollapsed() ? "No" : "Yes");
    // For example, level 7 gives whole 3, so stars 0 to 2 are whole and star 3 is half. Level 10
    // gives five whole stars and no half star.
    const int whole = level / 2;
    for (int index = 0; index < whole; ++index) {
        stars_[index]->loadTexture(prefix + "_One_Star.png");
    }
    if (level % 2 != 0) {
        stars_[whole]->loadTexture(prefix + "_harf_Star.png");
    }
}

const std::string& GVslectmusicItem::getStarPicture(int index) const
{
    return stars_[index]->getPicture().name;
}

void GVslectmusicItem::startGame(Game game)
{
    if (started_) {
        return;
    }
    // started_ stays false when openGame fails, so a later press can try again.
    started_ = openGame(game);
}
