// Free play: the child's unlocked teach books and songs with their half stars, started in
// either game at once and only once, without a server.
#include "menus/gv_select_music_layer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "menus/gv_slect_music_item.h"
#include "platform/stage/http_client.h"
#include "shell/game_manager.h"
#include "shell/gv_scene.h"
#include "tests/support/http_server/running_http_server.h"
#include "tests/support/screen_fixture/screen_test.h"

namespace {

// Builds a record whose songId is "book-lesson"; for example, book 2 lesson 3 gives "2-3" and the
// download URL songs/2-3.zip. Every record points at the same MIDI file.
SongRecord song(int book, int lesson, int starLevel, const std::string& midiPath)
{
    SongRecord record;
    record.songName = "Song " + std::to_string(book) + "." + std::to_string(lesson);
    record.songId = std::to_string(book) + "-" + std::to_string(lesson);
    record.book = book;
    record.lesson = lesson;
    record.starLevel = starLevel;
    record.midiPath = midiPath;
    record.downloadUrl = "songs/" + record.songId + ".zip";
    return record;
}

class FreePlayTest : public ScreenTest {
protected:
    // Builds three teach books of four lessons each, with star level 2 × lesson − 1, so lessons 1
    // to 4 have levels 1, 3, 5 and 7. The initiation and level tabs get one song each, which free
    // play must still leave unlisted.
    void SetUp() override
    {
        // A file that starts with the MIDI header tag, so each song has a MIDI file on disk.
        midiFile_ = home.write("song.mid", "MThd");
        SongCategory teach;
        for (int book = 1; book <= 3; ++book) {
            SongBook songs;
            for (int lesson = 1; lesson <= 4; ++lesson)
                songs.push_back(song(book, lesson, 2 * lesson - 1, midiFile_));
            teach.push_back(songs);
        }
        GVSingle::getInstance()->setTeachBooks(teach);
        GVSingle::getInstance()->setInitiationBooks({{song(1, 1, 1, midiFile_)}});
        GVSingle::getInstance()->setLevelBooks({{song(1, 1, 1, midiFile_)}});
        // The child has unlocked up to book 2, lesson 3, which limits what the page lists.
        ChildRecord child;
        child.unlockedBook = 2;
        child.unlockedLesson = 3;
        GameManager::getInstance()->setChild(child);
        // Counts what free play asks of the application server: nothing.
        server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
            if (request.path != "/probe")
                ++requests_;
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // The base URL points at the local server, so any request the page sends reaches the
        // counter.
        GameManager::getInstance()->setBaseUrl(running_.origin());
        GameManager::getInstance()->setRegion(9);
        // Both game makers record which game started for which song, so a test can check that
        // exactly one start happened and in which game.
        screenMakers().fallingNotesGame = [this](const SongRecord& record) {
            started_.push_back("notes " + record.songId);
            return namedLayer("game");
        };
        screenMakers().staffGame = [this](const SongRecord& record) {
            started_.push_back("staff " + record.songId);
            return namedLayer("game");
        };
        auto* scene = GVScene::create();
        page_ = GVSelectMusicLayer::create();
        scene->addChild(page_);
        driver.runScene(scene);
    }

    // The number of songs the page lists for the selected book.
    std::size_t songCount() const { return page_->getSongList()->getItems().size(); }
    // The song list's item at the given index, as a song item; the result is null if the item is
    // of another type.
    GVslectmusicItem* item(std::size_t index) const
    {
        return dynamic_cast<GVslectmusicItem*>(page_->getSongList()->getItem(index));
    }

    // Whatever a test did, free play sent nothing: a probe sent now is answered after any
    // request the page had sent.
    void TearDown() override
    {
        bool answered = false;
        GameManager::getInstance()->postJson(
            "/probe", {}, nullptr, [&](stage::HttpClient*, stage::HttpResponse*) { answered = true; },
            "probe");
        // The probe's callback comes on a later frame, so frames run until it is answered before
        // the counter is read.
        EXPECT_TRUE(runFramesUntil([&] { return answered; }));
        EXPECT_EQ(requests_, 0);
        // The shared HTTP client is destroyed so no client is left over after the test.
        stage::HttpClient::destroyInstance();
    }

