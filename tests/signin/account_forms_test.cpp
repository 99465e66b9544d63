// The registration form, the agreement and the password reset page against the stand-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/stage/http_client.h"
#include "platform/stage/input.h"
#include "platform/stage/sprite.h"
#include "platform/stage/ui_scroll_view.h"
#include "shell/kvp_dialog_board.h"
#include "shell/kvp_loading_layer.h"
#include "shell/md5.h"
#include "signin/kvp_agreement.h"
#include "signin/kvp_forget_password.h"
#include "signin/kvp_user_register.h"
#include "tests/signin/login_page_fixture.h"
#include "tests/support/standin_process/standin_process.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Key = stage::EventKeyboard::KeyCode;

// Each test sets the server and language, shows the login page, taps through to a form and drives
// it against the standin process, reading requests and answers back from the driver's log.
class AccountFormTest : public LoginPageTest {
protected:
    // code_ is the standin's verificationCode setting, or "123456" when that setting is empty.
    AccountFormTest()
        : standin_(gameStandin())
        , code_(standin_.setting("verificationCode").empty() ? "123456"
                                                             : standin_.setting("verificationCode"))
    {
        // The addChild maker is replaced with a bare layer named "addChild", so a finished
        // registration can be checked by finding "childChoice/addChild" without building the real
        // form.
        screenMakers().addChild = [] {
            auto* form = stage::Layer::create();
            form->setName("addChild");
            return form;
        };
    }
    // Faults set through fault() are cleared on the standin, so a fault no request used cannot
    // reach the next test.
    ~AccountFormTest() override
    {
        standin_.post(standin_.passportBase(0) + "/standin/faults/clear", "{}");
        stage::HttpClient::destroyInstance();
    }

    // Server and Language are written before showPage, so the page is built with them. After the
    // opener is tapped, the notebook must be hidden, which shows the form replaced the login
    // board.
    void openPage(const std::string& server, const std::string& language, const std::string& opener)
    {
        settings()->setStringForKey("Server", server);
        settings()->setStringForKey("Language", language);
        showPage();
        ASSERT_TRUE(driver.tap(opener));
        ASSERT_FALSE(isShown("notebook"));
    }
    // The registration page the last openPage opened: the topmost page.
    KVPUserRegister* shownRegistration() const
    {
        // The topmost page is the last child of RootNode's parent. dynamic_cast gives null when
        // that page is not a registration page, and callers assert against that.
        return dynamic_cast<KVPUserRegister*>(driver.find("RootNode")->getParent()->getChildren().back());
    }
    void fill(const std::string& label, const std::string& text)
    {
        // Taps the field with that label, then types the text one character at a time, as separate
        // typed input.
        ASSERT_TRUE(driver.tap(label));
        for (const char character : text)
            driver.typeText(std::string(1, character));
    }
    KVPDialogBoard* waitForDialog()
    {
        KVPDialogBoard* dialog = nullptr;
        // Each frame walks up from confirmBtn through its parents to the first KVPDialogBoard. If
        // the wait times out, dialog ends as null, because the last cast failed or no confirmBtn
        // was found.
        runFramesUntil([&] {
            for (stage::Node* at = driver.find("confirmBtn"); at != nullptr; at = at->getParent()) {
                if ((dialog = dynamic_cast<KVPDialogBoard*>(at)) != nullptr)
                    return true;
            }
            return false;
        });
        return dialog;
    }
    int requestsTo(const std::string& path) const
    {
        // Counts every log line that contains the path, so two requests to "/smsMessage" count 2.
        return static_cast<int>(std::ranges::count_if(driver.logLines(), [&](const std::string& line) {
            return line.find(path) != std::string::npos;
        }));
    }
    bool answered(const std::string& tag) const
    {
        return std::ranges::any_of(driver.logLines(), [&](const std::string& line) {
            // rfind at position 0 is a prefix test, so only lines that begin with, for example,
            // "UserRegisterMessage answered code 0" count.
            return line.rfind(tag + " answered code 0", 0) == 0;
        });
    }
    void fault(const std::string& path, const std::string& what)
    {
        // For example, fault("/regist", R"("code":6)") sends {"path":"/regist","times":1,"code":6}
        // to the standin.
        standin_.setFault(R"({"path":")" + path + R"(","times":1,)" + what + "}");
    }
    void expectNothingSecretLogged(const std::string& password)
    {
        // Each log line is checked for the plain password, its MD5 hex, and the current token when
        // one is set.
        for (const std::string& line : driver.logLines()) {
            EXPECT_THAT(line, Not(HasSubstr(password)));
            EXPECT_THAT(line, Not(HasSubstr(md5Hex(password))));
            const std::string token = KVPLoginManager::getInstance()->getToken();
            if (!token.empty()) {
                EXPECT_THAT(line, Not(HasSubstr(token)));
            }
        }
    }

