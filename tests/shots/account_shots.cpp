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

class AccountShots : public ScreenTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        shots::useBuildResources();
        registerSignInScreens(screenMakers());
        stage::UserDefault::getInstance()->setStringForKey("Language", GetParam());
    }
    // "_zh" or "_en"
    std::string suffix() const { return std::string(GetParam()) == "Chinese" ? "_zh" : "_en"; }

    KVPLoginLayer* showLoginPage()
    {
        auto* scene = GVScene::create();
        auto* login = KVPLoginLayer::create();
        scene->addChild(login);
        driver.runScene(scene);
        return login;
    }
};

TEST_P(AccountShots, MessageBoxOverTheLoginPage)
{
    showLoginPage()->addChild(KVPDialogBoard::create(5, -1));
    driver.advanceSeconds(0.5);
    EXPECT_THAT(shots::take("message_box" + suffix()), IsEmpty());
}

TEST_P(AccountShots, LoadingLayerShown)
{
    showLoginPage();
    stage::NotificationCenter::getInstance()->postNotification(kNoticeCreateLoadingLayer);
    driver.advanceSeconds(0.5);
    EXPECT_THAT(shots::take("loading" + suffix()), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Languages, AccountShots, ::testing::Values("Chinese", "English"));

}  // namespace
