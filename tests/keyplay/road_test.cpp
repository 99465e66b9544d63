// The whole game on one road, as a family uses it: the game's own start-up and screen registry
// against the stand-in server, on the manual clock. A parent signs in, chooses a child, the
// child downloads a song over a connection that is cut once, plays it perfectly in both games on
// a scripted keyboard, opens a course page that ends itself over the course port, and the parent
// signs out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "keyplay/app_delegate.h"
#include "keyplay/screen_registration.h"
#include "menus/gv_course_music_item.h"
#include "menus/gv_course_music_layer.h"
#include "menus/gv_home_page_layer.h"
#include "menus/gv_select_model_layer.h"
#include "platform/os/program_path.h"
#include "platform/stage/http_client.h"
#include "platform/stage/ui_scroll_view.h"
#include "play/game_layer.h"
#include "play/game_over_layer.h"
#include "play/staff_layer.h"
#include "profiles/kvp_user_select.h"
#include "shell/download_manager.h"
#include "shell/game_manager.h"
#include "shell/kvp_loading_layer.h"
#include "signin/kvp_login_layer.h"
#include "tests/play/game_fixture.h"
#include "tests/support/pid_namespace/own_pid_namespace.h"
#include "tests/support/polling/wait_until.h"
#include "tests/support/standin_process/standin_process.h"

namespace {

namespace fs = std::filesystem;
using Key = stage::EventKeyboard::KeyCode;

// The stand-in with the real demo songs, whose course pages report to the game's course port.
const StandinProcess& roadStandin()
{
    static const StandinProcess standin(
        {},
        {"--content", KV_STANDIN_CONTENT, "--course-socket", "127.0.0.1:" + std::to_string(kCoursePagePort)});
    static const bool pointed = [] {
        pointGameAt(standin);
        return true;
    }();
    (void)pointed;
    return standin;
}

class Road : public GameScreenTest {
protected:
    Road()
        : standin_(roadStandin())
    {
        registerGameScreens(screenMakers());
        // The install folder: downloads land below its res/Song, the course page's browser is
        // the stand-in's, pressing the page's end button at once.
        GameManager::getInstance()->setInstallFolder(home.path());
        fs::create_directories(home.path() + "res/Song");
        fs::copy_file(KV_BROWSER_PROGRAM, home.path() + "KV_Browser.exe");
        ::setenv("KV_BROWSER_MODE", "headless", 1);
        ::setenv("KV_BROWSER_END_DELAY_MS", "0", 1);
    }
    ~Road() override
    {
        standin_.post(standin_.passportBase(0) + "/standin/faults/clear", "{}");
        stage::HttpClient::destroyInstance();
        DownloadManager::destroyAll();
        GameManager::getInstance()->setInstallFolder(os::installFolder());
    }

