/*
 * Exercises the login page through the fixture's driver: region and language choice, remembered
 * passwords per region, keyboard focus with Tab and Enter, the account check, and the first-run
 * boot page. Each test primes the settings store before showPage, because the page reads it when
 * it is built. It then drives the page with taps, clicks, key presses and the manual clock.
 * Finally it checks both the nodes on screen and what was written back to the settings.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/stage/file_utils.h"
#include "platform/stage/ui_button.h"
#include "platform/stage/ui_list_view.h"
#include "shell/md5.h"
#include "signin/remembered_password.h"
#include "tests/signin/login_page_fixture.h"

namespace {

using Key = stage::EventKeyboard::KeyCode;

// The page starts on the China server without writing a Server key. Choosing Australia writes that
// key, swaps the country button's picture and fills the account field from AccountAus.
TEST_F(LoginPageTest, AServerChoiceSwitchesRegionAndAccountAndALanguageChoiceRebuildsThePage)
{
    settings()->setStringForKey("AccountAus", "aus.parent@example.com");
    showPage();
    EXPECT_EQ(KVPLoginManager::getInstance()->getServer(), "ServerChinese");
    EXPECT_FALSE(settings()->hasKey("Server"));

    ASSERT_TRUE(driver.tap("countryButton"));
    EXPECT_TRUE(isShown("countryBase2"));
    ASSERT_TRUE(driver.tap("AustralianServer"));
    EXPECT_FALSE(isShown("countryBase2"));
    EXPECT_EQ(settings()->getStringForKey("Server"), "ServerAus");
    EXPECT_EQ(KVPLoginManager::getInstance()->getServer(), "ServerAus");
    auto* country = dynamic_cast<stage::ui::Button*>(driver.find("countryButton"));
    EXPECT_EQ(country->getNormalPicture().name, "passport/image/login/login/ausUp.png");
    EXPECT_EQ(field("accountField")->getText(), "aus.parent@example.com");
    EXPECT_FALSE(isShown("Text_PhoneNumber"));

    // Choosing a language builds a new page object. The pointer kept here must therefore differ
    // afterwards, while the account text carries over to the new page.
    KVPLoginLayer* before = page();
    ASSERT_TRUE(driver.tap("LanguageTouchButton"));
    EXPECT_TRUE(isShown("languageBase2"));
    auto* list = dynamic_cast<stage::ui::ListView*>(driver.find("languageListView"));
    ASSERT_EQ(list->getItems().size(), 2u);
    // The second list item is English. One frame lets the rebuild happen before the new page is
    // inspected.
    ASSERT_TRUE(driver.tap(list->getItems()[1]));
    driver.advanceFrames(1);
    EXPECT_NE(page(), before);
    EXPECT_EQ(KVPLoginManager::getInstance()->getLanguage(), "English");
    EXPECT_EQ(settings()->getStringForKey("Language"), "English");
    // The login button's title shows that the layout was reloaded in English.
    EXPECT_EQ(dynamic_cast<stage::ui::Button*>(driver.find("login"))->getTitleText(), "Login");
    EXPECT_EQ(field("accountField")->getText(), "aus.parent@example.com");
}

TEST_F(LoginPageTest, ARememberedPasswordComesBackPerRegionAsThePlaceholder)
{
    // Three regions are primed. Australia has a sealed hash, China has an account but no password,
    // and Malaysia has a password text that does not unseal.
    settings()->setBoolForKey("remember", true);
    settings()->setStringForKey("Server", "ServerAus");
    settings()->setStringForKey("AccountAus", "aus.parent@example.com");
    settings()->setStringForKey("PasswordAus", protectPassword(md5Hex("demo1234")));
    settings()->setStringForKey("AccountChina", "13800138000");
    settings()->setStringForKey("PasswordMy", "not a sealed text");
    showPage();
    // The remembered password never reaches the field. The placeholder does, drawn as ten
    // asterisks, and the password hint is hidden.
    EXPECT_EQ(field("passwordField")->getText(), KVPLoginLayer::kRememberedPlaceholder);
    EXPECT_EQ(field("passwordField")->getString(), "**********");
    EXPECT_FALSE(isShown("Text_Password"));

    // From Australia the next server is Malaysia. No account is stored for Malaysia and its
    // password fails to unseal, so both fields come up empty and the password hint returns.
    page()->selectNextServer();  // Malaysia: its stored text does not open
    EXPECT_EQ(field("accountField")->getText(), "");
    EXPECT_EQ(field("passwordField")->getText(), "");
    EXPECT_TRUE(isShown("Text_Password"));
    page()->selectNextServer();  // China: an account without a password
    EXPECT_EQ(field("accountField")->getText(), "13800138000");
    EXPECT_EQ(field("passwordField")->getText(), "");

    // Typing into the account drops a password that belonged to the old one within 0.1 s.
    page()->selectPreviousServer();
    // Two steps back from China, through Malaysia, land on Australia again, and its placeholder
    // comes back.
    page()->selectPreviousServer();
    EXPECT_EQ(field("passwordField")->getText(), KVPLoginLayer::kRememberedPlaceholder);
    type("AccountTouchButton", "x");
    driver.advanceSeconds(0.1);
    EXPECT_EQ(field("passwordField")->getText(), "");
}

TEST_F(LoginPageTest, UntickingTheBoxForgetsEveryRegionsPassword)
{
    settings()->setBoolForKey("remember", true);
    // A sealed password is stored for every region, so the test can show that one untick clears
    // all three.
    for (const char* key : {"PasswordChina", "PasswordAus", "PasswordMy"}) {
        settings()->setStringForKey(key, protectPassword("abc"));
    }
    showPage();
    // The box itself, left of the touch area that lies over its label.
    const stage::Node* box = driver.find("rememberCheckBox");
    // The tap point is x = 10 in the box's own space, halfway up its height, converted to world
    // space. It lands on the box itself rather than on the touch button over its label.
    driver.tapAt(box->convertToWorldSpace(stage::Vec2(10, box->getContentSize().height / 2)));
    EXPECT_FALSE(settings()->getBoolForKey("remember"));
    for (const char* key : {"PasswordChina", "PasswordAus", "PasswordMy"}) {
        EXPECT_EQ(settings()->getStringForKey(key), "") << key;
    }
    // The untick plays exactly one sound.
    EXPECT_EQ(sounds.played.size(), 1u);
}

TEST_F(LoginPageTest, APasswordTypedAfterSwitchingToARegionWithoutAnAccountStays)
{
    // The switch empties the account field; the password typed next belongs to that empty account.
    const struct {
        // The driver's click and tap are reached through a member-function pointer, so the same
        // steps run once for the mouse and once for touch.
        const char* hand;
        bool (stage::TestDriver::*press)(const std::string&);
    } roads[] = {
        {"mouse", &stage::TestDriver::click},
        {"touch", &stage::TestDriver::tap},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.hand);
        // The settings are reset on each pass because showPage builds a fresh page from them.
        settings()->setStringForKey("Server", "ServerChinese");
        settings()->setStringForKey("AccountChina", "13800138000");
        showPage();
        ASSERT_TRUE((driver.*road.press)("countryButton"));
        ASSERT_TRUE((driver.*road.press)("AustralianServer"));
        ASSERT_EQ(field("accountField")->getText(), "");
        ASSERT_TRUE((driver.*road.press)("PasswordTouchButton"));
        // Each character is followed by 0.1 s and then 0.2 s more, long enough for the delayed
        // password clearing seen after account typing. The typed password must survive because the
        // switch already emptied the account.
        for (const char character : std::string("secret12")) {
            driver.typeText(std::string(1, character));
            driver.advanceSeconds(0.1);
        }
        driver.advanceSeconds(0.2);
        EXPECT_EQ(field("passwordField")->getText(), "secret12");
        EXPECT_FALSE(isShown("Text_Password"));
    }
}

TEST_F(LoginPageTest, TabWalksTheRingOfMarkersAndOpensTheFieldsOnTheWay)
{
    showPage();
    std::vector<int> ring;
    // Nine Tab presses walk markers 1 to 8 and wrap back to 1. The account field shows its cursor
    // only on marker 3, and the password field only on marker 4.
    for (int step = 0; step < 9; ++step) {
        driver.pressKey(Key::KEY_TAB);
        ring.push_back(page()->currentFocus());
        EXPECT_EQ(field("accountField")->isCursorShown(), ring.back() == 3);
        EXPECT_EQ(field("passwordField")->isCursorShown(), ring.back() == 4);
    }
    EXPECT_EQ(ring, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 1}));
    EXPECT_FALSE(field("accountField")->isCursorShown());

    // Focus is back on marker 1 here. The down arrow moves from China to Australia and the up
    // arrow moves back, which also fixes the server order that the remembered-password test relies
    // on.
    driver.pressKey(Key::KEY_DOWN_ARROW);  // on the server marker: next server
    EXPECT_EQ(KVPLoginManager::getInstance()->getServer(), "ServerAus");
    driver.pressKey(Key::KEY_UP_ARROW);
    EXPECT_EQ(KVPLoginManager::getInstance()->getServer(), "ServerChinese");
}

TEST_F(LoginPageTest, EnterSignsInWithoutAMarkerAndDoesNothingOnTheRememberMarker)
{
    showPage();
    // Five Tab presses reach marker 5. Enter there plays no sound and shows no account marker.
    for (int step = 0; step < 5; ++step)
        driver.pressKey(Key::KEY_TAB);
    ASSERT_EQ(page()->currentFocus(), 5);
    driver.pressKey(Key::KEY_ENTER);
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_FALSE(isShown("wrongLight"));

    ASSERT_TRUE(driver.click("logo"));  // a mouse click closes everything
    EXPECT_EQ(page()->currentFocus(), 0);
    driver.pressKey(Key::KEY_KP_ENTER);  // the login click: an empty account blinks its marker
    EXPECT_EQ(sounds.played.size(), 1u);
    EXPECT_TRUE(isShown("wrongLight"));
    // After 3.5 s wrongLight is still visible at opacity 255. The blink neither hides it with time
    // nor leaves it faded.
    driver.advanceSeconds(3.5);
    EXPECT_TRUE(isShown("wrongLight"));
    EXPECT_EQ(driver.find("wrongLight")->getOpacity(), 255);
}

TEST_F(LoginPageTest, EnterOnTheResetOrRegisterMarkerOpensThatPageOverTheHiddenNotebook)
{
    // Marker 6 opens resetPassword and marker 7 opens existingAcount. Recorded sounds are cleared
    // after each fresh page, so the single expected sound comes from Enter alone.
    const struct {
        int marker;
        const char* pageNode;
    } cases[] = {{6, "resetPassword"}, {7, "existingAcount"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.pageNode);
        showPage();
        sounds.played.clear();
        for (int step = 0; step < row.marker; ++step)
            driver.pressKey(Key::KEY_TAB);
        ASSERT_EQ(page()->currentFocus(), row.marker);
        driver.pressKey(Key::KEY_KP_ENTER);
        EXPECT_NE(driver.find(row.pageNode), nullptr);
        EXPECT_FALSE(isShown("notebook"));
        EXPECT_EQ(sounds.played.size(), 1u);
    }
}

TEST_F(LoginPageTest, TheAccountCheckFollowsThePatternsAndTheRegionsLengthRule)
{
    // "013800138000" fails on China but passes on Australia, so the digit-count rule depends on
    // the region. A mail address passes on both China and Malaysia. wrongLight is shown exactly
    // when the check fails.
    const struct {
        const char* account;
        const char* server;
        bool passes;
    } cases[] = {
        {"13800138000", "ServerChinese", true},
        {"138001380001", "ServerChinese", false},
        {"013800138000", "ServerChinese", false},
        {"013800138000", "ServerAus", true},
        {"ab@cd.ef", "ServerChinese", true},
        {"ab@cd.ef", "ServerMy", true},
        {"hello", "ServerAus", false},
        {"", "ServerChinese", false},
    };
    // One page serves every row, since the server and the account text are set directly before
    // each check.
    showPage();
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.account) + " " + row.server);
        KVPLoginManager::getInstance()->setServer(row.server);
        field("accountField")->setString(row.account);
        EXPECT_EQ(page()->checkAccount(), row.passes);
        EXPECT_EQ(isShown("wrongLight"), !row.passes);
    }
}

TEST_F(LoginPageTest, TheFirstRunShowsTheBootPageOnceAndRewritesBothInfoFiles)
{
    home.write("install/info.json", R"({"first": true})");
    stage::FileUtils::getInstance()->setSearchPaths({home.path() + "install/", "res/", "passport"});
    home.write("info.json", R"({"first": true})");
    std::ifstream openedBefore(home.path() + "install/info.json");
    showPage();
    ASSERT_NE(driver.find("server"), nullptr);
    // The boot page holding the server node sits at local z-order 100, above the login layout.
    // Both info files are rewritten with first set to false.
    EXPECT_EQ(driver.find("server")->getParent()->getParent()->getLocalZOrder(), 100);
    EXPECT_EQ(home.read("install/info.json"), R"({"first":false})");
    EXPECT_EQ(home.read("info.json"), R"({"first":false})");
    // The file is replaced, never cut and rewritten in place: a reader holding it sees the old
    // text whole.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(openedBefore), {}), R"({"first": true})");

    // Two quick taps: the second falls in the fade and is ignored; a tap after it closes the page.
    ASSERT_TRUE(driver.tap("server"));
    ASSERT_TRUE(driver.tap("language"));
    EXPECT_TRUE(isShown("language"));
    // After 1.1 s the fade is over and the language page is still present. The next tap, plus one
    // frame, removes it.
    driver.advanceSeconds(1.1);
    ASSERT_NE(driver.find("language"), nullptr);
    ASSERT_TRUE(driver.tap("language"));
    driver.advanceFrames(1);
    EXPECT_EQ(driver.find("language"), nullptr);

    // A second showing reads first as false from the rewritten file, so no boot page appears.
    showPage();
    EXPECT_EQ(driver.find("server"), nullptr);
}

}  // namespace
