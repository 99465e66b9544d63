/*
 * Tests GameManager: its starting state, its getters that return copies, how region and language
 * keys map to numbers, URL building per region, and postJson sent through the shared HTTP client
 * to a local JSON answer server. The request fixture sets an unknown region so getUrl keeps the
 * base it is given, which is the test server's. It destroys the client after each test. Answers
 * arrive on later frames in no fixed order, so tests wait with runFramesUntil and sort before
 * checking. backToLogin drops pending answers and, when a login-page maker exists, shows the login
 * page with the disconnect message.
 */
#include "shell/game_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "platform/stage/http_client.h"
#include "platform/stage/http_response.h"
#include "platform/os/log.h"
#include "shell/app_names.h"
#include "shell/gv_scene.h"
#include "shell/kvp_dialog_board.h"
#include "shell/kvp_login_manager.h"
#include "shell/screen_makers.h"
#include "shell/server_answer.h"
#include "tests/shell/json_answer_server.h"
#include "tests/stage/stage_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(GameManager, StartsChineseInRegionZeroWithoutTokenOrChild)
{
    const GameManager state;
    EXPECT_EQ(state.getLanguage(), 0);
    EXPECT_EQ(state.getRegion(), 0);
    EXPECT_EQ(state.getToken(), "");
    EXPECT_EQ(state.getBaseUrl(), "");
    EXPECT_FALSE(state.isChildChosen());
    EXPECT_FALSE(state.isKeyTouchDisabled());
    EXPECT_EQ(state.getChild().id, "");
}

TEST(GameManager, GettersGiveCopiesThatLeaveTheStoredValue)
{
    GameManager state;
    ChildRecord child;
    child.realName = "Ming";
    state.setChild(child);
    ChildRecord copy = state.getChild();
    copy.realName = "Hua";
    EXPECT_EQ(state.getChild().realName, "Ming");
    // getInstance gives the same object every time.
    EXPECT_EQ(GameManager::getInstance(), GameManager::getInstance());
}

TEST(GameManager, MapsRegionAndLanguageKeysToNumbers)
{
    EXPECT_EQ(regionNumber("ServerChinese"), 0);
    EXPECT_EQ(regionNumber("ServerAus"), 1);
    EXPECT_EQ(regionNumber("ServerMy"), 2);
    // Region keys must match case exactly; an unknown or empty key gives -1.
    EXPECT_EQ(regionNumber("serverAus"), -1);
    EXPECT_EQ(regionNumber(""), -1);
    EXPECT_EQ(languageNumber("Chinese"), 0);
    EXPECT_EQ(languageNumber("English"), 1);
    // Only the exact key Chinese gives 0. Any other text, including lower case or empty, gives 1.
    EXPECT_EQ(languageNumber("chinese"), 1);
    EXPECT_EQ(languageNumber(""), 1);
}

TEST(GameManagerGetUrl, JoinsEachRegionsBaseWithThePathAndStoresTheBase)
{
    const struct {
        int region;
        const std::string& base;
    } cases[] = {{0, kAppBaseChina()}, {1, kAppBaseAus()}, {2, kAppBaseMy()}};
    for (const auto& item : cases) {
        GameManager state;
        state.setRegion(item.region);
        // getUrl joins the region's base with the path and remembers the base.
        EXPECT_EQ(state.getUrl(kAppMusicLibrary), item.base + "/kovaro-app/app/musicLibrary") << item.region;
        EXPECT_EQ(state.getBaseUrl(), item.base) << item.region;
    }
}

TEST(GameManagerGetUrl, KeepsThePreviousBaseForAnUnknownRegion)
{
    GameManager state;
    state.setRegion(3);
    EXPECT_EQ(state.getUrl("/p"), "/p");  // no base yet: the bare path
    state.setRegion(2);
    state.getUrl("/p");
    // Region 2 stored its base, and region -1 keeps it, so the result is the region-2 base plus
    // /q.
    state.setRegion(-1);
    EXPECT_EQ(state.getUrl("/q"), kAppBaseMy() + "/q");
}

// One callback result: the parsed answer and the client it came through.
struct Answer {
    ServerAnswer answer;
    stage::HttpClient* client = nullptr;
};