    template <class Screen> static Screen* findIn(stage::Node* node)
    {
        if (auto* found = dynamic_cast<Screen*>(node))
            return found;
        for (stage::Node* child : node->getChildren()) {
            if (Screen* found = findIn<Screen>(child))
                return found;
        }
        return nullptr;
    }
    // The screen of that kind in the running scene, or null.
    template <class Screen> Screen* shown() const
    {
        stage::Scene* scene = driver.getRunningScene();
        return scene != nullptr ? findIn<Screen>(scene) : nullptr;
    }
    // Runs frames until the screen shows (server answers included) and no loading layer hides it.
    template <class Screen> Screen* reach()
    {
        const bool reached = runFramesUntil(
            [&] { return shown<Screen>() != nullptr && !KVPLoadingLayer::getInstance()->isShown(); });
        return reached ? shown<Screen>() : nullptr;
    }
    bool tapIn(stage::Node* screen, const std::string& name)
    {
        stage::Node* node = screen != nullptr ? screen->seekByName(name) : nullptr;
        return node != nullptr && driver.tap(node);
    }
    bool logged(const std::string& text) const
    {
        for (const std::string& line : driver.logLines()) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    // The course list in a new scene once the child's progress has come.
    GVCourseMusicLayer* courseListWithProgress()
    {
        GVCourseMusicLayer* list = reach<GVCourseMusicLayer>();
        if (list == nullptr || !runFramesUntil([&] { return !list->getReviews().empty(); }))
            return nullptr;
        return list;
    }
    // Starts the song shown and plays every note on time; the result screen that follows.
    template <class Game> GVSIngleGameOverLayer* playPerfectly(const SongRecord& song)
    {
        Game* game = reach<Game>();
        if (game == nullptr) {
            ADD_FAILURE() << "the game did not show";
            return nullptr;
        }
        driver.pressKey(Key::KEY_ENTER);
        driver.advanceFrames(1);
        ScriptedPlayer player(keyboard, handNotes(song), 0);
        EXPECT_TRUE(framesUntil([&] { return shown<GVSIngleGameOverLayer>() != nullptr; }, 60 * 60,
                                [&] { player.beforeFrame(nextNow(*game)); }))
            << "the song did not end";
        return shown<GVSIngleGameOverLayer>();
    }
    // The child's review of a song's lesson as the stand-in keeps it.
    int songReview(const SongRecord& song) const
    {
        const GameManager* state = GameManager::getInstance();
        const JsonDocument reviews = parseBody(
            standin_.post(standin_.appBase(0) + "/kovaro-app/app/findReview",
                          jsonBody({{"tokenId", state->getToken()}, {"childId", state->getChild().id}})));
        const rapidjson::Value& books = reviews.document["returnData"]["data"]["teach"];
        const auto book = static_cast<rapidjson::SizeType>(song.book - 1);
        const auto lesson = static_cast<rapidjson::SizeType>(song.lesson - 1);
        if (!books.IsArray() || book >= books.Size() || lesson >= books[book].Size())
            return -1;
        return books[book][lesson]["songReview"].GetInt();
    }

    const StandinProcess& standin_;
};

const std::string kTopGrade = "res/image/GVSIngleGameOverLayer/jiesuan-sss.png";

}  // namespace

TEST_F(Road, AChildPlaysADownloadedSongInBothGamesEndsACourseAndTheParentSignsOut)
{
    if (!isInOwnPidNamespace())  // the game ends the course page's browser by name
        return;
    AppDelegate game;  // on the course port the stand-in's course pages report to
    ASSERT_TRUE(game.applicationDidFinishLaunching());
    driver.advanceFrames(1);
    ASSERT_NE(shown<KVPLoginLayer>(), nullptr);

    // The parent signs in with a demo account and chooses the first child.
    for (const auto& [touchArea, text] :
         {std::pair{"AccountTouchButton", "13800138000"}, std::pair{"PasswordTouchButton", "demo1234"}}) {
        ASSERT_TRUE(driver.tap(touchArea));
        for (const char character : std::string(text))
            driver.typeText(std::string(1, character));
    }
    ASSERT_TRUE(driver.tap("login"));
    KVPUserSelect* children = reach<KVPUserSelect>();
    ASSERT_NE(children, nullptr);
    auto* cards = dynamic_cast<stage::ui::ScrollView*>(children->seekByName("userView"));
    ASSERT_NE(cards, nullptr);
    stage::Node* firstCard = cards->getInnerContainer()->getChildByTag(0);
    ASSERT_NE(firstCard, nullptr);
    ASSERT_TRUE(driver.tap(firstCard->getChildByName("background")));
    GVHomePageLayer* homePage = reach<GVHomePageLayer>();
    ASSERT_NE(homePage, nullptr);
    EXPECT_EQ(GameManager::getInstance()->getChild().realName, "Lily");

    // Home page, mode choice, the course list's level tab.
    ASSERT_TRUE(tapIn(homePage, "Button_start"));
    ASSERT_NE(reach<GVSelectModelLayer>(), nullptr);
    driver.advanceSeconds(0.5);  // the cards settle
    driver.pressKey(Key::KEY_ENTER);
    driver.advanceSeconds(0.5);
    GVCourseMusicLayer* list = courseListWithProgress();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(driver.tap(list->getTab(SongListPage::kLevelTab)));
    auto* item = dynamic_cast<GVCourseMusicItem*>(list->getSongList()->getItem(0));
    ASSERT_NE(item, nullptr);
    const SongRecord song = item->getSong();
    EXPECT_FALSE(fs::exists(song.midiPath));

    // The song downloads over a connection cut once; the download resumes where it stopped.
    standin_.setFault(R"({"path":"downloadSources","cutAfterBytes":30000,"times":1})");
    ASSERT_TRUE(driver.tap(item));
    ASSERT_TRUE(tapIn(item, "Button_download"));
    ASSERT_TRUE(runFramesUntil([&] { return !item->seekByName("Button_download")->isVisible(); },
                               std::chrono::seconds(30)));
    const auto task = DownloadManager::getInstance()->findTask(song.downloadUrl);
    ASSERT_TRUE(task);
    ASSERT_TRUE(
        waitUntil("the song's files", [&] { return task->curlDown->mState == DownloadState::Finished; }));
    EXPECT_TRUE(fs::exists(song.midiPath));
    EXPECT_TRUE(fs::exists(song.kovaPath));

    // The falling-notes game, played perfectly: the top grade, and the song's review is kept.
    ASSERT_TRUE(tapIn(item, "Button_easy"));
    const GameLayer* fromCourse = reach<GameLayer>();
    ASSERT_NE(fromCourse, nullptr);
    EXPECT_TRUE(fromCourse->song()->isPlayTrackSelected("piano1L"));  // the child plays both hands
    EXPECT_TRUE(fromCourse->song()->isPlayTrackSelected("piano1R"));
    GVSIngleGameOverLayer* result = playPerfectly<GameLayer>(song);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->result().missCount + result->result().badCount, 0);
    EXPECT_EQ(GVSIngleGameOverLayer::gradePicture(result->result().accuracy), kTopGrade);
    EXPECT_EQ(songReview(song), 1);

