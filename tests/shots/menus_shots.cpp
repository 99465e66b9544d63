// The menus as the game shows them: the home page with its animations and the mode choice
// with its cards, in both languages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "menus/gv_course_music_item.h"
#include "menus/gv_course_music_layer.h"
#include "menus/gv_home_page_layer.h"
#include "menus/gv_select_music_layer.h"
#include "menus/gv_slect_music_item.h"
#include "menus/song_download.h"
#include "menus/gv_select_model_layer.h"
#include "platform/stage/input.h"
#include "platform/stage/scene.h"
#include "shell/game_manager.h"
#include "shell/gv_scene.h"
#include "shell/download_manager.h"
#include "shell/gv_single.h"
#include "tests/support/package_server/package_server.h"
#include "tests/shots/shot.h"
#include "tests/support/screen_fixture/screen_test.h"

namespace {

using ::testing::IsEmpty;

// Each test runs once per language index from the instantiation below (0 and 1). suffix() maps 0
// to "_zh" and every other value to "_en", so the two runs of one test write different shots.
class MenuShots : public ScreenTest, public ::testing::WithParamInterface<int> {
protected:
    // The language is set before any page is created, so every page in the test is built in that
    // language.
    void SetUp() override { GameManager::getInstance()->setLanguage(GetParam()); }
    // GVSingle and DownloadManager are shared instances that outlive a test. playMode goes back to
    // 0 because ModeChoiceTurnedHalfwayByADrag sets it to 1, and destroyAll drops the download
    // that CourseListWithASongDownloading starts.
    void TearDown() override
    {
        GVSingle::getInstance()->playMode = 0;
        DownloadManager::destroyAll();
    }

    // A child in book 2 of three, lesson 3, with songs of every star level.
    void fillLibrary()
    {
        // Indexed by lesson - 1, so lessons 1 to 6 take these six titles in order, and each of the
        // three books reuses them.
        const char* names[] = {
            "Toy March", "Morning Walk", "Little Lullaby", "Ode to Joy", "Twinkle Twinkle Little Star",
            "Spring"};
        SongCategory teach;
        for (int book = 1; book <= 3; ++book) {
            SongBook songs;
            for (int lesson = 1; lesson <= 6; ++lesson) {
                SongRecord song;
                song.songName = names[lesson - 1];
                // Book 1, lesson 2 gives the id "teach-1-2" and the download URL
                // "songs/teach-1-2.zip". That URL is the key the download test polls for progress.
                song.songId = "teach-" + std::to_string(book) + "-" + std::to_string(lesson);
                song.type = "teach";
                song.midName = "Song" + std::to_string(book) + "x" + std::to_string(lesson) + ".mid";
                song.book = book;
                song.lesson = lesson;
                // This gives star levels 3 through 8 across the six lessons of a book.
                song.starLevel = lesson + 2;
                song.downloadUrl = "songs/" + song.songId + ".zip";
                // Only the path is recorded. No MIDI file is written, and only the res/Song folder
                // is created below.
                song.midiPath =
                    home.path() + "res/Song/teach/book" + std::to_string(book) + "/" + song.midName;
                songs.push_back(song);
            }
            teach.push_back(songs);
        }
        GVSingle::getInstance()->setTeachBooks(teach);
        std::filesystem::create_directories(home.path() + "res/Song");
        ChildRecord child;
        child.unlockedBook = 2;
        child.unlockedLesson = 3;
        GameManager* state = GameManager::getInstance();
        state->setChild(child);
        state->setRegion(9);
        state->setBaseUrl("http://127.0.0.1:1");  // no server: the progress stays unknown
    }
    std::string suffix() const { return GetParam() == 0 ? "_zh" : "_en"; }

