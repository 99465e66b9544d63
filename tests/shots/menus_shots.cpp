// The menus as the game shows them: the home page with its animations and the mode choice
// with its cards, in both languages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "menus/gv_home_page_layer.h"
#include "menus/gv_select_model_layer.h"
#include "platform/stage/input.h"
#include "platform/stage/scene.h"
#include "shell/game_manager.h"
#include "shell/gv_scene.h"
#include "shell/gv_single.h"
#include "tests/shots/shot.h"
#include "tests/support/screen_fixture/screen_test.h"

namespace {

using ::testing::IsEmpty;

class MenuShots : public ScreenTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { GameManager::getInstance()->setLanguage(GetParam()); }
    void TearDown() override { GVSingle::getInstance()->playMode = 0; }
    std::string suffix() const { return GetParam() == 0 ? "_zh" : "_en"; }

    void show(stage::Scene* scene, stage::Layer* page)
    {
        ASSERT_NE(page, nullptr);
        scene->addChild(page);
        driver.runScene(scene);
    }
};

TEST_P(MenuShots, HomePage)
{
    show(GVScene::create(), GVHomePageLayer::create());
    driver.advanceSeconds(1.2);
    EXPECT_THAT(shots::take("menus/home" + suffix()), IsEmpty());
}

TEST_P(MenuShots, ModeChoiceWithTheCourseInFront)
{
    show(stage::Scene::create(), GVSelectModelLayer::create());
    driver.advanceSeconds(0.5);
    EXPECT_THAT(shots::take("menus/modes" + suffix()), IsEmpty());
}

TEST_P(MenuShots, ModeChoiceTurnedHalfwayByADrag)
{
    GVSingle::getInstance()->playMode = 1;
    show(stage::Scene::create(), GVSelectModelLayer::create());
    driver.advanceSeconds(0.5);
    // Held in the middle of a drag: the cards stand between two places.
    stage::input::touchBegan(1, stage::Vec2(960, 540));
    stage::input::touchMoved(1, stage::Vec2(1200, 540));
    driver.advanceFrames(1);
    EXPECT_THAT(shots::take("menus/modes_turning" + suffix()), IsEmpty());
    stage::input::touchEnded(1, stage::Vec2(1200, 540));
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuShots, ::testing::Values(0, 1));

}  // namespace