    // A reference to the process returned by gameStandin(). The fixture does not own it.
    const StandinProcess& standin_;
    const std::string code_;
};

// ---- Registration

TEST_F(AccountFormTest, AnAccountRegistersOnEveryServerAndLandsOnTheChildChoiceWithTheAddForm)
{
    // A mail is given only on the overseas servers, and an empty account makes fill only tap the
    // field. accountKey names the setting where that server's account is saved.
    const struct {
        const char* server;
        const char* language;
        const char* mail;  // overseas only
        const char* account;
        const char* accountKey;
    } cases[] = {
        {"ServerChinese", "Chinese", "", "13711110001", "AccountChina"},
        {"ServerChinese", "English", "", "newcn@example.com", "AccountChina"},
        {"ServerAus", "English", "new.aus@example.com", "", "AccountAus"},
        {"ServerAus", "Chinese", "new.aus2@example.com", "61412345678", "AccountAus"},
        {"ServerMy", "Chinese", "new.my@example.com", "601234567", "AccountMy"},
        {"ServerMy", "English", "new.my2@example.com", "", "AccountMy"},
    };
    // Each row registers a new account. Clearing the log and the saved account at the end keeps
    // answered(), the secret check and the saved-account check limited to this row.
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.server) + " " + row.language);
        openPage(row.server, row.language, "register");
        ASSERT_NE(driver.find("register"), nullptr);
        if (*row.mail != '\0')
            fill("Mail", row.mail);
        fill("Account", row.account);
        fill("CreatePassword", "secret12");
        fill("ReEnterPassword", "secret12");
        ASSERT_TRUE(driver.tap("message"));
        // The code request must be answered before the code is typed and the form is sent.
        ASSERT_TRUE(runFramesUntil([&] { return answered("UserRegisterMessage"); }));
        fill("Verify", code_);
        // The path "openNotebook/register" picks the form's own register button, not the login
        // page's opener of the same name.
        ASSERT_TRUE(driver.tap("openNotebook/register"));
        ASSERT_TRUE(runFramesUntil([&] { return driver.find("childChoice") != nullptr; }));
        EXPECT_NE(driver.find("childChoice/addChild"), nullptr);
        EXPECT_EQ(driver.find("Verify"), nullptr);  // the form went
        EXPECT_FALSE(KVPLoginManager::getInstance()->getToken().empty());
        // A new account has no children yet, which is why the add form is shown.
        EXPECT_TRUE(KVPLoginManager::getInstance()->getChildren().empty());
        EXPECT_EQ(settings()->getStringForKey(row.accountKey), row.account);
        expectNothingSecretLogged("secret12");
        driver.clearLog();
        settings()->setStringForKey(row.accountKey, "");
    }
}

TEST_F(AccountFormTest, AGetCodeTapSendsOnlyWithValidFieldsAndOnlyOncePerCountdown)
{
    openPage("ServerChinese", "Chinese", "register");
    fill("Account", "13711110002");
    // A five-letter password marks lineWrong2, and no /smsMessage request goes out.
    fill("CreatePassword", "short");
    fill("ReEnterPassword", "short");
    ASSERT_TRUE(driver.tap("message"));
    EXPECT_TRUE(isShown("lineWrong2"));
    EXPECT_EQ(requestsTo("/smsMessage"), 0);

    // Setting the fields directly fixes the passwords without typing.
    field("openNotebook/passwordField")->setString("secret12");
    field("openNotebook/againField")->setString("secret12");
    ASSERT_TRUE(driver.tap("message"));
    driver.pressKey(Key::KEY_A);  // the key handler gives the held button its look back
    ASSERT_TRUE(driver.tap("message"));
    ASSERT_TRUE(runFramesUntil([&] { return answered("UserRegisterMessage"); }));
    // Two taps within one countdown send a single request.
    EXPECT_EQ(requestsTo("/smsMessage"), 1);
    // Past the countdown, the get-code button takes touches again.
    driver.advanceSeconds(61);
    EXPECT_TRUE(dynamic_cast<stage::ui::Widget*>(driver.find("message"))->isTouchEnabled());
}

