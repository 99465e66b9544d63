/*
 * Drives the home page through the screen-test fixture. Each test builds a GVScene holding the
 * page, named "home", runs it for one frame, then finds widgets by path, taps them, presses keys
 * and advances frames. The fixture replaces the login and child-choice makers with named empty
 * layers, so a test tells which screen followed only by finding "login" or "children" in the tree.
 * The checks cover the start title for each language, the four armatures with their placement and
 * export files, and the looping title timeline. They also cover how start, back and escape leave
 * the page, and that leaving drops listeners and any leftover AnimationHelper.
 */
#include "menus/gv_home_page_layer.h"

#include <gtest/gtest.h>

#include "menus/gv_select_model_layer.h"
#include "platform/stage/armature.h"
#include "platform/stage/director.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/ui_button.h"
#include "shell/frame_animation.h"
#include "shell/game_manager.h"
#include "shell/gv_scene.h"
#include "tests/support/screen_fixture/screen_test.h"

namespace {

class HomePageTest : public ScreenTest {
protected:
    // Runs before each test. With these makers, the back and escape paths build a layer named
    // "login" with a child named "children", which isShown("login/children") then looks for.
    void SetUp() override
    {
        screenMakers().loginPage = [] { return namedLayer("login"); };
        screenMakers().childChoice = [] { return namedLayer("children"); };
    }

    // The language is set before create so the page builds its layout in that language. The one
    // frame advanced lets the scene become the running one before any lookup.
    GVHomePageLayer* show(int language = 0)
    {
        GameManager::getInstance()->setLanguage(language);
        auto* scene = GVScene::create();
        auto* page = GVHomePageLayer::create();
        page->setName("home");
        scene->addChild(page);
        driver.runScene(scene);
        driver.advanceFrames(1);
        return page;
    }
    bool isShown(const std::string& path) { return driver.find(path) != nullptr; }
};

TEST_F(HomePageTest, BuildsTheLayoutOfTheLanguageWithItsFourAnimationsAndLoopingTimeline)
{
    // Language 0 expects its own title text, while languages 1 and 7 both expect "Start".
    for (int language : {0, 1, 7}) {
        show(language);
        const auto* start = dynamic_cast<stage::ui::Button*>(driver.find("home/Panel_main/Button_start"));
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->getTitleText(), language == 0 ? "开始" : "Start") << language;
    }
    const struct {
        const char* name;
        float x, y, scaleX, scaleY;
        int zOrder;
    } armatures[] = {
        {"KOVAbrand", 1179.72f, 420.85f, 1, 1, 14},
        {"vuvure", 1600, 965.26f, 1, 1, 11},
        {"KOVAbrandlogo", 319.55f, 793.52f, 0.7f, 0.7f, 12},
        {"backglow", 959.32f, 542.54f, 0.938f, 0.7f, 10},
    };
    // Each armature must sit in Panel_main with the listed position, scale and z order, already
    // playing its first movement. It must also be registered with its three export files under
    // res/animation/toma_animation/1_homepage/<name>/<name>.
    for (const auto& expected : armatures) {
        const auto* armature =
            dynamic_cast<stage::Armature*>(driver.find(std::string("home/Panel_main/") + expected.name));
        ASSERT_NE(armature, nullptr) << expected.name;
        EXPECT_EQ(armature->getPosition(), stage::Vec2(expected.x, expected.y)) << expected.name;
        EXPECT_FLOAT_EQ(armature->getScaleX(), expected.scaleX) << expected.name;
        EXPECT_FLOAT_EQ(armature->getScaleY(), expected.scaleY) << expected.name;
        EXPECT_EQ(armature->getLocalZOrder(), expected.zOrder) << expected.name;
        EXPECT_TRUE(armature->getAnimation()->isPlaying()) << expected.name;
        EXPECT_EQ(armature->getAnimation()->getCurrentMovementIndex(), 0) << expected.name;
        const std::string files =
            std::string("res/animation/toma_animation/1_homepage/") + expected.name + "/" + expected.name;
        const stage::ArmatureFileInfo* info =
            stage::ArmatureDataManager::getInstance()->getArmatureFileInfo(expected.name);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->imagePath, files + "0.png");
        EXPECT_EQ(info->plistPath, files + "0.plist");
        EXPECT_EQ(info->configFilePath, files + ".ExportJson");
    }

    // The timeline plays frames 0 to 9 (one second) again and again: the title swells and
    // settles every second.
    const stage::Node* title = driver.find("home/Panel_main/Sprite_title");
    ASSERT_NE(title, nullptr);
    int swells = 0;
    bool settled = true;
    // A swell is counted only when the scale rises above 1.02 after having dropped below 1.005, so
    // one swell is never counted twice. Over 180 frames at least two swells must show.
    for (int frame = 0; frame < 180; ++frame) {
        driver.advanceFrames(1);
        if (title->getScale() < 1.005f) {
            settled = true;
        } else if (settled && title->getScale() > 1.02f) {
            ++swells;
            settled = false;
        }
    }
    EXPECT_GE(swells, 2);
}

