/*
 * Checks KVPLoginManager and the passport helpers. A newly built store starts signed out with
 * empty keys and its own click player, and its getters hand out copies. passportUrl builds a
 * sign-in address from the stored region key. sendPassportRequest puts the sign-in time-outs on
 * the shared client only for sign-in requests, and with no region it reports failure through its
 * callback. The passport tests share the process-wide store, so their fixture restores the region
 * key and drops the HTTP client after each test.
 */
#include "shell/kvp_login_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/stage/http_client.h"
#include "platform/os/log.h"
#include "shell/passport_names.h"
#include "shell/server_answer.h"
#include "tests/stage/stage_fixture.h"

namespace {

using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(KVPLoginManager, StartsSignedOutWithEmptyKeysAndItsOwnClickPlayer)
{
    // A store built directly, apart from the singleton, shows the defaults.
    const KVPLoginManager store;
    EXPECT_EQ(store.getPlatformType(), "");
    EXPECT_EQ(store.getServer(), "");
    EXPECT_EQ(store.getLanguage(), "");
    EXPECT_EQ(store.getToken(), "");
    EXPECT_FALSE(store.isSignedIn());
    EXPECT_FALSE(store.isListShown());
    EXPECT_EQ(store.getAccountType(), 0);
    EXPECT_EQ(store.getChildIndex(), 0);
    EXPECT_TRUE(store.getChildren().empty());
    EXPECT_EQ(store.getImplement(), nullptr);
    // The click player exists from construction, both in a local store and in the singleton.
    EXPECT_NE(store.getPlayEffect(), nullptr);
    EXPECT_NE(KVPLoginManager::getInstance()->getPlayEffect(), nullptr);
    EXPECT_EQ(KVPLoginManager::getInstance(), KVPLoginManager::getInstance());
}

TEST(KVPLoginManager, GettersGiveCopiesThatLeaveTheStoredValue)
{
    KVPLoginManager store;
    ChildRecord child;
    child.id = "c1";
    store.setChildren({child});
    std::vector<ChildRecord> copy = store.getChildren();
    copy[0].id = "c2";
    copy.push_back(child);
    ASSERT_EQ(store.getChildren().size(), 1u);
    EXPECT_EQ(store.getChildren()[0].id, "c1");

    store.setHeadImageData("aGVhZA==");
    store.setHeadImageData("bmV3");  // a later picture replaces the first
    EXPECT_EQ(store.getHeadImageData(), "bmV3");
}

// passportUrl reads the process-wide store's region key; each test puts the key back.
class PassportTest : public StageTest {
protected:
    void TearDown() override
    {
        KVPLoginManager::getInstance()->setServer(savedServer_);
        stage::HttpClient::destroyInstance();
        StageTest::TearDown();
    }

    // Captured when the fixture is built, before the test body changes the key.
    const std::string savedServer_ = KVPLoginManager::getInstance()->getServer();
};

TEST_F(PassportTest, BuildsTheSignInAddressOfTheChosenRegion)
{
    const struct {
        std::string key;
        std::string url;
    } cases[] = {
        {"ServerChinese", kPassportBaseChina() + "/kovaro-passport/user/login"},
        {"ServerAus", kPassportBaseAus() + "/kovaro-passport/user/login"},
        {"ServerMy", kPassportBaseMy() + "/kovaro-passport/user/login"},
        {"", ""},
        {"serveraus", ""},
    };
    for (const auto& item : cases) {
        KVPLoginManager::getInstance()->setServer(item.key);
        EXPECT_EQ(passportUrl(kPassportLogin), item.url) << item.key;
    }
}

TEST_F(PassportTest, ASignInWithoutRegionFailsInTheCallbackAndLogsNoPassword)
{
    KVPLoginManager::getInstance()->setServer("");
    // The log is captured from here on, to show that the password never reaches it.
    const os::LogCapture log;
    JsonBody body;
    body.addString("userName", "13800000000");
    body.addString("password", "hidden-pass-51");
    body.addString("platformType", "PC.DIZOZ.");
    body.addString("role", "1");
    std::vector<ServerAnswer> answers;
    sendPassportRequest(
        kPassportLogin, body, nullptr,
        [&](stage::HttpClient*, stage::HttpResponse* response) {
            answers.push_back(readServerAnswer(response));
        },
        "login", PassportTimeouts::SignIn);

    // The sign-in time-outs go on the shared client even though this request fails for want of a
    // region.
    EXPECT_EQ(stage::HttpClient::getInstance()->getTimeoutForConnect(), kSignInTimeoutSeconds);
    EXPECT_EQ(stage::HttpClient::getInstance()->getTimeoutForRead(), kSignInTimeoutSeconds);
    // The failure is not reported during the call. It arrives through the callback while frames
    // run.
    ASSERT_TRUE(runFramesUntil([&] { return answers.size() == 1; }));
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(answers[0].tag, "login");
    // With status 0 and the login tag, the callback received a failure rather than nothing.
    EXPECT_EQ(answers[0].status, 0);
    EXPECT_FALSE(answers[0].isSuccessOf("login"));
    EXPECT_THAT(lines, Each(Not(HasSubstr("hidden-pass-51"))));
}

TEST_F(PassportTest, OtherRequestsKeepTheClientsTimeouts)
{
    stage::HttpClient::destroyInstance();  // a client with the default time-outs
    KVPLoginManager::getInstance()->setServer("");
    JsonBody body;
    body.addString("tokenId", "t");
    sendPassportRequest(
        kPassportLoginOut, body, nullptr, [](stage::HttpClient*, stage::HttpResponse*) {}, "UserLogout");
    // 30 s to connect and 60 s to read are a new client's defaults, and the logout request leaves
    // them alone.
    EXPECT_EQ(stage::HttpClient::getInstance()->getTimeoutForConnect(), 30);
    EXPECT_EQ(stage::HttpClient::getInstance()->getTimeoutForRead(), 60);
}

}  // namespace