TEST_F(AccountFormTest, EveryRegistrationFailureShowsItsMessage)
{
    const struct {
        const char* server;
        const char* mail;  // overseas only
        const char* account;
        const char* fault;
        bool sendCodeFirst;
        const wchar_t* message;
        const char* mark;
    } cases[] = {
        {"ServerChinese", "", "13711110003", R"("code":6)", true, L"验证码错误。", "lineWrong4"},
        {"ServerChinese", "", "13711110004", R"("code":7)", false, L"未获取验证码。", "lineWrong4"},
        {"ServerChinese", "", "13711110005", R"("code":7)", true, L"验证码失效，需要重新获取。",
         "lineWrong4"},
        {"ServerChinese", "", "13711110006", R"("code":1000)", true, L"电话号码已注册。", "lineWrong1"},
        {"ServerChinese", "", "regused@example.com", R"("code":1000)", true, L"邮箱已注册。", "lineWrong1"},
        {"ServerChinese", "", "13711110007", R"("code":-4)", true, L"手机验证过于频繁。", ""},
        {"ServerChinese", "", "13711110009", R"("code":-5)", true, L"邮箱验证过于频繁。", ""},
        {"ServerChinese", "", "13711110010", R"("code":-1)", true, L"校验失败，错误码：-1", "lineWrong4"},
        {"ServerChinese", "", "13711110008", R"("code":99)", true, L"校验失败，错误码：99", ""},
        {"ServerAus", "taken.aus@example.com", "", R"("code":1001)", true, L"邮箱已注册。", "lineWrong0"},
        {"ServerMy", "taken.my@example.com", "601234568", R"("code":1000)", true, L"电话号码已注册。",
         "lineWrong1"},
    };
    // The one-time fault on /regist is set only after the code request, so that request is
    // answered normally and only the registration gets the faulted answer.
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.server) + " " + row.account + " " + row.fault);
        openPage(row.server, "Chinese", "register");
        if (*row.mail != '\0')
            fill("Mail", row.mail);
        fill("Account", row.account);
        fill("CreatePassword", "secret12");
        fill("ReEnterPassword", "secret12");
        // Rows with the same fault code show different messages depending on whether a code was
        // asked for. For example, code 7 without a request reads as "not fetched", and after one
        // as "expired".
        if (row.sendCodeFirst) {
            ASSERT_TRUE(driver.tap("message"));
            ASSERT_TRUE(runFramesUntil([&] { return answered("UserRegisterMessage"); }));
        }
        fill("Verify", code_);
        fault("/regist", row.fault);
        ASSERT_TRUE(driver.tap("openNotebook/register"));
        KVPDialogBoard* dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getMessage(), row.message);
        if (*row.mark != '\0') {
            EXPECT_TRUE(isShown(row.mark));
        }
        driver.advanceFrames(5);
        // The loading layer must be gone once the dialog shows.
        EXPECT_FALSE(KVPLoadingLayer::getInstance()->isShown());
        expectNothingSecretLogged("secret12");
        driver.clearLog();
    }
}

// 13800138000 is the account that already exists, the one the profile shots sign in with. Asking
// for a code with it opens a dialog before any registration.
TEST_F(AccountFormTest, AnExistingAccountAskingForACodeIsToldToSignIn)
{
    openPage("ServerChinese", "English", "register");
    fill("Account", "13800138000");
    fill("CreatePassword", "secret12");
    fill("ReEnterPassword", "secret12");
    ASSERT_TRUE(driver.tap("message"));
    KVPDialogBoard* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getMessage(), L"The account has been registered. Please login directly.");
    EXPECT_TRUE(isShown("lineWrong1"));
}

