// The course list against the stand-in server: books, lessons and songs with the child's
// progress, lessons recorded before their course-ware or video opens, songs downloaded with
// their radial progress, paused, resumed, listened to and started in either game.
#include "menus/gv_course_music_layer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "menus/gv_course_music_item.h"
#include "menus/gv_select_model_layer.h"
#include "menus/gv_show_message_layer.h"
#include "platform/os/process.h"
#include "platform/os/program_path.h"
#include "platform/stage/http_client.h"
#include "platform/stage/notification_center.h"
#include "platform/stage/ui_button.h"
#include "platform/stage/ui_text.h"
#include "shell/download_manager.h"
#include "shell/game_manager.h"
#include "shell/gv_scene.h"
#include "shell/json_helpers.h"
#include "shell/kvp_loading_layer.h"
#include "shell/loading_notices.h"
#include "shell/song_library.h"
#include "tests/support/http_server/running_http_server.h"
#include "tests/support/pid_namespace/own_pid_namespace.h"
#include "tests/support/polling/wait_until.h"
#include "tests/support/screen_fixture/screen_test.h"
#include "tests/support/standin_process/standin_process.h"

namespace {

namespace fs = std::filesystem;
using Key = stage::EventKeyboard::KeyCode;

// Each test gets a fresh server process and a child token for it. GameManager is pointed at that
// server and the per-test home folder, and the song library is read from the server. The screen
// makers are replaced, so starting a game or returning to login shows a layer the tests can find
// by name, and each game start is also noted in started_.
class CourseListTest : public ScreenTest {
protected:
    // The order matters: the token must exist before the library is asked for. The child is set
    // again after the library is read, so the record the page uses is this one, with book 2 and
    // lesson 5 unlocked.
    void SetUp() override
    {
        server_ = std::make_unique<StandinProcess>();
        std::string childId;
        // childToken also fills childId. The fatal assert ends SetUp, and the test body is
        // skipped, because every later request needs the token.
        token_ = server_->childToken(1, "aus.parent@example.com", &childId);
        ASSERT_FALSE(token_.empty());
        GameManager* state = GameManager::getInstance();
        state->setLanguage(1);
        state->setRegion(9);  // keeps the stand-in's base
        state->setBaseUrl(server_->appBase(1));
        state->setInstallFolder(home.path());
        fs::create_directories(home.path() + "res/Song");  // as the installed game has it
        state->setToken(token_);
        ChildRecord child;
        child.id = childId;
        child.token = token_;
        child.unlockedBook = 2;
        child.unlockedLesson = 5;
        state->setChild(child);
        // The library is fetched straight from the server, not through the page. readSongLibrary
        // reads only returnData.data, filling the song books that the level and teach lists later
        // show.
        const JsonDocument library = parseBody(server_->post(
            server_->appBase(1) + "/kovaro-app/app/musicLibrary", jsonBody({{"tokenId", token_}})));
        readSongLibrary(library.document["returnData"]["data"], *state, *GVSingle::getInstance());
        state->setChild(child);

        screenMakers().loginPage = [] { return namedLayer("login"); };
        // Each start is noted as mode, song id and practice value. For example, the first level
        // song gives "notes teach-1-1 3". The returned layer named "game" is what driver.find
        // looks for.
        screenMakers().fallingNotesGame = [this](const SongRecord& song) {
            started_.push_back("notes " + song.songId + " " + std::to_string(song.practice));
            return namedLayer("game");
        };
        screenMakers().staffGame = [this](const SongRecord& song) {
            started_.push_back("staff " + song.songId + " " + std::to_string(song.practice));
            return namedLayer("game");
        };
    }
    // Destroying the HTTP client and every download lets no request or transfer of this test reach
    // the next one. The install folder goes back to the process's own, since home is per test.
    void TearDown() override
    {
        stage::HttpClient::destroyInstance();
        DownloadManager::destroyAll();
        GameManager::getInstance()->setInstallFolder(os::installFolder());
    }

