// The home page's art in place: its layout with the four skeletal animations where the page
// puts them, a second into their loops, and the mode cards side by side on the mode page's
// background, in both languages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/stage/armature.h"
#include "platform/stage/cs_loader.h"
#include "platform/stage/scene.h"
#include "platform/stage/sprite.h"
#include "platform/stage/test_driver.h"
#include "tests/shots/shot.h"

namespace {

// Where one skeletal animation goes on Panel_main: position, separate x and y scale, and draw
// order.
struct Animation {
    const char* name;
    float x;
    float y;
    float scaleX;
    float scaleY;
    int z;
};

// The parameter is a file suffix: "" for the Chinese files and "_en" for the English ones.
class HomeArtShots : public ::testing::TestWithParam<const char*> { };

TEST_P(HomeArtShots, HomePageWithItsAnimations)
{
    const std::string suffix = GetParam();
    stage::TestDriver driver;
    shots::useBuildResources();
    stage::Scene* scene = stage::Scene::create();
    // The suffix picks the layout, for example "res/csb/GVHomePageLayer_en.csb".
    stage::Node* layout = stage::CSLoader::createNode("res/csb/GVHomePageLayer" + suffix + ".csb");
    ASSERT_NE(layout, nullptr);
    stage::Node* panel = layout->seekByName("Panel_main");
    ASSERT_NE(panel, nullptr);
    const Animation animations[] = {{"KOVAbrand", 1179.72f, 420.85f, 1, 1, 14},
                                    {"vuvure", 1600, 965.26f, 1, 1, 11},
                                    {"KOVAbrandlogo", 319.55f, 793.52f, 0.7f, 0.7f, 12},
                                    {"backglow", 959.32f, 542.54f, 0.938f, 0.7f, 10}};
    // Each animation's files sit in a folder named after it, so "KOVAbrand" loads KOVAbrand0.png,
    // KOVAbrand0.plist and KOVAbrand.ExportJson. The data is registered before Armature::create,
    // which must not return null.
    for (const Animation& animation : animations) {
        const std::string folder =
            std::string("res/animation/toma_animation/1_homepage/") + animation.name + "/";
        stage::ArmatureDataManager::getInstance()->addArmatureFileInfo(
            folder + animation.name + "0.png", folder + animation.name + "0.plist",
            folder + animation.name + ".ExportJson");
        stage::Armature* armature = stage::Armature::create(animation.name);
        ASSERT_NE(armature, nullptr) << animation.name;
        // Plays each armature's first animation from its start.
        armature->getAnimation()->playWithIndex(0);
        armature->setPosition(animation.x, animation.y);
        armature->setScaleX(animation.scaleX);
        armature->setScaleY(animation.scaleY);
        // The z values 10 to 14 stack backglow lowest and KOVAbrand highest.
        panel->addChild(armature, animation.z);
    }
    scene->addChild(layout);
    driver.runScene(scene);
    // One second of frames puts each loop a second in before the picture.
    driver.advanceSeconds(1);
    EXPECT_THAT(shots::take("home/page" + suffix), ::testing::IsEmpty());
}

TEST_P(HomeArtShots, ModeCardsOnTheirPage)
{
    const std::string suffix = GetParam();
    stage::TestDriver driver;
    shots::useBuildResources();
    stage::Scene* scene = stage::Scene::create();
    // The mode page's layout has a single file for both languages; only the cards carry the
    // suffix.
    stage::Node* layout = stage::CSLoader::createNode("res/csb/GVSelectModelLayer.csb");
    ASSERT_NE(layout, nullptr);
    scene->addChild(layout);
    for (int card = 1; card <= 3; ++card) {
        stage::Sprite* picture = stage::Sprite::create("res/other/GVselectModelLayer/card" +
                                                       std::to_string(card) + suffix + ".png");
        // The cards sit 560 pixels apart around x 960: card 1 at 400, card 2 at 960 and card 3 at
        // 1520.
        picture->setPosition(960 + (card - 2) * 560.0f, 520);
        scene->addChild(picture);
    }
    driver.runScene(scene);
    EXPECT_THAT(shots::take("home/mode_cards" + suffix), ::testing::IsEmpty());
}

// Turns the suffixes "" and "_en" into the test names "Chinese" and "English".
INSTANTIATE_TEST_SUITE_P(Languages, HomeArtShots, ::testing::Values("", "_en"),
                         [](const ::testing::TestParamInfo<const char*>& language) {
                             return std::string(language.param).empty() ? "Chinese" : "English";
                         });

}  // namespace
