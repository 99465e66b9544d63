/*
 * Screen tests for the login layer. One checks that showing the login page settles the stored
 * language, writes it back and loads its layout. The other checks that confirming the dialog that
 * ends a sign-in replaces it with a fresh login layer and clears the signed-in flag.
 */
#include "signin/kvp_login_layer.h"

#include <gtest/gtest.h>

#include "platform/stage/user_default.h"
#include "shell/gv_scene.h"
#include "shell/kvp_dialog_board.h"
#include "signin/signin_screens.h"
#include "tests/support/screen_fixture/screen_test.h"

namespace {

class LoginLayerTest : public ScreenTest {
protected:
    // The makers must be registered before makeScreen can build the login page by its name.
    void SetUp() override { registerSignInScreens(screenMakers()); }
};

TEST_F(LoginLayerTest, SettlesTheLanguageAndLoadsItsLayout)
{
    const struct {
        const char* stored;
        const char* language;
    } cases[] = {
        {"English", "English"},
        {"Chinese", "Chinese"},
        {"Klingon", "Chinese"},
        {"", "Chinese"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.stored);
        stage::UserDefault::getInstance()->setStringForKey("Language", row.stored);
        // The flag is cleared before each showing, so a true isSignedIn afterwards proves that
        // showing the page set it.
        KVPLoginManager::getInstance()->setSignedIn(false);
        auto* scene = GVScene::create();
        scene->addChild(makeScreen(screenMakers().loginPage, "loginPage"));
        driver.runScene(scene);
        EXPECT_EQ(KVPLoginManager::getInstance()->getLanguage(), row.language);
        EXPECT_EQ(stage::UserDefault::getInstance()->getStringForKey("Language"), row.language);
        EXPECT_TRUE(KVPLoginManager::getInstance()->isSignedIn());
        EXPECT_NE(driver.find("RootNode/Panel/notebook/login"), nullptr);
    }
}

TEST_F(LoginLayerTest, TheMessageThatEndsTheSignInLeadsBackToALoginPage)
{
    auto* scene = GVScene::create();
    scene->addChild(KVPLoginLayer::create());
    driver.runScene(scene);
    // The dialog board is added under the layer's root node. Confirming it must remove the board,
    // leave a KVPLoginLayer at the root again and clear the signed-in flag.
    driver.find("RootNode")->addChild(KVPDialogBoard::create(4, -1));
    driver.advanceFrames(1);
    ASSERT_TRUE(driver.tap("confirmBtn"));
    driver.advanceFrames(1);
    EXPECT_EQ(driver.find("confirmBtn"), nullptr);
    EXPECT_NE(dynamic_cast<KVPLoginLayer*>(driver.find("RootNode")->getParent()), nullptr);
    EXPECT_FALSE(KVPLoginManager::getInstance()->isSignedIn());
}

}  // namespace
