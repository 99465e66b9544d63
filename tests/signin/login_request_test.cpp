#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/stage/http_client.h"
#include "platform/stage/ui_widget.h"
#include "shell/kvp_dialog_board.h"
#include "shell/kvp_loading_layer.h"
#include "shell/md5.h"
#include "signin/remembered_password.h"
#include "tests/signin/login_page_fixture.h"
#include "tests/support/standin_process/standin_process.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class LoginRequestTest : public LoginPageTest {
protected:
    LoginRequestTest()
        : standin_(gameStandin())
    {
    }
    void TearDown() override
    {
        standin_.post(standin_.passportBase(0) + "/standin/faults/clear", "{}");
        stage::HttpClient::destroyInstance();
    }

    bool childChoiceShown()
    {
        return runFramesUntil([this] { return driver.find("childChoice") != nullptr; });
    }
    // Searches only the login layer's direct children and returns the first dialog board. It
    // returns null when there is no page or no board.
    KVPDialogBoard* findDialog() const
    {
        KVPLoginLayer* login = page();
        if (login == nullptr)
            return nullptr;
        for (stage::Node* child : login->getChildren()) {
            if (auto* dialog = dynamic_cast<KVPDialogBoard*>(child))
                return dialog;
        }
        return nullptr;
    }
    bool loadingShown() const { return KVPLoadingLayer::getInstance()->isShown(); }
    // Every captured log line is checked against the plain password and its MD5 hex. The token is
    // checked too once one exists, because an empty token would be found in every line.
    void expectNothingSecretLogged(const std::string& password)
    {
        for (const std::string& line : driver.logLines()) {
            EXPECT_THAT(line, Not(HasSubstr(password)));
            EXPECT_THAT(line, Not(HasSubstr(md5Hex(password))));
            if (!KVPLoginManager::getInstance()->getToken().empty()) {
                EXPECT_THAT(line, Not(HasSubstr(KVPLoginManager::getInstance()->getToken())));
            }
        }
    }

    const StandinProcess& standin_;
};

// A China phone sign-in shows the loading layer within two frames. Once the child choice appears,
// the session holds a token, a user id, the phone, account type 1 and children. The notebook is
// hidden and nothing is remembered.
TEST_F(LoginRequestTest, ASignInStoresTheSessionFetchesTheChildrenAndOpensTheChildChoice)
{
    showPage();
    signInWith("13800138000", "demo1234");
    driver.advanceFrames(2);
    EXPECT_TRUE(loadingShown());
    ASSERT_TRUE(childChoiceShown());
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    EXPECT_FALSE(signIn->getToken().empty());
    EXPECT_FALSE(signIn->getUserId().empty());
    EXPECT_EQ(signIn->getPhone(), "13800138000");
    EXPECT_EQ(signIn->getAccountType(), 1);
    EXPECT_FALSE(signIn->getChildren().empty());
    EXPECT_FALSE(isShown("notebook"));
    EXPECT_EQ(field("passwordField")->getText(), "");  // not remembered
    EXPECT_FALSE(settings()->getBoolForKey("remember"));
    EXPECT_TRUE(loadingShown());  // the child choice ends it once it has its pictures
    expectNothingSecretLogged("demo1234");
}

// This account has no children, so no child choice pictures will end the loading layer. The
// sign-in flow must hide it itself within ten frames.
TEST_F(LoginRequestTest, AnAccountWithoutChildrenEndsTheLoadingLayerItself)
{
    showPage();
    signInWith("13900139000", "demo1234");
    ASSERT_TRUE(childChoiceShown());
    EXPECT_TRUE(KVPLoginManager::getInstance()->getChildren().empty());
    driver.advanceFrames(10);
    EXPECT_FALSE(loadingShown());
}

// Tapping the touch button over the label ticks remember. The stored value contains neither the
// password nor its hash, and unprotectPassword returns the MD5 hex. The Australian mail account
// gets account type 2.
TEST_F(LoginRequestTest, ARememberedSignInStoresTheAccountAndASealedPasswordThatSignsInAgain)
{
    settings()->setStringForKey("Server", "ServerAus");
    showPage();
    ASSERT_TRUE(driver.tap("rememberPasswordTouchButton"));
    signInWith("aus.parent@example.com", "demo1234");
    ASSERT_TRUE(childChoiceShown());
    EXPECT_TRUE(settings()->getBoolForKey("remember"));
    EXPECT_EQ(settings()->getStringForKey("AccountAus"), "aus.parent@example.com");
    const std::string stored = settings()->getStringForKey("PasswordAus");
    EXPECT_THAT(stored, Not(HasSubstr("demo1234")));
    EXPECT_THAT(stored, Not(HasSubstr(md5Hex("demo1234"))));
    EXPECT_EQ(unprotectPassword(stored), md5Hex("demo1234"));
    EXPECT_EQ(KVPLoginManager::getInstance()->getAccountType(), 2);

    // On the next showing the placeholder fills the password field, and a tap on login alone signs
    // in again, using the sealed hash instead of the field text.
    showPage();  // the next start
    EXPECT_EQ(field("passwordField")->getText(), KVPLoginLayer::kRememberedPlaceholder);
    ASSERT_TRUE(driver.tap("login"));
    ASSERT_TRUE(childChoiceShown());
    expectNothingSecretLogged("demo1234");
}