TEST_F(AccountFormTest, TheAgreementInThePagesLanguageScrollsWithinItsBoundsAndMarksWhatLiesBelow)
{
    const struct {
        const char* server;
        const char* language;
        const char* picture;
    } cases[] = {
        {"ServerChinese", "Chinese", "passport/image/login/agreement/agreementTextImage.png"},
        {"ServerAus", "English", "passport/image/login/agreement/agreementTextImageEn.png"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.language);
        openPage(row.server, row.language, "register");
        ASSERT_TRUE(driver.tap("agreement"));
        auto* view = dynamic_cast<stage::ui::ScrollView*>(driver.find("wordScrollView"));
        // The agreement page sits four parents above the scroll view. The cast gives null if that
        // page is not a KVPAgreement.
        auto* agreement =
            dynamic_cast<KVPAgreement*>(view->getParent()->getParent()->getParent()->getParent());
        ASSERT_NE(agreement, nullptr);
        auto* text = dynamic_cast<stage::Sprite*>(view->getInnerContainer()->getChildren().front());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->getFileName(), row.picture);
        EXPECT_FALSE(text->isPlaceholder());
        ASSERT_GT(agreement->getStep(), 0);
        EXPECT_TRUE(isShown("moreBelow"));

        // At 0 the up key is ignored. One down key adds one step, and a scroll of 2 adds two more,
        // giving 3 * step.
        driver.pressKey(Key::KEY_UP_ARROW);  // below 0: ignored
        EXPECT_FLOAT_EQ(agreement->getScrollPercent(), 0);
        driver.pressKey(Key::KEY_DOWN_ARROW);
        EXPECT_FLOAT_EQ(agreement->getScrollPercent(), agreement->getStep());
        ASSERT_TRUE(driver.scroll("wordScrollView", 2));
        EXPECT_FLOAT_EQ(agreement->getScrollPercent(), 3 * agreement->getStep());
        // 400 down keys saturate the view. The percent must end at 95 or below, and within one
        // step of 95.
        for (int step = 0; step < 400; ++step)
            driver.pressKey(Key::KEY_DOWN_ARROW);
        EXPECT_LE(agreement->getScrollPercent(), 95);
        EXPECT_GT(agreement->getScrollPercent(), 95 - agreement->getStep());
        // The scroll animation needs this time to finish before moreBelow hides at the foot of the
        // text.
        driver.advanceSeconds(1.1);  // the view arrives at the foot of the text
        EXPECT_FALSE(isShown("moreBelow"));
        for (int step = 0; step < 4; ++step)
            driver.pressKey(Key::KEY_UP_ARROW);
        driver.advanceSeconds(1.1);
        EXPECT_TRUE(isShown("moreBelow"));

        // Escape closes the agreement and returns to the registration form.
        driver.pressKey(Key::KEY_ESCAPE);
        driver.advanceFrames(1);
        EXPECT_EQ(driver.find("wordScrollView"), nullptr);
        EXPECT_NE(driver.find("Verify"), nullptr);  // back on the form
    }
}

TEST_F(AccountFormTest, TheRegistrationWalksItsTabRingAndATouchedFieldMovesIt)
{
    // The fields from the first row of the server, then get-code, agreement, existing account
    // and register, and round again.
    const struct {
        const char* server;
        // The China ring starts at 1 because its form has no mail field at stop 0. In both rings,
        // get-code (5) is followed by the agreement (8), then 6 and 7, before returning to the
        // first field.
        std::vector<int> ring;
    } cases[] = {
        {"ServerChinese", {1, 2, 3, 4, 5, 8, 6, 7, 1}},
        {"ServerAus", {0, 1, 2, 3, 4, 5, 8, 6, 7, 0}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.server);
        openPage(row.server, "English", "register");
        KVPUserRegister* page = shownRegistration();
        ASSERT_NE(page, nullptr);
        std::vector<int> ring;
        for (std::size_t step = 0; step < row.ring.size(); ++step) {
            driver.pressKey(Key::KEY_TAB);
            ring.push_back(page->currentFocus());
        }
        EXPECT_EQ(ring, row.ring);
        // Tapping a field moves the focus to it, and Tab then continues from there: from 2 to 3.
        ASSERT_TRUE(driver.tap("CreatePassword"));
        ASSERT_EQ(page->currentFocus(), 2);
        driver.pressKey(Key::KEY_TAB);
        EXPECT_EQ(page->currentFocus(), 3);
    }
}