    // The same song in the staff game, reached from the result screen's song choice.
    ASSERT_TRUE(tapIn(result, "Button_chooseMusci"));
    list = courseListWithProgress();
    ASSERT_NE(list, nullptr);
    item = dynamic_cast<GVCourseMusicItem*>(list->getSongList()->getItem(0));
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->getSong().songId, song.songId);
    ASSERT_TRUE(driver.tap(item));
    ASSERT_TRUE(tapIn(item, "Button_diff"));
    result = playPerfectly<StaffLayer>(song);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->result().song.staffGame, 1);
    EXPECT_EQ(GVSIngleGameOverLayer::gradePicture(result->result().accuracy), kTopGrade);

    // A lesson's course page: the browser shows it, and its end button ends the course over the
    // course port.
    ASSERT_TRUE(tapIn(result, "Button_gohome"));
    homePage = reach<GVHomePageLayer>();
    ASSERT_NE(homePage, nullptr);
    ASSERT_TRUE(tapIn(homePage, "Button_start"));
    ASSERT_NE(reach<GVSelectModelLayer>(), nullptr);
    driver.advanceSeconds(0.5);
    driver.pressKey(Key::KEY_ENTER);
    driver.advanceSeconds(0.5);
    list = courseListWithProgress();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(driver.tap(list->getSongList()->getItem(0)));
    EXPECT_TRUE(
        runFramesUntil([&] { return logged("the course page ended the course"); }, std::chrono::seconds(30)));

    // Back to the child choice, where the parent signs out. The page's loading layer stays half a
    // second after the course page opens and takes the keys until then: a fast course page can
    // end before it goes.
    ASSERT_TRUE(runFramesUntil([] { return !KVPLoadingLayer::getInstance()->isShown(); }));
    driver.pressKey(Key::KEY_ESCAPE);
    ASSERT_NE(reach<GVSelectModelLayer>(), nullptr);
    ASSERT_TRUE(tapIn(shown<GVSelectModelLayer>(), "Button_back"));
    homePage = reach<GVHomePageLayer>();
    ASSERT_NE(homePage, nullptr);
    ASSERT_TRUE(tapIn(homePage, "Button_back"));
    children = reach<KVPUserSelect>();
    ASSERT_NE(children, nullptr);
    ASSERT_TRUE(tapIn(children, "back"));
    ASSERT_TRUE(runFramesUntil([&] { return shown<KVPUserSelect>() == nullptr; }));
    const stage::Node* notebook = driver.find("notebook");
    ASSERT_NE(notebook, nullptr);
    EXPECT_TRUE(notebook->isVisible());
}
