/*
 * Tests KVPDialogBoard: the text it shows for each result code in both languages, how it wraps
 * that text, how it changes the signed-in flag, and how it closes. The fixture runs a GVScene that
 * holds a layer named page. It also installs a login-page maker whose layer is named login, so
 * tests can tell whether a closing dialog stayed on the page or went back to login. Each row of
 * kCases drives the first test. The later tests open a dialog under page and drive it with keys,
 * taps and frame steps.
 */
#include "shell/kvp_dialog_board.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/stage/label.h"
#include "platform/stage/notification_center.h"
#include "shell/gv_scene.h"
#include "shell/kvp_loading_layer.h"
#include "shell/loading_notices.h"
#include "shell/passport_names.h"
#include "tests/support/screen_fixture/screen_test.h"

namespace {

using stage::EventKeyboard;

// What isSignedIn should read after the dialog is created: false, true, or whatever it was before.
enum class Flag { Cleared, Set, Unchanged };

struct DialogCase {
    int code;
    // Second argument to create; the rows for code -1 show it after the label's Code text.
    int extra;
    const char* language;
    const char* shown;  // the label's text, line feeds included
    Flag flag;
};

// English lines break inside the text, and every message ends in a line feed. Code 12345 stands
// for a code with no message: it shows an empty label and leaves the flag alone.
const DialogCase kCases[] = {
    {1, -1, "Chinese", "登录失败，系统错误。\n", Flag::Cleared},
    {1, -1, "English", "System error, login \nfailed.\n", Flag::Cleared},
    {2, -1, "Chinese", "该账户未注册，请核对信息。\n", Flag::Set},
    {2, -1, "English", "Username doesn't exist.\n", Flag::Set},
    {3, -1, "Chinese", "密码错误。\n", Flag::Set},
    {3, -1, "English", "Wrong password.\n", Flag::Set},
    {4, -1, "Chinese", "会话超时，请重新登录。\n", Flag::Cleared},
    {4, -1, "English", "Timeout, please login \nagain.\n", Flag::Cleared},
    {5, -1, "Chinese", "该账户已经注册，请直接登录。\n", Flag::Set},
    {5, -1, "English", "The account has been \nregistered. Please login \ndirectly.\n", Flag::Set},
    {6, -1, "Chinese", "验证码错误。\n", Flag::Set},
    {6, -1, "English", "Wrong verification code.\n", Flag::Set},
    {7, -1, "Chinese", "验证码失效，需要重新获取。\n", Flag::Set},
    {7, -1, "English", "Verification code expired, \nplease retrieve it again.\n", Flag::Set},
    {8, -1, "Chinese", "未获取验证码。\n", Flag::Set},
    {8, -1, "English", "Don't get verification \ncode.\n", Flag::Set},
    {404, -1, "Chinese", "无法连接到服务器。\n", Flag::Cleared},
    {404, -1, "English", "Not connected to server.\n", Flag::Cleared},
    {999, -1, "Chinese", "你已经掉线了，请重新登录!\n", Flag::Cleared},
    {999, -1, "English", "You have been disconnected!\n", Flag::Cleared},
    {1000, -1, "Chinese", "电话号码已注册。\n", Flag::Set},
    {1000, -1, "English", "The phone number has \nbeen used.\n", Flag::Set},
    {1001, -1, "Chinese", "邮箱已注册。\n", Flag::Set},
    {1001, -1, "English", "The mail has been used.\n", Flag::Set},
    {-5, -1, "Chinese", "邮箱验证过于频繁。\n", Flag::Set},
    {-5, -1, "English", "Mail verification is \ntoo frequent.\n", Flag::Set},
    {-4, -1, "Chinese", "手机验证过于频繁。\n", Flag::Set},
    {-4, -1, "English", "Phone verification is \ntoo frequent.\n", Flag::Set},
    {-2, -1, "Chinese", "验证信息发送失败。\n", Flag::Set},
    {-2, -1, "English", "Verification code transmission \nfailure.\n", Flag::Set},
    {-1, 500, "Chinese", "校验失败，错误码：500\n", Flag::Set},
    {-1, 500, "English", "Validation error. Code \n: 500\n", Flag::Set},
    {-1, -3, "English", "Validation error. Code \n: -3\n", Flag::Set},
    {12345, -1, "Chinese", "", Flag::Unchanged},
    {12345, -1, "English", "", Flag::Unchanged},
};

class DialogBoardTest : public ScreenTest {
protected:
    void SetUp() override
    {
        screenMakers().loginPage = [] {
            auto* page = stage::Layer::create();
            page->setName("login");
            KVPLoginManager::getInstance()->setSignedIn(true);
            return page;
        };
        scene_ = GVScene::create();
        page_ = stage::Layer::create();
        page_->setName("page");
        scene_->addChild(page_);
        driver.runScene(scene_);
    }

