/*
 * Builds and drives the page that the course list and free play share. buildPage connects the
 * loaded layout's three tabs, two list views, back button and Escape key to handlers on this
 * layer. A released tab runs the subclass's applyTab. showBooks then fills the book list up to the
 * child's unlocked count and calls showSongs. Choosing a book swaps songs_ and shows the songs
 * again, and choosing a song goes to onSongChosen. Once leave() sets leaving_, tab and list events
 * are ignored and openModeChoice returns at once.
 */
#include "menus/song_list_page.h"

#include <algorithm>

#include "menus/gv_select_model_layer.h"
#include "platform/stage/cs_loader.h"
#include "platform/stage/director.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/event_listener.h"
#include "platform/stage/scene.h"
#include "shell/game_manager.h"
#include "shell/sound_players.h"

namespace {

const std::string kClickSound = "res/audio/Buttonclick.mp3";
// Entry i gets tag i + 1 in buildPage, so the order here must match kInitiationTab, kTeachTab and
// kLevelTab.
const char* const kTabNames[] = {"Button_initiation", "Button_teach", "Button_level"};

}  // namespace

// Returns false before anything is added to this layer when Panel_main, any tab, either list or
// the back button is missing.
bool SongListPage::buildPage(const std::string& layout, bool marginsSet)
{
    stage::Node* root = stage::CSLoader::createNode(layout);
    stage::Node* panel = root != nullptr ? root->getChildByName("Panel_main") : nullptr;
    if (panel == nullptr) {
        return false;
    }
    songList_ = dynamic_cast<stage::ui::ListView*>(panel->seekByName("ListView_music"));
    bookList_ = dynamic_cast<stage::ui::ListView*>(panel->seekByName("ListView_book"));
    backButton_ = dynamic_cast<stage::ui::Widget*>(panel->getChildByName("Button_back"));
    for (int index = 0; index < 3; ++index) {
        tabs_[index] = dynamic_cast<stage::ui::Button*>(panel->getChildByName(kTabNames[index]));
        if (tabs_[index] == nullptr) {
            return false;
        }
        // The tag is the only way applyTab and getTab tell the tabs apart, since onTabTouched
        // receives just the sender.
        tabs_[index]->setTag(index + 1);
        tabs_[index]->addTouchEventListener(
            [this](stage::Ref* sender, stage::ui::Widget::TouchEventType type) {
                onTabTouched(sender, type);
            });
    }
    if (songList_ == nullptr || bookList_ == nullptr || backButton_ == nullptr) {
        return false;
    }
    // The layout is attached only after every lookup has succeeded.
    addChild(root);

    bookList_->setScrollBarEnabled(false);
    if (marginsSet) {
        songList_->setItemsMargin(10);
        bookList_->setItemsMargin(26);
    }
    songList_->setTag(kSongList);
    bookList_->setTag(kBookList);
    for (stage::ui::ListView* list : {songList_, bookList_}) {
        list->addEventListener(
            [this](stage::Ref* sender, stage::ui::ListView::EventType type) { onListEvent(sender, type); });
        list->setTouchEnabled(true);
    }
    backButton_->addTouchEventListener([this](stage::Ref*, stage::ui::Widget::TouchEventType type) {
        if (type == stage::ui::Widget::TouchEventType::ENDED) {
            // The button is disabled first, so a second release before the scene changes cannot
            // act again.
            backButton_->setEnabled(false);
            openModeChoice();
        }
    });

    auto* keys = stage::EventListenerKeyboard::create();
    keys->onKeyPressed = [this](stage::EventKeyboard::KeyCode code, stage::Event* event) {
        // Every key press is swallowed here, and only Escape leads back.
        event->stopPropagation();
        if (code == stage::EventKeyboard::KeyCode::KEY_ESCAPE) {
            openModeChoice();
        }
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    return true;
}

stage::ui::Button* SongListPage::getTab(int tag) const
{
    // Tags 1 to 3 map to tabs_[0] to tabs_[2]; for example, getTab(kLevelTab) gives tabs_[2].
    return tag >= 1 && tag <= 3 ? tabs_[tag - 1] : nullptr;
}

void SongListPage::openFirstTab(stage::ui::Button* tab)
{
    // tabHandled_ stays false until the first released tab is handled, so the first call through
    // here plays no click.
    onTabTouched(tab, stage::ui::Widget::TouchEventType::ENDED);
}

void SongListPage::onTabTouched(stage::Ref* sender, stage::ui::Widget::TouchEventType type)
{
    auto* tab = dynamic_cast<stage::ui::Button*>(sender);
    // Only Button senders count, which both the tabs' listeners and openFirstTab pass.
    if (leaving_ || tab == nullptr) {
        return;
    }
    const auto highlightOnly = [&] {
        for (stage::ui::Button* each : tabs_) {
            each->setHighlighted(each == tab);
        }
    };
    // A cancelled touch highlights only the touched tab and clears the others. The mode and the
    // lists stay as they were.
    if (type == stage::ui::Widget::TouchEventType::CANCELED) {
        highlightOnly();
        return;
    }
    if (type != stage::ui::Widget::TouchEventType::ENDED) {
        return;
    }
    if (tabHandled_) {
        playEffect(kClickSound);
    }
    tabHandled_ = true;
    // applyTab runs before showBooks, because showBooks reads showsBooks() and books_, which the
    // tab's mode decides.
    applyTab(tab->getTag());
    highlightOnly();
    bookIndex_ = 0;
    showBooks();
}

void SongListPage::showBooks()
{
    // selectedBook_ is cleared together with the items it could point to.
    bookList_->removeAllItems();
    selectedBook_ = nullptr;
    if (showsBooks()) {
        const int unlocked = GameManager::getInstance()->getChild().unlockedBook;
        // A negative unlocked count shows no books, and a count above the number of books is
        // capped. For example, unlocked 5 with 3 books shows 3.
        const std::size_t shown = std::min(static_cast<std::size_t>(std::max(unlocked, 0)), books_.size());
        for (std::size_t book = 0; book < shown; ++book) {
            GVCourseMusicBookItem* item = makeBookItem();
            if (item == nullptr) {
                continue;
            }
            item->setTitle(bookTitle(static_cast<int>(book) + 1));
            // The first item actually created is selected, matching songs_ taken from the first
            // book.
            if (selectedBook_ == nullptr) {
                item->setSelected(true);
                selectedBook_ = item;
            }
            bookList_->pushBackCustomItem(item);
        }
        // When books are not shown, songs_ keeps whatever applyTab left in it.
        songs_ = books_.empty() ? SongBook() : books_.front();
    }
    showSongs();
}

std::size_t SongListPage::visibleSongCount() const
{
    const ChildRecord child = GameManager::getInstance()->getChild();
    // For example, with unlockedBook 2 and unlockedLesson 4, book index 1 shows 4 songs and book
    // index 0 shows all of its songs. An unlockedLesson of 15 in a book of 10 is capped to 10.
    const std::size_t count = child.unlockedBook == bookIndex_ + 1
        ? static_cast<std::size_t>(std::max(child.unlockedLesson, 0))
        : songs_.size();
    return std::min(count, songs_.size());
}

void SongListPage::onListEvent(stage::Ref* sender, stage::ui::ListView::EventType type)
{
    // Only the end of a selection counts; other list events are ignored.
    if (leaving_ || type != stage::ui::ListView::EventType::ON_SELECTED_ITEM_END) {
        return;
    }
    const auto* list = dynamic_cast<stage::ui::ListView*>(sender);
    if (list == nullptr) {
        return;
    }
    const long index = list->getCurSelectedIndex();
    if (list == songList_) {
        onSongChosen(index);
        return;
    }
    // Any other sender is the book list, so the index chooses a book.
    bookIndex_ = static_cast<int>(index);
    auto* chosen = dynamic_cast<GVCourseMusicBookItem*>(bookList_->getItem(static_cast<std::size_t>(index)));
    if (chosen != nullptr && chosen != selectedBook_) {
        // The expanded item is forgotten because showSongs below refills the song list.
        expandedItem_ = nullptr;
        chosen->setSelected(true);
        if (selectedBook_ != nullptr) {
            selectedBook_->setSelected(false);
        }
        selectedBook_ = chosen;
    }
    // An index outside books_ gives an empty book instead of failing.
    songs_ = index >= 0 && static_cast<std::size_t>(index) < books_.size()
        ? books_[static_cast<std::size_t>(index)]
        : SongBook();
    showSongs();
}

void SongListPage::toggleSongItem(long index)
{
    auto* item = dynamic_cast<SongItem*>(songList_->getItem(static_cast<std::size_t>(index)));
    if (item == nullptr) {
        return;
    }
    item->toggleExpanded();
    // When the same item is toggled twice, it is not collapsed again here, and expandedItem_ stays
    // that item.
    if (expandedItem_ != nullptr && expandedItem_ != item && !expandedItem_->isCollapsed()) {
        expandedItem_->toggleExpanded();
    }
    expandedItem_ = item;
    // With fewer than 5 items from index to the end, the list jumps to the bottom; otherwise it
    // jumps to item index + 3. For example, with 20 items, index 16 gives the bottom and index 10
    // gives item 13.
    if (static_cast<long>(songList_->getItems().size()) - index < 5) {
        songList_->jumpToBottom();
    } else {
        songList_->jumpToItem(static_cast<std::size_t>(index) + 3, stage::Vec2(0, 0), stage::Vec2(0, 0));
    }
}

void SongListPage::openModeChoice()
{
    if (leaving_) {
        return;
    }
    // leave() sets leaving_ first, so a repeated Back or Escape returns early above.
    leave();
    playEffect(kClickSound);
    auto* scene = stage::Scene::create();
    scene->addChild(GVSelectModelLayer::create());
    stage::Director::getInstance()->replaceScene(scene);
}

void SongListPage::leave()
{
    leaving_ = true;
    // Items still waiting for an answer go with their list, so the answer is dropped.
    expandedItem_ = nullptr;
    // Removing the items drops their callbacks along with them, and nothing more is shown before
    // the scene is replaced.
    songList_->removeAllItems();
}