    // The course list in a GVScene, once the child's progress has come.
    GVCourseMusicLayer* show(bool levelTab)
    {
        // The page counts as ready once getReviews is non-empty, that is, once a findReview answer
        // has been read. EXPECT rather than ASSERT lets the page come back even after a timeout,
        // so the caller still gets a pointer.
        auto* scene = GVScene::create();
        auto* page = GVCourseMusicLayer::create(levelTab);
        page->setName("course");
        scene->addChild(page);
        driver.runScene(scene);
        EXPECT_TRUE(runFramesUntil([&] { return !page->getReviews().empty(); }));
        return page;
    }
    // The review is written on the server before show is called, so the page's first findReview
    // already contains it. As the first test traces, type 1 marks the initiation list, type 2 the
    // teach list and type 4 the level list.
    void saveReview(int type, int book, int lesson)
    {
        server_->post(server_->appBase(1) + "/kovaro-app/app/saveReview",
                      jsonBody({{"tokenId", token_},
                                {"childId", GameManager::getInstance()->getChild().id},
                                {"type", std::to_string(type)},
                                {"book", std::to_string(book)},
                                {"lesson", std::to_string(lesson)}}));
    }
    // The progress texts of the song list's items.
    std::vector<std::string> marks(const GVCourseMusicLayer* page)
    {
        std::vector<std::string> texts;
        for (stage::ui::Widget* item : page->getSongList()->getItems()) {
            if (auto* lesson = dynamic_cast<GVCourseItem*>(item))
                texts.push_back(lesson->getProgressText());
            if (auto* song = dynamic_cast<GVCourseMusicItem*>(item))
                texts.push_back(song->getCompletionText());
        }
        return texts;
    }
    // Yields nullptr when the item at that index is not a song item.
    GVCourseMusicItem* songItem(const GVCourseMusicLayer* page, std::size_t index)
    {
        return dynamic_cast<GVCourseMusicItem*>(page->getSongList()->getItem(index));
    }
    void tapIn(stage::Node* item, const std::string& name)
    {
        // The missing name is printed with the failure, and nothing is tapped.
        ASSERT_NE(item->seekByName(name), nullptr) << name;
        driver.tap(item->seekByName(name));
    }
    // The text of the short message popup on the running scene, "" when none shows.
    std::string popupText()
    {
        // Only the first message layer among the scene's direct children is read, through its
        // child "Text_1".
        for (stage::Node* node : driver.getRunningScene()->getChildren())
            if (dynamic_cast<GVshowMessageLayer*>(node) != nullptr)
                return dynamic_cast<stage::ui::Text*>(node->seekByName("Text_1"))->getString();
        return "";
    }
    bool loadingShown()
    {
        // Only the first loading layer is consulted. A layer that is present but hidden counts as
        // not shown.
        for (stage::Node* node : driver.getRunningScene()->getChildren())
            if (auto* layer = dynamic_cast<KVPLoadingLayer*>(node))
                return layer->isShown();
        return false;
    }