    KVPDialogBoard* open(int code, const std::string& language = "English", stage::Node* parent = nullptr)
    {
        // The shown text is read right after create, so the language has to be in place first.
        KVPLoginManager::getInstance()->setLanguage(language);
        auto* dialog = KVPDialogBoard::create(code, -1);
        (parent != nullptr ? parent : page_)->addChild(dialog);
        driver.advanceFrames(1);
        return dialog;
    }
    // The confirm button is looked up under page, which is where open places the dialog by
    // default.
    bool isOpen() const { return driver.find("page/confirmBtn") != nullptr; }

    GVScene* scene_ = nullptr;
    stage::Layer* page_ = nullptr;
};

TEST_F(DialogBoardTest, ShowsEveryCodeWrappedInBothLanguagesAndSetsTheFlag)
{
    for (const DialogCase& row : kCases) {
        SCOPED_TRACE(std::to_string(row.code) + " " + row.language);
        KVPLoginManager* signIn = KVPLoginManager::getInstance();
        signIn->setLanguage(row.language);
        // Each row runs once with the flag cleared and once with it set, so an Unchanged row shows
        // that both values survive.
        for (const bool before : {false, true}) {
            signIn->setSignedIn(before);
            // Held only by this pointer and never added to the scene, so each dialog is freed at
            // the end of its pass.
            stage::RefPtr<KVPDialogBoard> dialog(KVPDialogBoard::create(row.code, row.extra));
            ASSERT_TRUE(dialog);
            auto* label = dynamic_cast<stage::Label*>(dialog->seekByName("message"));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->getString(), row.shown);
            EXPECT_EQ(label->getParent()->getName(), "box");
            // For example, an Unchanged row with before true expects true, and a Set row expects
            // true either way.
            const bool expected = row.flag == Flag::Unchanged ? before : row.flag == Flag::Set;
            EXPECT_EQ(signIn->isSignedIn(), expected);
        }
    }
}

TEST_F(DialogBoardTest, WrappingNeverCutsACharacterInTwo)
{
    KVPLoginManager::getInstance()->setLanguage("Chinese");
    stage::RefPtr<KVPDialogBoard> dialog(KVPDialogBoard::create(0, 0));
    // Two ASCII bytes shift every later three-byte character off the 42-byte grid.
    const std::string mixed = "ab" + std::string("验证码失效需要重新获取验证码失效需要重新获取");
    // Width 14 gives a 42-byte line for three-byte characters. The two letters plus 13 characters
    // make 41 bytes, and a fourteenth character would end at byte 44, so the line breaks there
    // instead of mid-character. Every line, the last one included, ends in a line feed.
    EXPECT_EQ(dialog->wrapText(mixed, 14), "ab验证码失效需要重新获取验证\n码失效需要重新获取\n");
    // Width 1 gives three bytes per line, so each character gets its own line.
    EXPECT_EQ(dialog->wrapText("密码错误。", 1), "密\n码\n错\n误\n。\n");
    // Empty text gives no line at all.
    EXPECT_EQ(dialog->wrapText("", 14), "");
    KVPLoginManager::getInstance()->setLanguage("English");
    // A word longer than the width stays whole on its own line, with its trailing space kept
    // before the line feed.
    EXPECT_EQ(dialog->wrapText("Averyveryverylongwordindeed and more", 20),
              "Averyveryverylongwordindeed \nand more\n");
}

