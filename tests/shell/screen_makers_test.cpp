/*
 * Checks the screen-maker table. makeScreen calls a registered entry with the arguments it is
 * given and returns that entry's layer without writing to the log. An empty entry gives null and a
 * log line that names the screen. ScopedScreenMakers puts back the entries it found once its scope
 * ends.
 */
#include "shell/screen_makers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/stage/test_driver.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(ScreenMakers, MakeScreenForwardsArgumentsToTheRegisteredMaker)
{
    stage::TestDriver driver;
    // Saves the table's entries, so the lambda set below, which captures a local, is gone again
    // when the test ends.
    ScopedScreenMakers scoped;
    bool levelTab = false;
    screenMakers().courseList = [&levelTab](bool startOnLevelTab) {
        levelTab = startOnLevelTab;
        return stage::Layer::create();
    };
    // The trailing true reaches the lambda as startOnLevelTab, which is what proves the arguments
    // are forwarded.
    EXPECT_NE(makeScreen(screenMakers().courseList, "courseList", true), nullptr);
    EXPECT_TRUE(levelTab);
    EXPECT_TRUE(driver.logLines().empty());
}

TEST(ScreenMakers, AnEmptyEntryGivesNullAndNamesTheScreenInTheLog)
{
    stage::TestDriver driver;
    ScopedScreenMakers scoped;
    screenMakers().homePage = nullptr;
    EXPECT_EQ(makeScreen(screenMakers().homePage, "homePage"), nullptr);
    EXPECT_THAT(driver.logLines(), ElementsAre(HasSubstr("homePage")));
}

TEST(ScreenMakers, ScopedScreenMakersPutsTheEarlierEntriesBack)
{
    screenMakers().freePlayList = [] { return static_cast<stage::Layer*>(nullptr); };
    {
        ScopedScreenMakers scoped;
        screenMakers().freePlayList = nullptr;
    }
    EXPECT_TRUE(static_cast<bool>(screenMakers().freePlayList));
    // Clears the entry this test set before the scope, because the table is shared with every
    // later test.
    screenMakers().freePlayList = nullptr;
}

}  // namespace
