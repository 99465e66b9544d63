// What the course list and free play share: the layout with its three tabs, the book list
// and the song list; the chosen child's unlocked books; choosing a book; expanding a song and
// keeping it in view; the way back to the mode choice. Each page says what its tabs show.
#pragma once

#include <string>

#include "menus/gv_list_items.h"
#include "menus/song_item.h"
#include "platform/stage/event.h"
#include "platform/stage/layer.h"
#include "platform/stage/ui_button.h"
#include "platform/stage/ui_list_view.h"
#include "shell/gv_single.h"

class SongListPage : public stage::Layer {
public:
    // Tab tags.
    static constexpr int kInitiationTab = 1;
    static constexpr int kTeachTab = 2;
    static constexpr int kLevelTab = 3;
    // List tags.
    static constexpr int kSongList = 10;
    static constexpr int kBookList = 11;

    // 0 initiation, 1 teach, 2 level.
    int getMode() const { return mode_; }
    int getBookIndex() const { return bookIndex_; }
    stage::ui::ListView* getSongList() const { return songList_; }
    stage::ui::ListView* getBookList() const { return bookList_; }
    GVCourseMusicBookItem* getSelectedBook() const { return selectedBook_; }
    stage::ui::Button* getTab(int tag) const;  // by tab tag; null for another number

    void onTabTouched(stage::Ref* sender, stage::ui::Widget::TouchEventType type);
    void onListEvent(stage::Ref* sender, stage::ui::ListView::EventType type);

protected:
    // Loads the layout; marginsSet: the course list's item margins (10 songs, 26 books).
    bool buildPage(const std::string& layout, bool marginsSet);
    // Acts as if tab had been released, without the click sound.
    void openFirstTab(stage::ui::Button* tab);

    // What a released tab does to the mode and the books (bookIndex is 0 again afterwards).
    virtual void applyTab(int tag) = 0;
    // Whether the book list is filled in this mode.
    virtual bool showsBooks() const = 0;
    // Fills the song list for the songs of the selected book.
    virtual void showSongs() = 0;
    // A song list item was chosen (index d); the course list also records lessons.
    virtual void onSongChosen(long index) = 0;
    // A new item for the book list.
    virtual GVCourseMusicBookItem* makeBookItem() const = 0;

    void showBooks();
    // How many songs of the selected book the child may see: the unlocked lessons in the
    // book the child is working in, all songs in the others.
    std::size_t visibleSongCount() const;
    // The song item at index toggles; another expanded item collapses; the list keeps the
    // item in view.
    void toggleSongItem(long index);
    // The page is leaving (back, Escape, a game): no more list events, answers or taps.
    void leave();
    bool isLeaving() const { return leaving_; }

    SongCategory books_;
    SongBook songs_;
    int mode_ = 1;
    int bookIndex_ = 0;
    SongItem* expandedItem_ = nullptr;

private:
    void openModeChoice();

    stage::ui::ListView* songList_ = nullptr;
    stage::ui::ListView* bookList_ = nullptr;
    stage::ui::Button* tabs_[3] = {};
    stage::ui::Widget* backButton_ = nullptr;
    GVCourseMusicBookItem* selectedBook_ = nullptr;
    bool tabHandled_ = false;
    bool leaving_ = false;
};
