// The login page in a GVScene on the manual clock, with helpers to type into its fields.
#pragma once

#include <string>

#include "formkit/kvp_cursor_text_field.h"
#include "platform/stage/user_default.h"
#include "shell/gv_scene.h"
#include "signin/kvp_login_layer.h"
#include "signin/signin_screens.h"
#include "tests/support/screen_fixture/screen_test.h"

class LoginPageTest : public ScreenTest {
protected:
    LoginPageTest()
    {
        registerSignInScreens(screenMakers());
        // The child choice is only an empty layer named childChoice, so a successful sign-in can
        // be detected just by finding that node.
        screenMakers().childChoice = [] {
            auto* page = stage::Layer::create();
            page->setName("childChoice");
            return page;
        };
        KVPLoginManager::getInstance()->setPlatformType("PC.DIZOZ.");
    }

    static stage::UserDefault* settings() { return stage::UserDefault::getInstance(); }

    KVPLoginLayer* showPage()
    {
        auto* scene = GVScene::create();
        scene->addChild(makeScreen(screenMakers().loginPage, "loginPage"));
        driver.runScene(scene);
        return page();
    }
    // The page is found as the parent of the node named RootNode. It is null when the running
    // scene has no such node, and after a rebuild it returns the new layer.
    KVPLoginLayer* page() const
    {
        stage::Node* root = driver.find("RootNode");
        return root != nullptr ? dynamic_cast<KVPLoginLayer*>(root->getParent()) : nullptr;
    }
    KVPCursorTextField* field(const std::string& name) const
    {
        return dynamic_cast<KVPCursorTextField*>(driver.find(name));
    }
    // Opens the field through its touch area and types text one character at a time.
    void type(const std::string& touchArea, const std::string& text)
    {
        // A failed ASSERT_TRUE only leaves this helper, not the calling test, which carries on
        // with the fatal failure recorded.
        ASSERT_TRUE(driver.tap(touchArea));
        for (const char character : text)
            driver.typeText(std::string(1, character));
    }
    void signInWith(const std::string& account, const std::string& password)
    {
        type("AccountTouchButton", account);
        type("PasswordTouchButton", password);
        ASSERT_TRUE(driver.tap("login"));
    }
    // Returns true only when the node exists and is visible, so a hidden node and a missing node
    // both read false.
    bool isShown(const std::string& name) const
    {
        const stage::Node* found = driver.find(name);
        return found != nullptr && found->isVisible();
    }
};