TEST_F(AccountFormTest, AMousePressKeepsTheAgreementHighlightOnlyOnTheOverseasServers)
{
    // Tab to the agreement, press the mouse away from every control, then Enter.
    const struct {
        const char* server;
        int tabs;
        int focusAfterPress;
        bool agreementOpens;
    } cases[] = {
        {"ServerAus", 7, KVPUserRegister::kAgreementStop, true},
        {"ServerChinese", 6, KVPUserRegister::kNoStop, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.server);
        openPage(row.server, "English", "register");
        KVPUserRegister* page = shownRegistration();
        ASSERT_NE(page, nullptr);
        for (int step = 0; step < row.tabs; ++step)
            driver.pressKey(Key::KEY_TAB);
        ASSERT_EQ(page->currentFocus(), KVPUserRegister::kAgreementStop);
        // (5, 5) lies away from every control. On Aus the press keeps the agreement stop, and on
        // China it clears the focus to kNoStop.
        stage::input::mouseDown(stage::Vec2(5, 5), stage::EventMouse::MouseButton::BUTTON_LEFT);
        stage::input::mouseUp(stage::Vec2(5, 5), stage::EventMouse::MouseButton::BUTTON_LEFT);
        EXPECT_EQ(page->currentFocus(), row.focusAfterPress);
        driver.pressKey(Key::KEY_ENTER);
        EXPECT_EQ(driver.find("wordScrollView") != nullptr, row.agreementOpens);
        // Otherwise Enter registers: the empty form blinks its first mark and sends nothing.
        EXPECT_EQ(isShown(row.agreementOpens ? "lineWrong0" : "lineWrong1"), !row.agreementOpens);
        // Neither server sends a registration request: Aus opens the agreement, and China stops at
        // the empty form's first mark.
        EXPECT_EQ(requestsTo("/regist"), 0);
    }
}

// ---- Password reset

TEST_F(AccountFormTest, APasswordIsResetByTextMessageAndByMail)
{
    // An account of its own for the text-message road, so other tests keep their passwords.
    standin_.post(standin_.passportBase(0) + "/kovaro-passport/user/smsMessage",
                  jsonBody({{"userName", "13722220002"}, {"smsType", "1"}, {"platformType", "PC.DIZOZ."}}));
    // Registers 13722220002 with the password old12345 straight on the standin, so this test
    // resets its own account and leaves the other accounts' passwords alone.
    standin_.post(standin_.passportBase(0) + "/kovaro-passport/user/regist",
                  jsonBody({{"userName", "13722220002"},
                            {"mail", ""},
                            {"password", "old12345"},
                            {"smsType", "1"},
                            {"code", code_},
                            {"platformType", "PC.DIZOZ."}}));
    const struct {
        const char* server;
        const char* language;
        const char* account;
        // The region is the index passed to standin.login when the new password is checked.
        int region;
        const char* codePath;
    } cases[] = {
        {"ServerChinese", "Chinese", "13722220002", 0, "/smsMessage"},
        {"ServerMy", "English", "my.parent@example.com", 2, "/smsEmail"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.account);
        openPage(row.server, row.language, "forgetPassword");
        fill("Account", row.account);
        fill("CreatePassword", "fresh123");
        fill("ReEnterPassword", "fresh123");
        ASSERT_TRUE(driver.tap("message"));
        ASSERT_TRUE(runFramesUntil([&] { return answered("ForgetPasswordMessage"); }));
        // A phone account asks for its code through /smsMessage, and a mail account through
        // /smsEmail.
        EXPECT_EQ(requestsTo(row.codePath), 1);
        fill("Verify", code_);
        ASSERT_TRUE(driver.tap("resetPassword"));
        // The reset is done when the Verify field has gone. The page then returns to the login
        // notebook.
        ASSERT_TRUE(runFramesUntil([&] { return driver.find("Verify") == nullptr; }));
        EXPECT_TRUE(isShown("notebook"));
        // The new password is checked by signing in on the standin and expecting code 0.
        EXPECT_EQ(jsonGetInt(standin_.login(row.region, row.account, "fresh123"), "code"), 0);
        expectNothingSecretLogged("fresh123");
        driver.clearLog();
    }
}

TEST_F(AccountFormTest, TheResetRefusesWhatTheServerCouldNotTake)
{
    // Each row is rejected by the page itself, marking a field with no /resetPasswd request sent.
    // The rows are: a leading-zero phone number on China, a phone number on Aus, and a five-digit
    // code.
    const struct {
        const char* server;
        const char* account;
        const char* code;
        const char* mark;
    } cases[] = {
        {"ServerChinese", "013800138000", "123456", "lineWrong1"},
        {"ServerAus", "13800138000", "123456", "lineWrong1"},
        {"ServerChinese", "13800138000", "12345", "lineWrong4"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.server) + " " + row.account);
        openPage(row.server, "Chinese", "forgetPassword");
        fill("Account", row.account);
        fill("CreatePassword", "fresh123");
        fill("ReEnterPassword", "fresh123");
        fill("Verify", row.code);
        ASSERT_TRUE(driver.tap("resetPassword"));
        EXPECT_TRUE(isShown(row.mark));
        EXPECT_EQ(requestsTo("/resetPasswd"), 0);
    }
}

