/*
 * Drives the mode choice page. Each test sets GVSingle's playMode and the language, shows the
 * page, named "modes", in a plain scene, and waits half a second for the carousel cards to settle.
 * The course list and free play makers are replaced with named layers, and the course list maker
 * also records its startOnLevelTab argument, so a test can tell which mode opened, with which
 * argument and how often. The tests check the card order and pictures for each last-used mode, the
 * bounce before a mode opens, Enter choosing only once, and back and escape returning home while
 * the cards ignore taps. They also check a layout whose card pictures are missing. TearDown sets
 * playMode back to 0 so later tests start from the default.
 */
#include "menus/gv_select_model_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "menus/gv_home_page_layer.h"
#include "menus/rotate_menu.h"
#include "platform/os/whole_file.h"
#include "platform/stage/file_utils.h"
#include "platform/stage/sprite.h"
#include "shell/game_manager.h"
#include "shell/gv_scene.h"
#include "shell/gv_single.h"
#include "tests/support/screen_fixture/screen_test.h"

namespace {

class ModeChoiceTest : public ScreenTest {
protected:
    void SetUp() override
    {
        screenMakers().courseList = [this](bool startOnLevelTab) {
            courseListArguments_.push_back(startOnLevelTab);
            return namedLayer("course");
        };
        screenMakers().freePlayList = [] { return namedLayer("free"); };
    }
    void TearDown() override { GVSingle::getInstance()->playMode = 0; }

    // Play mode and language are set before create because the page reads them when it builds its
    // cards.
    GVSelectModelLayer* show(int playMode, int language = 0)
    {
        GVSingle::getInstance()->playMode = playMode;
        GameManager::getInstance()->setLanguage(language);
        auto* scene = stage::Scene::create();
        auto* page = GVSelectModelLayer::create();
        page->setName("modes");
        scene->addChild(page);
        driver.runScene(scene);
        driver.advanceSeconds(0.5);  // the cards settle
        return page;
    }
    // Card tags in menu order; every case expects the selected card's tag first.
    std::vector<int> cardTags(const GVSelectModelLayer* page) const
    {
        std::vector<int> tags;
        for (const auto& card : page->getMenu()->getCards())
            tags.push_back(card->getTag());
        return tags;
    }
    bool isShown(const std::string& path) { return driver.find(path) != nullptr; }

