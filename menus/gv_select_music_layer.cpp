/*
 * Builds the free-play song page on the shared song-list page. init loads the language's layout
 * and opens the teach tab, applyTab picks the store's book set for the chosen tab tag, and
 * showSongs refills the list with one free-play item per visible song, but only in mode 1.
 */
#include "menus/gv_select_music_layer.h"

#include "menus/gv_slect_music_item.h"
#include "platform/stage/log.h"
#include "shell/game_manager.h"

GVSelectMusicLayer* GVSelectMusicLayer::create()
{
    return stage::createObject<GVSelectMusicLayer>();
}

bool GVSelectMusicLayer::init()
{
    if (!Layer::init()) {
        return false;
    }
    const std::string layout = languageLayoutFile("csb/GVselectMusicLayer");
    if (!buildPage(layout, false)) {
        return false;
    }
    openFirstTab(getTab(kTeachTab));
    return true;
}

void GVSelectMusicLayer::applyTab(int tag)
{
    // mode_ is the tag minus one, and showsBooks and showSongs test mode_ == 1, so only a tab tag
    // of 2 lists books and songs.
    mode_ = tag - 1;
    const GVSingle* store = GVSingle::getInstance();
    switch (tag) {
    case kInitiationTab:
        books_ = store->getInitiationBooks();
        break;
    case kTeachTab:
        books_ = store->getTeachBooks();
        break;
    default:
        books_ = store->getLevelBooks();
        break;
    }
}

void GVSelectMusicLayer::showSongs()
{
    getSongList()->removeAllItems();
    // The expanded item was one of the removed items, so the pointer is cleared with them.
    expandedItem_ = nullptr;
    stage::log("%d", GameManager::getInstance()->getChild().unlockedBook);
    // Every other mode leaves the list empty.
    if (mode_ != 1) {
        return;
    }
    const std::size_t count = visibleSongCount();
    for (std::size_t index = 0; index < count; ++index) {
        // A song whose item fails to build is skipped, and the remaining songs are still listed.
        if (GVslectmusicItem* item = GVslectmusicItem::create(songs_[index])) {
            getSongList()->pushBackCustomItem(item);
        }
    }
}