// A page stand-in: requests name it as their target.
class Page : public stage::Ref { };

class GameManagerRequestTest : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        state_.setRegion(9);  // keeps the base below: the test server's
        state_.setBaseUrl(server_.base());
    }
    void TearDown() override
    {
        // The next test starts with a new shared client instead of this one.
        stage::HttpClient::destroyInstance();
        StageTest::TearDown();
    }

    // Every answer lands in answers_ in the order it arrives; target and tag pass straight to
    // postJson.
    void post(const std::string& path, const std::map<std::string, std::string>& fields,
              stage::Ref* target = nullptr, const std::string& tag = "tag")
    {
        state_.postJson(
            path, fields, target,
            [this](stage::HttpClient* client, stage::HttpResponse* response) {
                answers_.push_back({readServerAnswer(response), client});
            },
            tag);
    }

    shell_testing::JsonAnswerServer server_;
    GameManager state_;
    std::vector<Answer> answers_;
};

TEST_F(GameManagerRequestTest, PostsTheFieldsAsOneCompactObjectInKeyOrder)
{
    // The fields are a std::map, so keys reach the body in sorted order, whatever order they are
    // written in here.
    post("/kovaro-app/app/saveReview", {{"tokenId", "t"}, {"childId", "c"}, {"type", "1"}});
    post("/kovaro-app/app/findReview", {});
    post("/kovaro-app/app/x",
         {{"name", "say \"hi\" \\ now"},
          {"line", "a\nb\x01"},
          {"song", "\xe5\xb0\x8f\xe6\x98\x9f\xe6\x98\x9f"}});
    ASSERT_TRUE(runFramesUntil([&] { return answers_.size() == 3; }));

    auto received = server_.received();
    // Requests may arrive in any order, so sorting by path fixes the indexes used below.
    std::sort(received.begin(), received.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].path, "/kovaro-app/app/findReview");
    EXPECT_EQ(received[0].body, "{}");
    EXPECT_EQ(received[1].path, "/kovaro-app/app/saveReview");
    // No spaces between tokens; an empty map gives {}.
    EXPECT_EQ(received[1].body, R"({"childId":"c","tokenId":"t","type":"1"})");
    EXPECT_EQ(received[1].contentType, "application/json; charset=utf-8");
    // Quotes, backslashes, the line feed and the control byte are escaped; the non-ASCII bytes
    // pass through unescaped.
    EXPECT_EQ(received[2].body,
              "{\"line\":\"a\\nb\\u0001\",\"name\":\"say \\\"hi\\\" \\\\ now\","
              "\"song\":\"\xe5\xb0\x8f\xe6\x98\x9f\xe6\x98\x9f\"}");
}

TEST_F(GameManagerRequestTest, GivesEachAnswerToItsOwnCallbackWithTheTagAndTheSharedClient)
{
    server_.setAnswer("/a", 200, R"({"code":0,"message":"ok","returnData":{"data":[]}})");
    server_.setAnswer("/b", 200, R"({"code":4,"message":"Timeout, please login again."})");
    post("/a", {{"tokenId", "t"}}, nullptr, "getChildMusicList");
    post("/b", {{"tokenId", "t"}}, nullptr, "getChildMusicList");
    ASSERT_TRUE(runFramesUntil([&] { return answers_.size() == 2; }));

    // Sorting by code puts the code-0 success first and the code-4 answer second.
    std::sort(answers_.begin(), answers_.end(),
              [](const auto& a, const auto& b) { return a.answer.code < b.answer.code; });
    // The success check is tied to the tag the request was sent with.
    EXPECT_TRUE(answers_[0].answer.isSuccessOf("getChildMusicList"));
    EXPECT_FALSE(answers_[0].answer.isSuccessOf("findReview"));
    EXPECT_TRUE(answers_[1].answer.isSignInExpired());
    // The callback receives the shared client.
    EXPECT_EQ(answers_[0].client, stage::HttpClient::getInstance());
}