    // One entry for each course list opened; these tests expect at most one, and it is false.
    std::vector<bool> courseListArguments_;
};

TEST_F(ModeChoiceTest, PutsTheModeUsedLastInFrontWithTheLanguagesPictures)
{
    // Play mode 1 puts card 11 in front of card 10, and play mode 4 leaves card 12 alone. Language
    // 1 switches the front picture to its _en file. In every case the menu sits at the window
    // centre (960, 540) with z order 2.
    const struct {
        int playMode, language;
        std::vector<int> tags;
        const char* frontPicture;
    } cases[] = {
        {0, 0, {10, 11, 12}, "res/other/GVselectModelLayer/card1.png"},
        {1, 0, {11, 10, 12}, "res/other/GVselectModelLayer/card2.png"},
        {1, 1, {11, 10, 12}, "res/other/GVselectModelLayer/card2_en.png"},
        {4, 0, {12}, "res/other/GVselectModelLayer/card3.png"},
    };
    for (const auto& item : cases) {
        const GVSelectModelLayer* page = show(item.playMode, item.language);
        EXPECT_EQ(cardTags(page), item.tags) << item.playMode;
        const Card* front = page->getMenu()->getSelected();
        ASSERT_NE(front, nullptr);
        EXPECT_EQ(front->getTag(), item.tags.front());
        EXPECT_EQ(front->getPicture()->getFileName(), item.frontPicture);
        EXPECT_EQ(page->getMenu()->getPosition(), stage::Vec2(960, 540));
        EXPECT_EQ(page->getMenu()->getLocalZOrder(), 2);
    }
}

TEST_F(ModeChoiceTest, ATapOnTheFrontCardBouncesItAndOpensItsMode)
{
    const struct {
        int playMode;
        const char* page;
        int playModeAfter;
    } cases[] = {{0, "course", 0}, {1, "free", 1}};
    // Play mode 0 opens the course list and play mode 1 the free play list. In both cases the play
    // mode is unchanged afterwards, and the new page runs in a GVScene.
    for (const auto& item : cases) {
        GVSelectModelLayer* page = show(item.playMode);
        Card* front = page->getMenu()->getSelected();
        driver.tap(front);
        // The picture is checked in the middle of its bounce; the mode's page appears only after
        // the bounce, 0.3 s later.
        driver.advanceFrames(6);  // 0.1 s: the picture shrinks
        EXPECT_LT(front->getPicture()->getScale(), 0.85f);
        driver.advanceSeconds(0.3);
        EXPECT_TRUE(isShown(item.page)) << item.page;
        EXPECT_NE(dynamic_cast<GVScene*>(driver.getRunningScene()), nullptr);
        EXPECT_EQ(GVSingle::getInstance()->playMode, item.playModeAfter);
    }
    // Only the course-list case calls the course list maker, and it asks not to start on the level
    // tab.
    EXPECT_EQ(courseListArguments_, std::vector<bool>{false});
}

TEST_F(ModeChoiceTest, EnterChoosesOnceAndTheThirdCardStaysOnThePage)
{
    show(0);
    // Two quick presses, then a third once the bounce is under way, must still open only one
    // course list.
    driver.pressKey(stage::EventKeyboard::KeyCode::KEY_ENTER);
    driver.pressKey(stage::EventKeyboard::KeyCode::KEY_ENTER);
    driver.advanceFrames(4);
    driver.pressKey(stage::EventKeyboard::KeyCode::KEY_ENTER);
    driver.advanceSeconds(0.5);
    EXPECT_TRUE(isShown("course"));
    EXPECT_EQ(courseListArguments_.size(), 1u);

    // Play mode 7 shows only card 12, which opens no page: Enter leaves the mode choice on screen.
    // A second Enter checks that the first choice did not lock the page.
    show(7);  // only the third card
    driver.pressKey(stage::EventKeyboard::KeyCode::KEY_ENTER);
    driver.advanceSeconds(0.5);
    EXPECT_TRUE(isShown("modes"));
    driver.pressKey(stage::EventKeyboard::KeyCode::KEY_ENTER);  // and it can be chosen again
    driver.advanceSeconds(0.5);
    EXPECT_TRUE(isShown("modes"));
}

TEST_F(ModeChoiceTest, BackAndEscapeReturnToTheHomePageAndLeaveTheCardsAlone)
{
    for (bool byKey : {false, true}) {
        GVSelectModelLayer* page = show(0);
        // Escape and the back button are checked in turn, each on a fresh page.
        if (byKey) {
            driver.pressKey(stage::EventKeyboard::KeyCode::KEY_ESCAPE);
        } else {
            driver.tap("modes/Panel_main/Button_back");
        }
        // The page is leaving: its cards take no more taps.
        driver.tap(page->getMenu()->getSelected());
        driver.advanceSeconds(0.5);
        stage::Scene* scene = driver.getRunningScene();
        // Going home uses a plain scene whose only child is the home page, and the tap on the
        // leaving card opened no course list.
        EXPECT_EQ(dynamic_cast<GVScene*>(scene), nullptr);
        ASSERT_EQ(scene->getChildrenCount(), 1u);
        EXPECT_NE(dynamic_cast<GVHomePageLayer*>(scene->getChildren().front()), nullptr);
        EXPECT_TRUE(courseListArguments_.empty());
    }
}

TEST_F(ModeChoiceTest, CardPicturesMissingFromTheInstallLeaveTheCardsNamedAndTheChoiceWorking)
{
    // An install whose card pictures are gone: the layout is there, nothing else is.
    stage::FileUtils* files = stage::FileUtils::getInstance();
    // The real compiled layout is copied from the build tree into the fixture's home folder. That
    // folder then becomes the resource root, so none of the card pictures can be found.
    home.write("res/csb/GVSelectModelLayer.csb",
               *os::readWholeFile(std::string(KV_BUILD_DIR) + "/res/csb/GVSelectModelLayer.csb"));
    files->setDefaultResourceRootPath(home.path());
    GVSelectModelLayer* page = show(0, 1);
    ASSERT_EQ(cardTags(page), (std::vector<int>{10, 11, 12}));
    // Each card keeps its picture's file name while drawing a placeholder, and each missing file
    // is logged exactly once.
    for (const auto& card : page->getMenu()->getCards()) {
        EXPECT_TRUE(card->getPicture()->isPlaceholder());
        const std::string picture = card->getPicture()->getFileName();
        EXPECT_EQ(std::ranges::count(driver.logLines(), "stage: no picture at " + picture), 1) << picture;
    }
    // Enter still chooses the front card, which opens the course list for play mode 0.
    driver.pressKey(stage::EventKeyboard::KeyCode::KEY_ENTER);
    driver.advanceSeconds(0.5);
    EXPECT_TRUE(isShown("course"));
}

}  // namespace