    // An ASSERT inside this void helper returns from show alone, not from the calling test, so a
    // null page fails the test while the caller's steps still run.
    void show(stage::Scene* scene, stage::Layer* page)
    {
        ASSERT_NE(page, nullptr);
        scene->addChild(page);
        driver.runScene(scene);
    }
};

TEST_P(MenuShots, HomePage)
{
    show(GVScene::create(), GVHomePageLayer::create());
    // Lets the home page's animations run for 1.2 seconds of the manual clock before the frame is
    // captured.
    driver.advanceSeconds(1.2);
    EXPECT_THAT(shots::take("menus/home" + suffix()), IsEmpty());
}

TEST_P(MenuShots, ModeChoiceWithTheCourseInFront)
{
    show(stage::Scene::create(), GVSelectModelLayer::create());
    driver.advanceSeconds(0.5);
    EXPECT_THAT(shots::take("menus/modes" + suffix()), IsEmpty());
}

TEST_P(MenuShots, ModeChoiceTurnedHalfwayByADrag)
{
    // Set before the layer is created, so the layer is built in play mode 1. TearDown puts it back
    // to 0.
    GVSingle::getInstance()->playMode = 1;
    show(stage::Scene::create(), GVSelectModelLayer::create());
    driver.advanceSeconds(0.5);
    // Held in the middle of a drag: the cards stand between two places.
    stage::input::touchBegan(1, stage::Vec2(960, 540));
    // The touch moves 240 px right from the screen's centre. A single frame then draws the cards
    // part way. The touch is ended only after the shot, so it does not stay held into the next
    // test.
    stage::input::touchMoved(1, stage::Vec2(1200, 540));
    driver.advanceFrames(1);
    EXPECT_THAT(shots::take("menus/modes_turning" + suffix()), IsEmpty());
    stage::input::touchEnded(1, stage::Vec2(1200, 540));
}

TEST_P(MenuShots, CourseListWithASongDownloading)
{
    fillLibrary();
    PackageServer packages;
    // 400000 bytes held at 200000, so the download stops at half and cannot finish before the shot
    // is taken.
    packages.setPackage(std::string(400000, 'k'));
    packages.setHoldAt(200000);  // the download stands at half while the shot is taken
    auto* page = GVCourseMusicLayer::create(true);
    show(GVScene::create(), page);
    driver.advanceFrames(2);
    // [0][1] is book 1, lesson 2. Its download URL, "songs/teach-1-2.zip", is the key polled
    // below.
    const SongRecord downloading = GVSingle::getInstance()->getTeachBooks()[0][1];
    ASSERT_TRUE(requestSongDownload(downloading, "token", packages.downloadUrl()));
    driver.tap(page->getTab(SongListPage::kLevelTab));  // the song items see the download
    // A quarter of the way or more: the radial progress shows.
    ASSERT_TRUE(
        runFramesUntil([] { return DownloadManager::getInstance()->getProgress("songs/teach-1-2.zip") > 25; },
                       std::chrono::seconds(60)));
    // Tapping the second song item shows it in the list while its download still stands at half.
    driver.tap(page->getSongList()->getItem(1));
    driver.advanceFrames(2);
    EXPECT_THAT(shots::take("menus/course_downloading" + suffix()), IsEmpty());
}

TEST_P(MenuShots, CourseListLessons)
{
    fillLibrary();
    auto* page = GVCourseMusicLayer::create(false);
    show(GVScene::create(), page);
    // Tapping the second book shows its lessons. With unlockedBook 2 and unlockedLesson 3 from
    // fillLibrary, the lessons are drawn as partly unlocked.
    driver.tap(page->getBookList()->getItem(1));
    driver.advanceSeconds(0.2);
    EXPECT_THAT(shots::take("menus/course_lessons" + suffix()), IsEmpty());
}

TEST_P(MenuShots, FreePlayWithStars)
{
    fillLibrary();
    auto* page = GVSelectMusicLayer::create();
    show(GVScene::create(), page);
    // Tapping the third item selects a song with its own star level (5 for lesson 3), so the stars
    // are drawn.
    driver.tap(page->getSongList()->getItem(2));
    driver.advanceSeconds(0.2);
    EXPECT_THAT(shots::take("menus/free_play" + suffix()), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuShots, ::testing::Values(0, 1));

}  // namespace