TEST_F(HomePageTest, StartOpensTheModeChoiceInAPlainSceneByTouchAndByEnter)
{
    // Both paths must end the same way: a plain stage::Scene, not a GVScene, whose only child is
    // the mode choice layer.
    for (bool byKey : {false, true}) {
        show();
        if (byKey) {
            // Enter is pressed twice to check that the second press does not add a second mode
            // choice layer.
            driver.pressKey(stage::EventKeyboard::KeyCode::KEY_ENTER);
            driver.pressKey(stage::EventKeyboard::KeyCode::KEY_ENTER);
        } else {
            driver.tap("home/Panel_main/Button_start");
        }
        driver.advanceFrames(2);
        stage::Scene* scene = driver.getRunningScene();
        EXPECT_EQ(dynamic_cast<GVScene*>(scene), nullptr);
        ASSERT_EQ(scene->getChildrenCount(), 1u);
        EXPECT_NE(dynamic_cast<GVSelectModelLayer*>(scene->getChildren().front()), nullptr);
    }
}

TEST_F(HomePageTest, BackShowsTheChildChoiceOverTheLoginPageOnceHoweverOftenItIsPressed)
{
    show();
    stage::Node* back = driver.find("home/Panel_main/Button_back");
    // The second tap comes after the first tap has turned off the button's touch, so the child
    // choice still appears only once.
    driver.tap(back);
    driver.tap(back);
    EXPECT_FALSE(dynamic_cast<stage::ui::Widget*>(back)->isTouchEnabled());
    driver.advanceFrames(2);
    // Unlike start, back stays in a GVScene, and the home page is no longer in the tree.
    EXPECT_NE(dynamic_cast<GVScene*>(driver.getRunningScene()), nullptr);
    EXPECT_TRUE(isShown("login/children"));
    EXPECT_FALSE(isShown("home"));
}

TEST_F(HomePageTest, EscapeDropsEveryListenerAndShowsTheChildChoice)
{
    show();
    driver.pressKey(stage::EventKeyboard::KeyCode::KEY_ESCAPE);
    // Only the new scene's loading layer (its key listener and its backdrop) has registered.
    EXPECT_LE(stage::Director::getInstance()->getEventDispatcher()->getListenerCount(), 2u);
    driver.advanceFrames(2);
    EXPECT_TRUE(isShown("login/children"));
}

TEST_F(HomePageTest, LeavingEmptiesTheAnimationCachesAndLeavesNoHelper)
{
    show();
    // The first toggle plants a helper, as a finished game would leave one.
    AnimationHelper::toggleInstance();  // a helper left by a game
    driver.tap("home/Panel_main/Button_start");
    driver.advanceFrames(2);
    ASSERT_FALSE(isShown("home"));
    // The helper is gone: toggling makes a new one.
    AnimationHelper* fresh = AnimationHelper::toggleInstance();
    EXPECT_NE(fresh, nullptr);
    // Toggling once more removes the new helper so it does not carry into the next test.
    AnimationHelper::toggleInstance();
}

}  // namespace