TEST_F(GameManagerRequestTest, LogsTheAddressButNeverTheBody)
{
    const os::LogCapture log;
    post("/kovaro-app/app/musicLibrary", {{"tokenId", "secret-token-77"}});
    ASSERT_TRUE(runFramesUntil([&] { return answers_.size() == 1; }));
    const std::vector<std::string> lines = log.lines();

    // The full address is logged as a line of its own, and no line holds the token.
    EXPECT_THAT(lines, testing::Contains(server_.base() + "/kovaro-app/app/musicLibrary"));
    EXPECT_THAT(lines, testing::Each(Not(HasSubstr("secret-token-77"))));
}

TEST_F(GameManagerRequestTest, DropsTheAnswerOfAPageThatIsGone)
{
    auto page = stage::makeRef<Page>();
    post("/gone", {}, page.get());
    // The target is freed while its request is still out.
    page.reset();
    post("/probe", {});
    // Both requests reach the server; only the probe's answer comes back.
    ASSERT_TRUE(runFramesUntil([&] { return !answers_.empty() && server_.received().size() == 2; }));
    // Three more frames give a late answer for the freed page time to show up; none does.
    tickFrames(3);
    EXPECT_EQ(answers_.size(), 1u);
}

TEST_F(GameManagerRequestTest, AnUnreachableAddressReachesTheCallbackAsAFailure)
{
    GameManager fresh;
    fresh.setRegion(5);  // no base: the bare path
    fresh.postJson(
        "/kovaro-app/app/musicLibrary", {}, nullptr,
        [this](stage::HttpClient* client, stage::HttpResponse* response) {
            answers_.push_back({readServerAnswer(response), client});
        },
        "tag");
    ASSERT_TRUE(runFramesUntil([&] { return answers_.size() == 1; }));
    // Status 0 marks a request that got no HTTP answer, yet the callback still runs.
    EXPECT_EQ(answers_[0].answer.status, 0);
    EXPECT_FALSE(answers_[0].answer.hasCommonShape());
    EXPECT_FALSE(answers_[0].answer.isSuccessOf("tag"));
}

TEST_F(GameManagerRequestTest, BackToLoginShowsTheLoginPageUnderMessage999AndDropsThePendingAnswer)
{
    // Puts the screen makers back when the test ends.
    ScopedScreenMakers makers;
    screenMakers().loginPage = [] {
        auto* page = stage::Layer::create();
        page->setName("login");
        return page;
    };
    KVPLoginManager::getInstance()->setLanguage("English");
    KVPLoginManager::getInstance()->setSignedIn(true);
    post("/hold", {{"tokenId", "t"}});
    // The server holds the /hold request open until release, so its answer is still pending when
    // backToLogin runs.
    ASSERT_TRUE(server_.waitForHeldRequest());
    state_.backToLogin();
    server_.release();

    post("/probe", {});  // through a fresh client
    ASSERT_TRUE(runFramesUntil([&] { return !answers_.empty(); }));
    tickFrames(3);
    // Only the probe's answer arrives; the held one was dropped.
    ASSERT_EQ(answers_.size(), 1u);
    stage::Scene* scene = director->getRunningScene();
    ASSERT_NE(dynamic_cast<GVScene*>(scene), nullptr);
    stage::Node* login = scene->getChildByName("login");
    ASSERT_NE(login, nullptr);
    // The login page sits at z-order 1 in a GVScene. Its only child is the dialog, showing the
    // English text for code 999, and the flag set earlier is now cleared.
    EXPECT_EQ(login->getLocalZOrder(), 1);
    ASSERT_EQ(login->getChildrenCount(), 1u);
    auto* dialog = dynamic_cast<KVPDialogBoard*>(login->getChildren()[0]);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getMessage(), L"You have been disconnected!");
    EXPECT_FALSE(KVPLoginManager::getInstance()->isSignedIn());
}

TEST_F(GameManagerRequestTest, BackToLoginWithoutALoginPageOnlyDropsRequests)
{
    ScopedScreenMakers makers;
    screenMakers().loginPage = nullptr;
    post("/hold", {});
    ASSERT_TRUE(server_.waitForHeldRequest());
    state_.backToLogin();
    server_.release();
    post("/probe", {});
    ASSERT_TRUE(runFramesUntil([&] { return !answers_.empty(); }));
    EXPECT_EQ(answers_.size(), 1u);
    // With no maker, no scene is run at all; the pending answer is still dropped.
    EXPECT_EQ(director->getRunningScene(), nullptr);
}

}  // namespace
