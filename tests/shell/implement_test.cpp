// The host's child choice against the stand-in server: the song library fills the menus'
// store by the unlocked-course rule and the home page follows; an expired sign-in shows its
// message, which leads to the login page.
#include "shell/implement.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/stage/director.h"
#include "platform/stage/http_client.h"
#include "platform/stage/notification_center.h"
#include "shell/download_manager.h"
#include "shell/game_manager.h"
#include "shell/gv_scene.h"
#include "shell/gv_single.h"
#include "shell/kvp_dialog_board.h"
#include "shell/kvp_loading_layer.h"
#include "shell/kvp_login_manager.h"
#include "shell/loading_notices.h"
#include "tests/support/package_server/package_server.h"
#include "tests/support/polling/wait_until.h"
#include "tests/support/screen_fixture/screen_test.h"
#include "tests/support/standin_process/standin_process.h"

namespace {

// Each test starts on a GVScene that holds a layer named "children", with the loading layer
// already asked to show, as a child choice would leave it. Implement's page changes go through
// screenMakers, so a test can see where it went.
class ImplementTest : public ScreenTest {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<StandinProcess>(); }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override
    {
        // The page makers return plain named layers, so a test can tell which page Implement
        // switched to by finding that name on the scene.
        screenMakers().homePage = [] { return namedLayer("home"); };
        screenMakers().loginPage = [] { return namedLayer("login"); };
        KVPLoginManager* login = KVPLoginManager::getInstance();
        login->setLanguage("English");
        login->setSignedIn(true);
        ChildRecord first;
        first.id = "first";
        ChildRecord chosen;
        chosen.id = "chosen";
        chosen.realName = "Mia";
        // The chosen child has book 2, lesson 3 unlocked. The first test expects the course to
        // stop there: book 2 is cut to three songs.
        chosen.unlockedBook = 2;
        chosen.unlockedLesson = 3;
        login->setChildren({first, chosen});
        // Index 1 picks the child whose id is "chosen". The out-of-range test moves this index
        // outside the two-child list.
        login->setChildIndex(1);
        // Region 1's application API, in plain HTTP; an unknown region key keeps it.
        GameManager::getInstance()->setRegion(9);
        GameManager::getInstance()->setBaseUrl(server_->appBase(1));
        // The song store starts empty, so every count the tests read comes from this test's own
        // library answer.
        GVSingle::getInstance()->setAllSongs({});

        auto* scene = GVScene::create();
        scene->addChild(namedLayer("children"));
        driver.runScene(scene);
        // Posting the create notice shows the loading layer as a pending request would. The tests
        // then check whether Implement hides it again.
        stage::NotificationCenter::getInstance()->postNotification(kNoticeCreateLoadingLayer);
    }
    void TearDown() override
    {
        // Both process-wide helpers are torn down after each test, so the next test gets new
        // instances.
        stage::HttpClient::destroyInstance();
        DownloadManager::destroyAll();
    }

    // A page counts as shown while the driver finds a node of that name.
    bool isShown(const std::string& page) { return driver.find(page) != nullptr; }
    // The first node of that class on the running scene.
    template <typename Kind> Kind* onScene()
    {
        // Only direct children of the running scene are searched. A node nested deeper is not
        // found.
        for (stage::Node* node : driver.getRunningScene()->getChildren()) {
            if (auto* found = dynamic_cast<Kind*>(node))
                return found;
        }
        return nullptr;
    }
    KVPLoadingLayer* loadingLayer() { return onScene<KVPLoadingLayer>(); }

    static std::unique_ptr<StandinProcess> server_;
    Implement host_;
};

std::unique_ptr<StandinProcess> ImplementTest::server_;

TEST_F(ImplementTest, FillsTheSongListsByTheUnlockedCourseAndShowsTheHomePage)
{
    const std::string token = server_->childToken(1, "aus.parent@example.com");
    ASSERT_FALSE(token.empty());
    host_.onChildSelected(token);
    const GameManager* state = GameManager::getInstance();
    EXPECT_EQ(state->getChild().id, "chosen");
    EXPECT_EQ(state->getChild().token, token);
    EXPECT_EQ(state->getToken(), token);
    EXPECT_TRUE(state->isChildChosen());
    // The store's language "English" is expected to become 1 in GameManager. Region 9 stays as
    // SetUp left it.
    EXPECT_EQ(state->getLanguage(), 1);
    EXPECT_EQ(state->getRegion(), 9);

    ASSERT_TRUE(runFramesUntil([&] { return isShown("home"); }));
    const GVSingle* store = GVSingle::getInstance();
    const SongCategory course = store->getTeachBooks();
    // Two course books. The first keeps all six of its songs. The second is cut to the unlocked
    // lesson 3.
    ASSERT_EQ(course.size(), 2u);
    EXPECT_EQ(course[0].size(), 6u);
    EXPECT_EQ(course[1].size(), 3u);
    EXPECT_EQ(course[1][2].songId, "teach-2-3");
    // The MIDI path is the install folder joined with the song's relative path under
    // res/Song/teach.
    EXPECT_EQ(course[1][2].midiPath, state->getInstallFolder() + "res/Song/teach/book2/March2x3.mid");
    EXPECT_EQ(store->getInitiationBooks().size(), 1u);
    EXPECT_EQ(store->getLevelBooks().size(), 1u);
    EXPECT_EQ(store->getSongGroups().size(), 1u);
    // 9 = 6 + 3 course songs. The other 3 + 3 come from the rest of the library.
    EXPECT_EQ(store->getAllSongs().size(), 9u + 3 + 3);
    EXPECT_EQ(state->getChild().unlockedBook, 2);
    EXPECT_EQ(state->getChild().unlockedLesson, 3);
    EXPECT_TRUE(dynamic_cast<GVScene*>(driver.getRunningScene()));
    // The loading layer shown in SetUp must be hidden once the home page is up.
    ASSERT_NE(loadingLayer(), nullptr);
    EXPECT_FALSE(loadingLayer()->isShown());
}

