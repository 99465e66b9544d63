/*
 * Tests the game's start-up through AppDelegate and the screen registry. GameStart replaces the
 * login page maker with a plain layer named "loginPage" so tests can find it with driver.find, and
 * logged searches the driver's log lines for a text. The start tests launch, advance one frame and
 * inspect the running scene, the login manager singleton and the course server; the registration
 * test fills a blank ScreenMakers and checks that each entry is set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "keyplay/app_delegate.h"
#include "keyplay/screen_registration.h"
#include "platform/stage/layer.h"
#include "shell/gv_scene.h"
#include "shell/implement.h"
#include "shell/kvp_login_manager.h"
#include "tests/support/screen_fixture/screen_test.h"

namespace {

class GameStart : public ScreenTest {
protected:
    // The maker is set in the fixture's constructor, so it is already in place when a test
    // launches the game.
    GameStart()
    {
        screenMakers().loginPage = [] {
            stage::Layer* page = stage::Layer::create();
            page->setName("loginPage");
            return page;
        };
    }

    bool logged(const std::string& text) const
    {
        const auto& lines = driver.logLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
};

}  // namespace

TEST_F(GameStart, ShowsTheLoginPageInTheCommonSceneAndListensForCoursePages)
{
    // Created with port 0; once launched, the course server must report a nonzero port.
    AppDelegate game(0);
    ASSERT_TRUE(game.applicationDidFinishLaunching());
    driver.advanceFrames(1);

    EXPECT_NE(dynamic_cast<GVScene*>(driver.getRunningScene()), nullptr);
    EXPECT_NE(driver.find("loginPage"), nullptr);
    EXPECT_EQ(KVPLoginManager::getInstance()->getPlatformType(), "PC.DIZOZ.");
    EXPECT_NE(dynamic_cast<Implement*>(KVPLoginManager::getInstance()->getImplement()), nullptr);
    EXPECT_NE(game.courseServer().port(), 0);
    // The w0 notice counted by the next test must not appear when the port is free.
    EXPECT_FALSE(logged("提示异常（w0）"));
}

TEST_F(GameStart, ATakenCoursePortIsSaidOnceAndTheLoginPageStillShows)
{
    AppDelegate first(0);
    ASSERT_TRUE(first.applicationDidFinishLaunching());
    driver.advanceFrames(1);
    // Clearing the log drops the first launch's lines, so the count below covers only the second
    // launch.
    driver.clearLog();

    // The second game asks for the port the first already holds: the w0 notice must be logged
    // exactly once and the login page must still be found.
    AppDelegate second(first.courseServer().port());
    ASSERT_TRUE(second.applicationDidFinishLaunching());
    driver.advanceFrames(1);
    EXPECT_EQ(std::count_if(
                  driver.logLines().begin(), driver.logLines().end(),
                  [](const std::string& line) { return line.find("提示异常（w0）") != std::string::npos; }),
              1);
    EXPECT_NE(driver.find("loginPage"), nullptr);
}

TEST(ScreenRegistration, FillsAnEntryForEveryScreenOfTheGame)
{
    ScopedScreenMakers saved;
    // The makers are blanked first, so every entry found set below was filled by
    // registerGameScreens.
    screenMakers() = ScreenMakers{};
    registerGameScreens(screenMakers());
    const ScreenMakers& makers = screenMakers();
    // Each pair carries a screen's name, which labels a failing check, and whether its maker
    // converts to true.
    const std::pair<const char*, bool> entries[] = {
        {"loginPage", static_cast<bool>(makers.loginPage)},
        {"childChoice", static_cast<bool>(makers.childChoice)},
        {"addChild", static_cast<bool>(makers.addChild)},
        {"homePage", static_cast<bool>(makers.homePage)},
        {"modeChoice", static_cast<bool>(makers.modeChoice)},
        {"courseList", static_cast<bool>(makers.courseList)},
        {"freePlayList", static_cast<bool>(makers.freePlayList)},
        {"fallingNotesGame", static_cast<bool>(makers.fallingNotesGame)},
        {"staffGame", static_cast<bool>(makers.staffGame)},
        {"gameOver", static_cast<bool>(makers.gameOver)},
    };
    for (const auto& [screen, filled] : entries) {
        EXPECT_TRUE(filled) << screen;
    }
}