    httplib::Server server_;
    RunningHttpServer running_{server_};
    std::atomic<int> requests_{0};
    std::string midiFile_;
    GVSelectMusicLayer* page_ = nullptr;
    std::vector<std::string> started_;
};

TEST_F(FreePlayTest, ShowsOnlyTheTeachTabsUnlockedBooksAndSongs)
{
    // Free play is mode 1. Of the three teach books only the two unlocked ones are listed, and the
    // first shows all four of its songs.
    EXPECT_EQ(page_->getMode(), 1);
    EXPECT_EQ(page_->getBookList()->getItems().size(), 2u);
    EXPECT_EQ(songCount(), 4u);
    // Book 2 is the one the child is working in, so only lessons 1 to 3 are shown.
    driver.tap(page_->getBookList()->getItem(1));
    EXPECT_EQ(songCount(), 3u);  // the book the child works in: its unlocked lessons
    // The initiation and level tabs stay empty in free play, even though their books hold songs.
    for (int tab : {SongListPage::kInitiationTab, SongListPage::kLevelTab}) {
        driver.tap(page_->getTab(tab));
        EXPECT_EQ(page_->getBookList()->getItems().size(), 0u) << tab;
        EXPECT_EQ(songCount(), 0u) << tab;
    }
    // Going back to the teach tab selects the first book again, with its four songs.
    driver.tap(page_->getTab(SongListPage::kTeachTab));
    EXPECT_EQ(page_->getBookIndex(), 0);
    EXPECT_TRUE(page_->getSelectedBook() == page_->getBookList()->getItem(0));
    EXPECT_EQ(songCount(), 4u);
}

TEST_F(FreePlayTest, ShowsTheStarLevelInHalfStarsAndSwitchesThePicturesWhenExpanded)
{
    const std::string no = "res/public/startLevel/selectMusci_No";
    const std::string yes = "res/public/startLevel/selectMusci_Yes";
    const std::string empty = "res/public/startLevel/selectMusci_empty_Star.png";
    // Levels 1, 3, 5 and 7.
    const std::vector<std::vector<std::string>> expected = {
        {no + "_harf_Star.png", empty, empty, empty, empty},
        {no + "_One_Star.png", no + "_harf_Star.png", empty, empty, empty},
        {no + "_One_Star.png", no + "_One_Star.png", no + "_harf_Star.png", empty, empty},
        {no + "_One_Star.png", no + "_One_Star.png", no + "_One_Star.png", no + "_harf_Star.png", empty},
    };
    for (std::size_t index = 0; index < expected.size(); ++index) {
        std::vector<std::string> pictures;
        for (int star = 0; star < 5; ++star)
            pictures.push_back(item(index)->getStarPicture(star));
        EXPECT_EQ(pictures, expected[index]) << index;
    }
    // Expanding item 3 switches its stars to the Yes pictures. Expanding another item collapses
    // item 3 and switches its stars back to the No pictures.
    driver.tap(item(3));
    EXPECT_FALSE(item(3)->isCollapsed());
    EXPECT_EQ(item(3)->getStarPicture(3), yes + "_harf_Star.png");
    driver.tap(item(0));  // another item expands, the first one collapses
    EXPECT_TRUE(item(3)->isCollapsed());
    EXPECT_EQ(item(3)->getStarPicture(0), no + "_One_Star.png");
}

TEST_F(FreePlayTest, ScrollsANameWiderThanItsPanelThroughItAndLeavesAShortOneStill)
{
    SongRecord record = song(1, 2, 1, midiFile_);
    record.songName = std::string(40, 'W');
    // A name of 40 'W' characters is wider than kNameWidth, so the item scrolls it.
    GVslectmusicItem* moving = GVslectmusicItem::create(record);
    page_->addChild(moving);
    const auto name = [](GVslectmusicItem* of) { return of->seekByName("musicName"); };
    const float start = name(moving)->getPositionX();
    const float still = name(item(0))->getPositionX();
    ASSERT_GT(name(moving)->getContentSize().width, SongItem::kNameWidth);
    // The name moves 2 to the left every 0.1 s, so by 0.55 s it has taken five steps; the short
    // name of item 0 stays where it was.
    driver.advanceSeconds(0.55);
    EXPECT_FLOAT_EQ(name(moving)->getPositionX(), start - 10);  // 2 every 0.1 s
    EXPECT_FLOAT_EQ(name(item(0))->getPositionX(), still);
    // Past its own width to the left, it comes back in from the right.
    const float width = name(moving)->getContentSize().width;
    // At 20 a second, the name needs (start + width) / 20 seconds to go past its own width to the
    // left. The extra 0.2 s lets it come back in on the right.
    driver.advanceSeconds((start + width) / 20 + 0.2);
    EXPECT_GT(name(moving)->getPositionX(), 200);
}

TEST_F(FreePlayTest, StartsAGameOnceHoweverFastItIsPressed)
{
    GVslectmusicItem* first = item(0);
    // The first tap expands the item so its buttons can be tapped.
    driver.tap(first);
    // Easy is tapped twice and Diff once in the same frame. Only the first press may start a game,
    // and Easy starts the falling-notes game.
    driver.tap(first->seekByName("Button_easy"));
    driver.tap(first->seekByName("Button_easy"));
    driver.tap(first->seekByName("Button_diff"));
    driver.advanceFrames(2);
    EXPECT_EQ(started_, std::vector<std::string>{"notes 1-1"});
    EXPECT_TRUE(driver.find("game"));
}

TEST_F(FreePlayTest, ListensToOneSongOfTheListAtATime)
{
    // Starting a second song's preview stops the first one, and tapping the same listen button
    // again stops that preview too.
    driver.tap(item(0));
    driver.tap(item(0)->seekByName("Button_listen"));
    EXPECT_TRUE(item(0)->isListening());
    driver.tap(item(1));
    driver.tap(item(1)->seekByName("Button_listen"));
    EXPECT_FALSE(item(0)->isListening());
    EXPECT_TRUE(item(1)->isListening());
    driver.tap(item(1)->seekByName("Button_listen"));
    EXPECT_FALSE(item(1)->isListening());
}

}  // namespace