TEST_F(LoginRequestTest, APasswordTypedLikeThePlaceholderIsSentAsTyped)
{
    settings()->setBoolForKey("remember", true);
    settings()->setStringForKey("AccountChina", "13800138000");
    settings()->setStringForKey("PasswordChina", protectPassword(md5Hex("demo1234")));
    showPage();
    ASSERT_EQ(field("passwordField")->getText(), KVPLoginLayer::kRememberedPlaceholder);
    ASSERT_TRUE(driver.tap("PasswordTouchButton"));
    // One backspace and the character 7 rebuild the placeholder text by hand. Because it was
    // typed, that text is sent as the password, and the server's wrong-password answer comes back
    // in the Chinese layout.
    driver.pressKey(stage::EventKeyboard::KeyCode::KEY_BACKSPACE);
    driver.typeText("7");  // the placeholder again, typed by hand: a wrong password
    ASSERT_TRUE(driver.tap("login"));
    KVPDialogBoard* dialog = nullptr;
    ASSERT_TRUE(runFramesUntil([&] { return (dialog = findDialog()) != nullptr; }));
    EXPECT_EQ(dialog->getMessage(), L"密码错误。");
}

TEST_F(LoginRequestTest, SigningInWithTheBoxUntickedForgetsTheRegionsPassword)
{
    settings()->setBoolForKey("remember", true);
    settings()->setStringForKey("PasswordChina", protectPassword(md5Hex("demo1234")));
    settings()->setStringForKey("PasswordAus", protectPassword("other"));
    showPage();
    ASSERT_TRUE(driver.tap("rememberPasswordTouchButton"));  // unticks without the box's event
    // The field is emptied first, so the typed characters make up the whole password.
    field("passwordField")->setString("");
    signInWith("13800138000", "demo1234");
    ASSERT_TRUE(childChoiceShown());
    EXPECT_FALSE(settings()->getBoolForKey("remember"));
    // Only China's stored password is forgotten and Australia's stays. Unticking the box itself,
    // by contrast, clears every region.
    EXPECT_EQ(settings()->getStringForKey("PasswordChina"), "");
    EXPECT_NE(settings()->getStringForKey("PasswordAus"), "");
}

TEST_F(LoginRequestTest, EveryFailureCodeShowsItsMessageAndMarksItsFields)
{
    const struct {
        const char* fault;  // "" for the server's own answer
        const char* account;
        const char* password;
        const wchar_t* message;
        bool accountMarked, passwordMarked;
    } cases[] = {
        {"", "13700137000", "demo1234", L"Username doesn't exist.", true, false},
        {"", "13800138000", "wrong123", L"Wrong password.", false, true},
        {R"("code":1)", "13800138000", "demo1234", L"System error, login failed.", true, true},
        {R"("code":1000)", "13800138000", "demo1234", L"The phone number has been used.", true, false},
        {R"("code":7)", "13800138000", "demo1234", L"Validation error. Code : 7", false, false},
        {R"("notJson":true)", "13800138000", "demo1234", L"Validation error. Code : -1", false, false},
    };
    // English is stored first, so every message in the table is the English text.
    settings()->setStringForKey("Language", "English");
    for (const auto& row : cases) {
        SCOPED_TRACE(row.account + std::string(" ") + row.fault);
        if (*row.fault != '\0') {
            // The row's fragment is appended after "times":1, so the injected body answers one
            // login request only.
            standin_.setFault(std::string(R"({"path":"/kovaro-passport/user/login","times":1,)") + row.fault +
                              "}");
        }
        showPage();
        signInWith(row.account, row.password);
        KVPDialogBoard* dialog = nullptr;
        ASSERT_TRUE(runFramesUntil([&] { return (dialog = findDialog()) != nullptr; }));
        EXPECT_EQ(dialog->getMessage(), row.message);
        EXPECT_EQ(isShown("wrongLight"), row.accountMarked);
        EXPECT_EQ(isShown("wrongLight1"), row.passwordMarked);
        // After ten frames the loading layer is gone, no field is open and the login button takes
        // touches again, so another attempt is possible.
        driver.advanceFrames(10);
        EXPECT_FALSE(loadingShown());
        EXPECT_FALSE(field("accountField")->isCursorShown());
        EXPECT_TRUE(dynamic_cast<stage::ui::Widget*>(driver.find("login"))->isTouchEnabled());
    }
}

TEST_F(LoginRequestTest, AFailedTransferLeavesTheLoadingLayerToItsTimeOut)
{
    standin_.setFault(R"({"path":"/kovaro-passport/user/login","times":1,"status":500})");
    showPage();
    signInWith("13800138000", "demo1234");
    auto* login = dynamic_cast<stage::ui::Widget*>(driver.find("login"));
    // The login button is disabled as soon as the request goes out and becomes touchable again
    // only later. Even then, no dialog appears and the loading layer is still shown.
    EXPECT_FALSE(login->isTouchEnabled());
    ASSERT_TRUE(runFramesUntil([&] { return login->isTouchEnabled(); }));
    EXPECT_EQ(findDialog(), nullptr);
    EXPECT_TRUE(loadingShown());
}

}  // namespace