    std::unique_ptr<StandinProcess> server_;
    std::string token_;
    // Game starts in the order they happened, as written by the screen makers set up in SetUp.
    std::vector<std::string> started_;
};

// Six lessons of book 1 with no review, the count this server's book 1 holds.
const std::vector<std::string> kUnfinished6(6, "Unfinished");

TEST_F(CourseListTest, ShowsTheUnlockedBooksLessonsAndSongsWithTheChildsProgress)
{
    // Book 1 lesson 2 on the initiation list, book 2 lesson 1 on the teach list, and book 1 lesson
    // 3 on the level list.
    saveReview(1, 1, 2);
    saveReview(2, 2, 1);
    saveReview(4, 1, 3);
    GVCourseMusicLayer* page = show(false);
    ASSERT_EQ(page->getBookList()->getItems().size(), 2u);
    auto* first = dynamic_cast<GVCourseMusicBookItem*>(page->getBookList()->getItem(0));
    EXPECT_EQ(first->getTitle(), "Book1");
    EXPECT_EQ(
        dynamic_cast<stage::ui::Button*>(first->seekByName("Button_book"))->getTitleRenderer()->getPosition(),
        GVCourseMusicBookItem::kTitlePosition);
    EXPECT_TRUE(first->isSelected());
    EXPECT_EQ(page->getMode(), 0);
    // Book 1 comes before the child's book 2, so all six lessons show, and the second is Finished
    // from the type 1 review.
    EXPECT_EQ(marks(page),
              (std::vector<std::string>{"Unfinished", "Finished", "Unfinished", "Unfinished", "Unfinished",
                                        "Unfinished"}));

    driver.tap(page->getTab(SongListPage::kTeachTab));
    EXPECT_EQ(page->getMode(), 1);
    // The type 1 review does not carry over: the teach list has its own marks.
    EXPECT_EQ(marks(page), kUnfinished6);  // videos
    auto* teachFirst = dynamic_cast<GVCourseMusicBookItem*>(page->getBookList()->getItem(0));
    driver.tap(page->getBookList()->getItem(1));
    EXPECT_EQ(page->getBookIndex(), 1);
    EXPECT_FALSE(teachFirst->isSelected());
    EXPECT_TRUE(dynamic_cast<GVCourseMusicBookItem*>(page->getBookList()->getItem(1))->isSelected());
    // Book 2 is the child's: its five unlocked lessons.
    EXPECT_EQ(marks(page),
              (std::vector<std::string>{"Finished", "Unfinished", "Unfinished", "Unfinished", "Unfinished"}));

    driver.tap(page->getTab(SongListPage::kLevelTab));
    // Changing tab puts the book selection back on the first book.
    EXPECT_EQ(page->getBookIndex(), 0);
    // The type 4 review for book 1 lesson 3 lands on the third item.
    EXPECT_EQ(marks(page),
              (std::vector<std::string>{"Unfinished", "Unfinished", "Finished", "Unfinished", "Unfinished",
                                        "Unfinished"}));
    auto name = [&](std::size_t index) {
        return dynamic_cast<stage::ui::Text*>(songItem(page, index)->seekByName("musicName"))->getString();
    };
    EXPECT_EQ(name(0), "Demo Toy March 1.1");
    EXPECT_EQ(name(1), "Lesson 2 Morning Walk 1.2");
    // The practice value read from the library is the one later passed to the games.
    EXPECT_EQ(songItem(page, 1)->getSong().practice, 3);

    // A cancelled touch on a tab only moves the highlight.
    page->onTabTouched(page->getTab(SongListPage::kInitiationTab),
                       stage::ui::Widget::TouchEventType::CANCELED);
    EXPECT_TRUE(page->getTab(SongListPage::kInitiationTab)->isHighlighted());
    EXPECT_FALSE(page->getTab(SongListPage::kLevelTab)->isHighlighted());
    // Mode stays at 2, the level tab's, because the cancelled touch changed only the highlight.
    EXPECT_EQ(page->getMode(), 2);
}

TEST_F(CourseListTest, RecordsALessonThenOpensItsCourseWareAndHidesTheLoadingLayerHalfASecondLater)
{
    // The copied program stands in the install folder under the browser's name. It leaves its
    // arguments, as one line, in KV_Browser.exe.args, which is what the test reads.
    fs::copy_file(KV_FAKE_PEER, home.path() + "KV_Browser.exe");
    GVCourseMusicLayer* page = show(false);
    driver.tap(page->getBookList()->getItem(1));
    // Book index 1, item 3 is book 2 lesson 4, which the course-ware path below carries as /2/4.
    driver.tap(page->getSongList()->getItem(3));
    driver.advanceFrames(1);
    EXPECT_TRUE(loadingShown());
    // The mark turns Finished only once the review is recorded, and the browser is started after
    // that.
    ASSERT_TRUE(runFramesUntil([&] { return marks(page)[3] == "Finished"; }));
    EXPECT_TRUE(waitUntil([&] { return fs::exists(home.path() + "KV_Browser.exe.args"); }));
    EXPECT_EQ(home.read("KV_Browser.exe.args"),
              server_->appBase(1) + "/kovaro-app/app/lookCourseWareOnline/PC/CN/2/4?tokenId=" + token_ +
                  "\n");
    // The loading layer is still up when the browser has been started. It is removed after a
    // delay, not when the process starts.
    EXPECT_TRUE(loadingShown());
    driver.advanceSeconds(0.6);
    EXPECT_FALSE(loadingShown());
    os::endProcesses("KV_Browser.exe");  // only the fake of this install folder runs under that name here
}

TEST_F(CourseListTest, RecordsATeachLessonThenOpensItsVideo)
{
    // Without its own PID namespace the test passes without running, as in the later lesson test,
    // so no browser of the user is ended.
    if (!isInOwnPidNamespace())
        return;
    const std::string savedPath = std::getenv("PATH");
    // With PATH reduced to home, the copied program is the only xdg-open that can be found. The
    // working folder is moved too, because the args file is looked for in the current folder.
    fs::copy_file(KV_FAKE_PEER, home.path() + "xdg-open");
    ::setenv("PATH", home.path().c_str(), 1);
    const fs::path savedFolder = fs::current_path();
    fs::current_path(home.path());
    GVCourseMusicLayer* page = show(false);
    driver.tap(page->getTab(SongListPage::kTeachTab));
    driver.tap(page->getBookList()->getItem(1));
    driver.tap(page->getSongList()->getItem(3));
    // The teach video opens through xdg-open, with book 2 lesson 4 in the query, rather than
    // through KV_Browser.exe.
    EXPECT_TRUE(runFramesUntil([&] { return fs::exists("xdg-open.args"); }));
    EXPECT_EQ(home.read("xdg-open.args"),
              server_->appBase(1) + "/kovaro-app/app/viewVideo?gradeId=1&book=2&lesson=4&tokenId=" + token_ +
                  "\n");
    EXPECT_EQ(marks(page)[3], "Finished");
    const JsonDocument reviews = parseBody(server_->post(
        server_->appBase(1) + "/kovaro-app/app/findReview",
        jsonBody({{"tokenId", token_}, {"childId", GameManager::getInstance()->getChild().id}})));
    // The server's teach array is indexed by book, then lesson, so [1][3] is book 2 lesson 4.
    EXPECT_EQ(reviews.document["returnData"]["data"]["teach"][1][3]["videoReview"].GetInt(), 1);
    ::setenv("PATH", savedPath.c_str(), 1);
    fs::current_path(savedFolder);
}

TEST_F(CourseListTest, DownloadsASongWithItsProgressPausesResumesAndStartsEitherGameOnceAfterRecording)
{
    // The first transfer is cut off: the download resumes where it stopped.
    server_->setFault(R"({"path":"downloadSources","cutAfterBytes":30000,"times":1})");
    GVCourseMusicLayer* page = show(true);
    GVCourseMusicItem* item = songItem(page, 0);
    driver.tap(item);
    ASSERT_FALSE(item->isCollapsed());
    // Tapping a collapsed song item expands it to the full height, which shows its buttons.
    EXPECT_EQ(item->getContentSize().height, SongItem::kExpandedHeight);

    tapIn(item, "Button_download");
    EXPECT_TRUE(item->isDownloading());
    // Progress above zero shows the transfer has begun before it is paused.
    ASSERT_TRUE(runFramesUntil([&] { return item->getProgress()->getPercentage() > 0; }));
    tapIn(item, "Button_download");  // pause
    EXPECT_FALSE(item->isDownloading());
    EXPECT_TRUE(DownloadManager::getInstance()->isStopped(item->getSong().downloadUrl));
    const auto task = DownloadManager::getInstance()->findTask(item->getSong().downloadUrl);
    tapIn(item, "Button_download");  // resume, the same task
    // The same curlDown object after resuming shows the paused task was reused, not replaced.
    EXPECT_EQ(DownloadManager::getInstance()->findTask(item->getSong().downloadUrl)->curlDown,
              task->curlDown);
    ASSERT_TRUE(runFramesUntil([&] { return !item->seekByName("Button_download")->isVisible(); }));
    // The hidden button shows the item's view of the download. The task's own state confirms every
    // file finished.
    EXPECT_TRUE(waitUntil([&] { return task->curlDown->mState == DownloadState::Finished; }));  // all files
    EXPECT_FALSE(item->isUpdating());

    tapIn(item, "Button_listen");
    EXPECT_TRUE(item->isListening());
    // The second tap must not start a second game. The two extra frames below give it the chance
    // to, before only one start is checked.
    tapIn(item, "Button_easy");
    tapIn(item, "Button_easy");
    ASSERT_TRUE(runFramesUntil([&] { return !started_.empty(); }));
    driver.advanceFrames(2);
    EXPECT_EQ(started_, std::vector<std::string>{"notes teach-1-1 3"});
    EXPECT_TRUE(driver.find("game"));
    const JsonDocument reviews = parseBody(server_->post(
        server_->appBase(1) + "/kovaro-app/app/findReview",
        jsonBody({{"tokenId", token_}, {"childId", GameManager::getInstance()->getChild().id}})));
    // The game started only after the song was recorded for book 1 lesson 1.
    EXPECT_EQ(reviews.document["returnData"]["data"]["teach"][0][0]["songReview"].GetInt(), 1);  // recorded

    // A new page is shown, and its item must be expanded again before Button_diff can be reached.
    page = show(true);
    driver.tap(songItem(page, 0));
    tapIn(songItem(page, 0), "Button_diff");
    ASSERT_TRUE(runFramesUntil([&] { return started_.size() == 2; }));
    EXPECT_EQ(started_.back(), "staff teach-1-1 3");
}

TEST_F(CourseListTest, ShowsThePopupForAMissingSongAndForAFailedDownloadWhichCanBeStartedAgain)
{
    GVCourseMusicLayer* page = show(true);
    GVCourseMusicItem* item = songItem(page, 1);
    driver.tap(item);
    // The second song was never downloaded, so the easy button shows a popup instead of starting a
    // game.
    tapIn(item, "Button_easy");
    EXPECT_EQ(popupText(), "Please download the music");
    EXPECT_FALSE(loadingShown());
    // The popup lasts about a second. After 1.1 seconds none remains.
    driver.advanceSeconds(1.1);
    EXPECT_EQ(popupText(), "");

    // Only one request is refused, so the retry further down goes through.
    server_->setFault(R"({"path":"downloadSources","status":404,"times":1})");
    tapIn(item, "Button_download");
    ASSERT_TRUE(runFramesUntil([&] { return !item->isDownloading(); }));
    EXPECT_EQ(popupText(), "Download failed, please try again");
    // After the failure, the download button is not left both visible and highlighted as if still
    // busy.
    EXPECT_FALSE(item->seekByName("Button_download")->isVisible() &&
                 dynamic_cast<stage::ui::Widget*>(item->seekByName("Button_download"))->isHighlighted());
    tapIn(item, "Button_download");
    // The song's midi file appearing on disk shows the retried download succeeded.
    EXPECT_TRUE(runFramesUntil([&] { return fs::exists(item->getSong().midiPath); }));
}

TEST_F(CourseListTest, ADownloadRefusedForTheServersTextsShowsTheFailurePopup)
{
    // The library gave the song no files: its type would have left the song folder.
    SongCategory teach = GVSingle::getInstance()->getTeachBooks();
    teach[0][1].type = "..";
    teach[0][1].midiPath.clear();
    GVSingle::getInstance()->setTeachBooks(teach);
    GVCourseMusicLayer* page = show(true);
    GVCourseMusicItem* item = songItem(page, 1);
    driver.tap(item);
    tapIn(item, "Button_download");
    EXPECT_EQ(popupText(), "Download failed, please try again");
    EXPECT_FALSE(item->isDownloading());
    // The download was refused before any task was made, so the manager knows nothing of its URL.
    EXPECT_FALSE(DownloadManager::getInstance()->exists(item->getSong().downloadUrl));
}

TEST_F(CourseListTest, ALessonThatCannotBeShownIsStillRecordedAndTheChildIsTold)
{
    if (!isInOwnPidNamespace())
        return;  // opening a video ends every KV_Browser.exe of the user
    // No KV_Browser.exe in the install folder, no desktop opener on the PATH.
    const std::string savedPath = std::getenv("PATH");
    ::setenv("PATH", home.path().c_str(), 1);
    // Each row pairs a tab with the review type it records and the popup it shows. For example,
    // the teach tab records type 2, which findReview returns as videoReview.
    const struct {
        int tab;
        int type;
        const char* message;
    } cases[] = {{SongListPage::kInitiationTab, 1, "The lesson cannot be opened"},
                 {SongListPage::kTeachTab, 2, "The video cannot be opened"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.message);
        GVCourseMusicLayer* page = show(false);
        driver.tap(page->getTab(row.tab));
        // Item 2 of the first book is book 1 lesson 3, matched by [0][2] in the findReview answer.
        driver.tap(page->getSongList()->getItem(2));
        // The lesson is recorded even though nothing can open it. The popup is the only sign the
        // child gets.
        ASSERT_TRUE(runFramesUntil([&] { return popupText() == row.message; }));
        EXPECT_EQ(marks(page)[2], "Finished");
        const JsonDocument reviews = parseBody(server_->post(
            server_->appBase(1) + "/kovaro-app/app/findReview",
            jsonBody({{"tokenId", token_}, {"childId", GameManager::getInstance()->getChild().id}})));
        EXPECT_EQ(
            reviews
                .document["returnData"]["data"]["teach"][0][2][row.type == 1 ? "courseReview" : "videoReview"]
                .GetInt(),
            1);
        // The popup must be gone before the next row's check, because popupText reads the first
        // popup it finds.
        driver.advanceSeconds(1.1);
    }
    ::setenv("PATH", savedPath.c_str(), 1);
}

TEST_F(CourseListTest, ASongListRebuiltDuringADownloadPausesItWithOnePressAndReportsItsFailure)
{
    GVCourseMusicLayer* page = show(true);
    // The package's bytes are held back: the download runs while the list is rebuilt.
    server_->setFault(R"({"path":"downloadSources","delayMs":1500,"times":1})");
    // The download starts here, and the tab tap below rebuilds the list while the delayed bytes
    // are still held back.
    driver.tap(songItem(page, 1));
    tapIn(songItem(page, 1), "Button_download");
    driver.tap(page->getTab(SongListPage::kLevelTab));
    GVCourseMusicItem* item = songItem(page, 1);
    // The rebuilt item takes over the running download, with its button shown as busy.
    EXPECT_TRUE(item->isDownloading());
    EXPECT_TRUE(dynamic_cast<stage::ui::Widget*>(item->seekByName("Button_download"))->isHighlighted());
    driver.tap(item);
    tapIn(item, "Button_download");
    // One press on the new item is enough to pause the download started from the old item.
    EXPECT_TRUE(DownloadManager::getInstance()->isStopped(item->getSong().downloadUrl));
    tapIn(item, "Button_download");
    // A second press resumes it, and the hidden button shows the download finished.
    ASSERT_TRUE(runFramesUntil([&] { return !item->seekByName("Button_download")->isVisible(); }));

    // A refused package, noticed by an item made after the download began.
    server_->setFault(R"({"path":"downloadSources","delayMs":1500,"status":404,"times":1})");
    driver.tap(songItem(page, 2));
    tapIn(songItem(page, 2), "Button_download");
    driver.tap(page->getTab(SongListPage::kLevelTab));
    // The item is fetched again because the tab tap replaced the list's items.
    item = songItem(page, 2);
    ASSERT_TRUE(runFramesUntil([&] { return popupText() == "Download failed, please try again"; }));
    EXPECT_FALSE(item->isDownloading());
    // Neither flag stays set after the failure is reported.
    EXPECT_FALSE(item->isUpdating());
}

TEST_F(CourseListTest, ReturnsToTheLoginPageWhenTheSignInHasExpired)
{
    ChildRecord child = GameManager::getInstance()->getChild();
    // The server refuses this token, and the page's answer handling leads to the login screen
    // maker.
    child.token = "expired";
    GameManager::getInstance()->setChild(child);
    auto* scene = GVScene::create();
    scene->addChild(GVCourseMusicLayer::create(false));
    driver.runScene(scene);
    EXPECT_TRUE(runFramesUntil([&] { return driver.find("login") != nullptr; }));
}

TEST_F(CourseListTest, DropsAnAnswerThatArrivesAfterTheListHasGone)
{
    fs::copy_file(KV_FAKE_PEER, home.path() + "KV_Browser.exe");
    GVCourseMusicLayer* page = show(false);
    // Tapping the first lesson sends its review record, which leads on to opening the course-ware.
    driver.tap(page->getSongList()->getItem(0));
    // The loading layer, which holds the keys while the record is on its way, goes first.
    stage::NotificationCenter::getInstance()->postNotification(kNoticeRemoveLoadingLayer);
    // Escape leaves the course list for the mode selection layer while the record is still on its
    // way.
    driver.pressKey(Key::KEY_ESCAPE);
    driver.advanceFrames(1);
    ASSERT_NE(dynamic_cast<GVSelectModelLayer*>(driver.getRunningScene()->getChildren().front()), nullptr);
    ASSERT_TRUE(waitUntil([&] {
        const JsonDocument reviews = parseBody(server_->post(
            server_->appBase(1) + "/kovaro-app/app/findReview",
            jsonBody({{"tokenId", token_}, {"childId", GameManager::getInstance()->getChild().id}})));
        // The server has received the record once its teach reviews are no longer empty.
        return reviews.document["returnData"]["data"]["teach"].Size() > 0;
    }));
    // The lesson is recorded: an answer asked for now comes after the record's answer.
    bool probed = false;
    GameManager::getInstance()->postJson(
        "/kovaro-app/app/findReview", {{"tokenId", token_}}, nullptr,
        [&](stage::HttpClient*, stage::HttpResponse*) { probed = true; }, "probe");
    ASSERT_TRUE(runFramesUntil([&] { return probed; }));
    driver.advanceFrames(2);
    // The page is gone, so the record's answer must not start the browser. No args file means it
    // was dropped.
    EXPECT_FALSE(fs::exists(home.path() + "KV_Browser.exe.args"));
}

// The progress of a findReview answer of any shape, from a server of the test's own.
class CourseProgressTest : public ScreenTest {
protected:
    // Two books of four lessons are built locally, and the child works in book 2 up to lesson 4.
    // The findReview handler returns whatever teach_ holds when it is asked, so each case sets
    // teach_ before making its page.
    void SetUp() override
    {
        SongCategory teach;
        for (int book = 1; book <= 2; ++book) {
            SongBook songs;
            for (int lesson = 1; lesson <= 4; ++lesson) {
                SongRecord song;
                song.book = book;
                song.lesson = lesson;
                songs.push_back(song);
            }
            teach.push_back(songs);
        }
        GVSingle::getInstance()->setTeachBooks(teach);
        ChildRecord child;
        child.unlockedBook = 2;
        child.unlockedLesson = 4;
        GameManager::getInstance()->setChild(child);
        GameManager::getInstance()->setLanguage(1);
        GameManager::getInstance()->setRegion(9);
        GameManager::getInstance()->setBaseUrl(running_.origin());
        server_.Post(
            "/kovaro-app/app/findReview", [this](const httplib::Request&, httplib::Response& response) {
                response.set_content(R"({"code":0,"message":"","tokenId":"","returnData":{"data":{"teach":)" +
                                         teach_ + "}}}",
                                     "application/json");
            });
    }
    void TearDown() override { stage::HttpClient::destroyInstance(); }