TEST_F(AccountFormTest, EveryResetFailureShowsItsMessage)
{
    // The notJson fault makes the answer unreadable, and it is shown with error code -1.
    const struct {
        const char* fault;
        bool sendCodeFirst;
        const wchar_t* message;
        const char* mark;
    } cases[] = {
        {R"("code":7)", false, L"Don't get verification code.", "lineWrong4"},
        {R"("code":7)", true, L"Verification code expired, please retrieve it again.", "lineWrong4"},
        {R"("code":1000)", false, L"The mail has been used.", "lineWrong1"},
        {R"("notJson":true)", false, L"Validation error. Code : -1", "lineWrong4"},
        {R"("code":2)", false, L"Username doesn't exist.", "lineWrong1"},
        {R"("code":6)", false, L"Wrong verification code.", "lineWrong4"},
        {R"("code":-4)", false, L"Phone verification is too frequent.", ""},
        {R"("code":-5)", false, L"Mail verification is too frequent.", ""},
        {R"("code":42)", false, L"Validation error. Code : 42", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.fault);
        openPage("ServerChinese", "English", "forgetPassword");
        fill("Account", "parent@example.com");
        fill("CreatePassword", "fresh123");
        fill("ReEnterPassword", "fresh123");
        if (row.sendCodeFirst) {
            ASSERT_TRUE(driver.tap("message"));
            ASSERT_TRUE(runFramesUntil([&] { return answered("ForgetPasswordMessage"); }));
        }
        fill("Verify", code_);
        fault("/resetPasswd", row.fault);
        ASSERT_TRUE(driver.tap("resetPassword"));
        KVPDialogBoard* dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getMessage(), row.message);
        if (*row.mark != '\0') {
            EXPECT_TRUE(isShown(row.mark));
        }
        expectNothingSecretLogged("fresh123");
        driver.clearLog();
    }
}

TEST_F(AccountFormTest, AKeyWakesTheResetButtonOnceItsAnswerHasComeNeverBefore)
{
    openPage("ServerChinese", "English", "forgetPassword");
    fill("Account", "parent@example.com");
    fill("CreatePassword", "fresh123");
    fill("ReEnterPassword", "fresh123");
    fill("Verify", code_);
    fault("/resetPasswd", R"("code":-4)");
    // No frame passes, so the answer is still on its way: the loading layer takes the key.
    ASSERT_TRUE(driver.tap("resetPassword"));
    // The request is still pending, so the loading layer takes this Tab and this tap. The count of
    // /resetPasswd requests stays 1.
    driver.pressKey(Key::KEY_TAB);
    driver.tap("resetPassword");
    ASSERT_NE(waitForDialog(), nullptr);
    EXPECT_EQ(requestsTo("/resetPasswd"), 1);

    ASSERT_TRUE(driver.tap("confirmBtn"));
    driver.advanceFrames(1);
    auto* reset = dynamic_cast<stage::ui::Widget*>(driver.find("resetPassword"));
    // After the dialog is confirmed, the reset button stays off until a key is pressed.
    EXPECT_FALSE(reset->isTouchEnabled());  // this code leaves it off
    driver.pressKey(Key::KEY_TAB);
    EXPECT_TRUE(reset->isTouchEnabled());
    ASSERT_TRUE(driver.tap("resetPassword"));
    // The woken button sends a second request.
    EXPECT_EQ(requestsTo("/resetPasswd"), 2);
}

TEST_F(AccountFormTest, TheResetPageWalksItsTabRingAndLeavesWithEscape)
{
    openPage("ServerAus", "English", "forgetPassword");
    auto* page = dynamic_cast<KVPForgetPassword*>(driver.find("RootNode")->getParent()->getChildren().back());
    ASSERT_NE(page, nullptr);
    std::vector<int> ring;
    for (int step = 0; step < 8; ++step) {
        driver.pressKey(Key::KEY_TAB);
        ring.push_back(page->currentFocus());
    }
    // On Aus the reset ring starts at 1 and runs to 7 before returning to 1.
    EXPECT_EQ(ring, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 1}));
    // Escape leaves the reset page and shows the login notebook again.
    driver.pressKey(Key::KEY_ESCAPE);
    driver.advanceFrames(1);
    EXPECT_EQ(driver.find("resetPassword"), nullptr);
    EXPECT_TRUE(isShown("notebook"));
}

}  // namespace
