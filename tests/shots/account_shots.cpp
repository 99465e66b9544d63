// The account pages and the shell's overlays (loading layer, message box) in both languages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/stage/notification_center.h"
#include "platform/stage/user_default.h"
#include "shell/gv_scene.h"
#include "shell/kvp_dialog_board.h"
#include "shell/loading_notices.h"
#include "signin/kvp_login_layer.h"
#include "signin/signin_screens.h"
#include "tests/shots/shot.h"
#include "tests/support/screen_fixture/screen_test.h"

namespace {

using ::testing::IsEmpty;

// Each test runs once per language parameter. SetUp registers the sign-in screens with the
// fixture's screen makers and stores the language under "Language" before any page is built.
class AccountShots : public ScreenTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        registerSignInScreens(screenMakers());
        stage::UserDefault::getInstance()->setStringForKey("Language", GetParam());
    }
    // "_zh" or "_en"
    std::string suffix() const { return std::string(GetParam()) == "Chinese" ? "_zh" : "_en"; }

    // Builds a new scene holding only a new login layer, runs it, and returns the layer so a test
    // can add children to it; calling it again puts a fresh login page in place.
    KVPLoginLayer* showLoginPage()
    {
        auto* scene = GVScene::create();
        auto* login = KVPLoginLayer::create();
        scene->addChild(login);
        driver.runScene(scene);
        return login;
    }
};

TEST_P(AccountShots, LoginPage)
{
    showLoginPage();
    ASSERT_TRUE(driver.tap("AccountTouchButton"));
    // Each character is typed by its own call, key by key.
    for (const char character : std::string("13800138000"))
        driver.typeText(std::string(1, character));
    ASSERT_TRUE(driver.tap("PasswordTouchButton"));
    for (const char character : std::string("demo1234"))
        driver.typeText(std::string(1, character));
    driver.advanceSeconds(0.5);
    // The test passes only when shots::take returns an empty list.
    EXPECT_THAT(shots::take("login" + suffix()), IsEmpty());
}

TEST_P(AccountShots, LoginPageWithItsListsOpen)
{
    showLoginPage();
    ASSERT_TRUE(driver.tap("countryButton"));
    ASSERT_TRUE(driver.tap("LanguageTouchButton"));
    driver.advanceSeconds(0.5);
    EXPECT_THAT(shots::take("login_lists" + suffix()), IsEmpty());
}

TEST_P(AccountShots, RegistrationAgreementAndResetPages)
{
    // The server setting picks the region suffix: "ServerChinese" gives "_cn" and "ServerAus"
    // gives "_overseas". The agreement pictures carry only the language suffix, so both passes
    // compare against the same ones.
    for (const char* server : {"ServerChinese", "ServerAus"}) {
        stage::UserDefault::getInstance()->setStringForKey("Server", server);
        const std::string region = std::string(server) == "ServerChinese" ? "_cn" : "_overseas";
        showLoginPage();
        ASSERT_TRUE(driver.tap("register"));
        driver.advanceSeconds(0.5);
        EXPECT_THAT(shots::take("register" + region + suffix()), IsEmpty());
        ASSERT_TRUE(driver.tap("agreement"));
        driver.advanceSeconds(0.5);
        EXPECT_THAT(shots::take("agreement" + suffix()), IsEmpty());
        // A hundred down-arrow presses and then 1.1 seconds of frames show the agreement's end.
        for (int step = 0; step < 100; ++step)
            driver.pressKey(stage::EventKeyboard::KeyCode::KEY_DOWN_ARROW);
        driver.advanceSeconds(1.1);
        EXPECT_THAT(shots::take("agreement_end" + suffix()), IsEmpty());
        // The reset page is reached from a new login page.
        showLoginPage();
        ASSERT_TRUE(driver.tap("forgetPassword"));
        driver.advanceSeconds(0.5);
        EXPECT_THAT(shots::take("forget_password" + region + suffix()), IsEmpty());
    }
}

TEST_P(AccountShots, BootPageOnTheFirstRun)
{
    // Writes info.json with "first" set to true into the fixture's home folder before the page is
    // built.
    home.write("info.json", R"({"first": true})");
    showLoginPage();
    driver.advanceSeconds(0.5);
    EXPECT_THAT(shots::take("boot_page" + suffix()), IsEmpty());
}

TEST_P(AccountShots, MessageBoxOverTheLoginPage)
{
    showLoginPage()->addChild(KVPDialogBoard::create(5, -1));
    driver.advanceSeconds(0.5);
    EXPECT_THAT(shots::take("message_box" + suffix()), IsEmpty());
}

TEST_P(AccountShots, LoadingLayerShown)
{
    showLoginPage();
    // The loading layer is requested by posting kNoticeCreateLoadingLayer rather than by a direct
    // call.
    stage::NotificationCenter::getInstance()->postNotification(kNoticeCreateLoadingLayer);
    driver.advanceSeconds(0.5);
    EXPECT_THAT(shots::take("loading" + suffix()), IsEmpty());
}

// suffix() maps "Chinese" to "_zh" and "English" to "_en".
INSTANTIATE_TEST_SUITE_P(Languages, AccountShots, ::testing::Values("Chinese", "English"));

}  // namespace