TEST_F(DialogBoardTest, OnlyTheEnterKeysCloseAndTheyLeaveThePageBelow)
{
    // Both Enter key codes close the dialog; A and Escape are pressed first to show that they do
    // not.
    for (const auto key : {EventKeyboard::KeyCode::KEY_KP_ENTER, EventKeyboard::KeyCode::KEY_ENTER}) {
        open(3);
        driver.pressKey(EventKeyboard::KeyCode::KEY_A);
        driver.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
        EXPECT_TRUE(isOpen());
        driver.pressKey(key);
        driver.advanceFrames(1);
        EXPECT_FALSE(isOpen());
        EXPECT_NE(driver.find("page"), nullptr);
        // Code 3 sets the flag, and closing its dialog keeps both the page and the sign-in.
        EXPECT_TRUE(KVPLoginManager::getInstance()->isSignedIn());
    }
    // One click per close; the ignored keys play nothing.
    EXPECT_EQ(sounds.played, (std::vector<std::string>(2, kSoundButtonClick)));
}

TEST_F(DialogBoardTest, ATapClosesButACancelledTouchDoesNot)
{
    open(2, "Chinese");
    stage::Node* button = driver.find("page/confirmBtn");
    ASSERT_NE(button, nullptr);
    driver.drag("page/confirmBtn", stage::Vec2(900, 0));  // slides off and ends outside: cancelled
    EXPECT_TRUE(isOpen());
    EXPECT_TRUE(driver.tap("page/confirmBtn"));
    driver.advanceFrames(1);
    EXPECT_FALSE(isOpen());
    // Only the tap plays a click; the cancelled drag does not.
    EXPECT_EQ(sounds.played, std::vector<std::string>{kSoundButtonClick});
}

TEST_F(DialogBoardTest, ACodeThatEndsTheSignInReturnsToANewLoginPage)
{
    open(404);
    // Code 404 clears the flag as soon as the dialog exists.
    EXPECT_FALSE(KVPLoginManager::getInstance()->isSignedIn());
    EXPECT_TRUE(driver.tap("page/confirmBtn"));
    driver.advanceFrames(1);
    EXPECT_EQ(driver.getRunningScene(), scene_);
    // Two children means the page is gone. In its place are the login layer and, above it at
    // z-order 999, a loading layer that is also the loading singleton.
    ASSERT_EQ(scene_->getChildrenCount(), 2u);
    EXPECT_EQ(scene_->getChildren()[0]->getName(), "login");
    auto* loading = dynamic_cast<KVPLoadingLayer*>(scene_->getChildren()[1]);
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->getLocalZOrder(), 999);
    EXPECT_EQ(KVPLoadingLayer::getInstance(), loading);
    EXPECT_FALSE(KVPLoginManager::getInstance()->isSignedIn());
}

TEST_F(DialogBoardTest, TheTimeOutMessageReturnsToTheLoginPageWithoutFreeingWhatItStillUses)
{
    KVPLoginManager::getInstance()->setLanguage("Chinese");
    // Posting the notice brings up the loading layer; 101 seconds later its dialog with a confirm
    // button is showing.
    stage::NotificationCenter::getInstance()->postNotification(kNoticeCreateLoadingLayer);
    driver.advanceSeconds(101);
    ASSERT_NE(driver.find("confirmBtn"), nullptr);
    driver.pressKey(EventKeyboard::KeyCode::KEY_ENTER);
    driver.advanceFrames(1);
    EXPECT_EQ(driver.find("confirmBtn"), nullptr);
    EXPECT_NE(driver.find("login"), nullptr);
    // Only the new loading layer listens, and it still works.
    auto* centre = stage::NotificationCenter::getInstance();
    // Exactly one observer means the old layer's registration went away and the new layer
    // registered; posting again must still show it.
    EXPECT_EQ(centre->getObserverCount(kNoticeCreateLoadingLayer), 1u);
    centre->postNotification(kNoticeCreateLoadingLayer);
    driver.advanceFrames(2);
    EXPECT_TRUE(KVPLoadingLayer::getInstance()->isShown());
}

}  // namespace