TEST_F(ImplementTest, ShowsAnExpiredSignInAtOnceAndItsMessageLeadsToTheLoginPage)
{
    host_.onChildSelected("expired");
    ASSERT_TRUE(runFramesUntil([&] { return onScene<KVPDialogBoard>() != nullptr; }));
    const KVPDialogBoard* dialog = onScene<KVPDialogBoard>();
    EXPECT_EQ(dialog->getMessage(), L"Timeout, please login again.");
    EXPECT_FALSE(loadingLayer()->isShown());
    EXPECT_TRUE(isShown("children"));  // no home page

    // Enter confirms the dialog. Two frames let the switch to the login page run.
    driver.pressKey(stage::EventKeyboard::KeyCode::KEY_ENTER);
    driver.advanceFrames(2);
    EXPECT_TRUE(isShown("login"));
    EXPECT_FALSE(isShown("children"));
}

TEST_F(ImplementTest, IgnoresAChildIndexOutsideTheListAndAsksTheServerNothing)
{
    // Index 2 is one past the end of the two-child list and -1 is below its start. Both must be
    // rejected before any request goes out.
    for (int index : {2, -1}) {
        KVPLoginManager::getInstance()->setChildIndex(index);
        host_.onChildSelected("token");
        EXPECT_FALSE(GameManager::getInstance()->isChildChosen()) << index;
        EXPECT_FALSE(loadingLayer()->isShown()) << index;
    }
    // A second of frames gives any stray request time to answer and change the page. None should.
    driver.advanceSeconds(1);
    EXPECT_TRUE(isShown("children"));
}

TEST_F(ImplementTest, GivesUpThePreviousChildsDownloadsBeforeAskingForTheLibrary)
{
    // A 200,000-byte package served at a slow pace keeps the download running while the child is
    // chosen.
    PackageServer packages;
    packages.setPackage(std::string(200000, 'z'));
    packages.setPace(64, std::chrono::milliseconds(20));
    DownloadTask task;
    task.url = packages.downloadUrl();
    task.savePath = home.path() + "slow.zip";
    task.unzipPath = home.path() + "slow/";
    task.key = "songs/slow.zip";
    DownloadManager::getInstance()->add(task);
    // The weak pointer watches the transfer without keeping it alive, so its expiry shows that the
    // manager let it go.
    const std::weak_ptr<SongDownload> running =
        DownloadManager::getInstance()->findTask("songs/slow.zip")->curlDown;

    host_.onChildSelected(server_->childToken(1, "aus.parent@example.com"));
    // The task is already gone when onChildSelected returns, before the library answer arrives.
    EXPECT_FALSE(DownloadManager::getInstance()->exists("songs/slow.zip"));
    // The transfer may already have ended. If it still lives, it must carry the abort flag.
    if (const auto download = running.lock()) {
        EXPECT_TRUE(download->mAbort);
    }
    EXPECT_TRUE(waitUntil([&] { return running.expired(); }));
    EXPECT_TRUE(runFramesUntil([&] { return isShown("home"); }));
}

TEST_F(ImplementTest, DropsAnswersOfOtherTagsStatusesAndShapesSilently)
{
    // Each case is one way a music-list answer is refused: a failing status, an unparsable body, a
    // body with no code member, or a tag other than getChildMusicList.
    const struct {
        long status;
        const char* body;
        const char* tag;
    } cases[] = {
        {500, R"({"code":0})", "getChildMusicList"},
        {200, "not json", "getChildMusicList"},
        {200, R"({"message":"no code"})", "getChildMusicList"},
        {200, R"({"code":0,"returnData":{"data":[]}})", "courseMessage"},
    };
    for (const auto& item : cases) {
        // Each answer is built by hand and passed straight to onMusicList, so no real request is
        // involved.
        auto* request = new stage::HttpRequest();
        request->setTag(item.tag);
        const std::string body = item.body;
        auto* response =
            new stage::HttpResponse(request, item.status, std::vector<char>(body.begin(), body.end()), "");
        request->release();
        host_.onMusicList(stage::HttpClient::getInstance(), response);
        response->release();
        // Two frames give any page change time to happen.
        driver.advanceFrames(2);
        EXPECT_TRUE(isShown("children")) << item.body;
        EXPECT_TRUE(loadingLayer()->isShown()) << item.body;  // its time-out reports the failure
    }
}

}  // namespace