    // Spliced unparsed into the answer, so any JSON, or non-JSON, can be tried.
    std::string teach_;
    httplib::Server server_;
    // Declared after server_, so it is built after the server and torn down before it.
    RunningHttpServer running_{server_};
};

TEST_F(CourseProgressTest, ShowsTheUnlockedLessonsOfTheChildsBookAndNeverMoreThanTheBookHolds)
{
    // An empty teach array. These cases count items only, so they do not wait for the answer.
    teach_ = "[]";
    const struct {
        int unlockedLesson;
        int book;  // index of the book chosen; the child works in book index 1
        std::size_t items;
    } cases[] = {
        {2, 1, 2},  // the child's book: its unlocked lessons
        {9, 1, 4},  // more unlocked than the book holds
        {-3, 1, 0},
        {2, 0, 4},  // an earlier book: all of it
    };
    // The count is min(unlockedLesson, 4) in the child's book, clamped at zero. For example, 9
    // gives 4 and -3 gives 0. An earlier book shows all four lessons.
    for (const auto& row : cases) {
        SCOPED_TRACE(::testing::Message() << row.unlockedLesson << " in book " << row.book);
        ChildRecord child = GameManager::getInstance()->getChild();
        child.unlockedLesson = row.unlockedLesson;
        GameManager::getInstance()->setChild(child);
        auto* scene = GVScene::create();
        auto* page = GVCourseMusicLayer::create(false);
        scene->addChild(page);
        driver.runScene(scene);
        driver.tap(page->getBookList()->getItem(static_cast<std::size_t>(row.book)));
        EXPECT_EQ(page->getSongList()->getItems().size(), row.items);
    }
}

// The initiation tab shows book 1's four lessons, since book 1 is before the child's book. A
// review marks a lesson only when it sits at that lesson's place and carries the same numeric book
// and lesson with a numeric courseReview of 1.
TEST_F(CourseProgressTest, MarksOnlyReviewsWhoseBookAndLessonMatchTheSongAtTheirPlace)
{
    const std::string unfinished = "Unfinished";
    const struct {
        const char* teach;
        std::vector<std::string> marks;  // the initiation tab's four lessons of book 1
    } cases[] = {
        {R"([[{"book":1,"lesson":1,"courseReview":1},{"book":1,"lesson":3,"courseReview":1},)"
         R"({"book":2,"lesson":3,"courseReview":1},{"book":1,"lesson":4,"courseReview":1}]])",
         {"Finished", unfinished, unfinished, "Finished"}},
        {R"([[{"book":1,"lesson":1,"courseReview":1}]])", {"Finished", unfinished, unfinished, unfinished}},
        {R"([[{"book":"1","lesson":1,"courseReview":1},{"book":1,"lesson":2,"courseReview":"yes"},7]])",
         {unfinished, unfinished, unfinished, unfinished}},
        {R"([7,[{"book":2,"lesson":1,"courseReview":1}]])", {unfinished, unfinished, unfinished, unfinished}},
        {R"("none")", {unfinished, unfinished, unfinished, unfinished}},
    };
    // In the first row, places 0 and 3 match. Place 1 names lesson 3 and place 2 names book 2, so
    // they stay unfinished.
    for (const auto& item : cases) {
        teach_ = item.teach;
        auto* scene = GVScene::create();
        auto* page = GVCourseMusicLayer::create(false);
        scene->addChild(page);
        driver.runScene(scene);
        // The wait passes for every row, even when teach is a string. The page fills its reviews
        // whenever an answer is read.
        ASSERT_TRUE(runFramesUntil([&] { return !page->getReviews().empty(); })) << item.teach;
        std::vector<std::string> marks;
        for (stage::ui::Widget* lesson : page->getSongList()->getItems())
            marks.push_back(dynamic_cast<GVCourseItem*>(lesson)->getProgressText());
        EXPECT_EQ(marks, item.marks) << item.teach;
    }
}

}  // namespace
