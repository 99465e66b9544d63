/*
 * Checks that CSLoader turns the JSON layout files in the test data directory into node trees and
 * timelines. SetUp saves FileUtils' search paths, adds the data directory and runs a fresh scene
 * on a TestDriver. TearDown restores the saved paths, so later suites resolve files as before.
 * runScreen loads screen.csb into the scene and runs its timeline on the root, as screens do, and
 * tests then step frames with driver.advanceFrames. Errors and unknown keys are checked through
 * the driver's captured log lines, which logged searches.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/stage/cs_loader.h"
#include "platform/stage/file_utils.h"
#include "platform/stage/layer.h"
#include "platform/stage/scene.h"
#include "platform/stage/test_driver.h"
#include "platform/stage/ui_button.h"
#include "platform/stage/ui_check_box.h"
#include "platform/stage/ui_helper.h"
#include "platform/stage/ui_image_view.h"
#include "platform/stage/ui_list_view.h"
#include "platform/stage/ui_text.h"

namespace {

using namespace stage;

class LayoutLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the change because FileUtils is a process-wide singleton that outlives this
        // fixture.
        searchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(KV_TEST_DATA_DIR, true);
        scene = Scene::create();
        driver.runScene(scene);
    }
    void TearDown() override { FileUtils::getInstance()->setSearchPaths(searchPaths); }

    // Matches a fragment anywhere in any captured line, so tests need not repeat a message's
    // prefix.
    bool logged(const std::string& part) const
    {
        for (const std::string& line : driver.logLines()) {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    // The screen with its timeline running, as the game screens start theirs.
    timeline::ActionTimeline* runScreen()
    {
        // Kept in the fixture so tests can reach nodes by path after the screen is running.
        root = CSLoader::createNode("screen.csb");
        if (root == nullptr)
            return nullptr;
        scene->addChild(root);
        // The timeline is read separately from the same file and only takes effect once it runs on
        // the root; null means createTimeline failed and nothing runs.
        timeline::ActionTimeline* action = CSLoader::createTimeline("screen.csb");
        if (action != nullptr)
            root->runAction(action);
        return action;
    }

    std::vector<std::string> searchPaths;
    TestDriver driver;
    Scene* scene = nullptr;
    Node* root = nullptr;
};

// Checks one widget type at a time against the values stored in screen.csb, covering transform,
// colour, pictures, text and container settings.
TEST_F(LayoutLoaderTest, BuildsTheNodeTreeWithItsProperties)
{
    Node* screen = CSLoader::createNode("screen.csb");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getName(), "root");
    EXPECT_EQ(screen->getContentSize(), Size(1920, 1080));

    auto* panel = dynamic_cast<ui::Layout*>(screen->getChildByName("Panel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getTag(), 5);
    EXPECT_TRUE(panel->isTouchEnabled());
    EXPECT_EQ(panel->getAnchorPoint(), Vec2::ZERO);
    EXPECT_EQ(panel->getBackGroundColorType(), ui::Layout::BackGroundColorType::SOLID);
    EXPECT_EQ(panel->getBackGroundColorOpacity(), 128);
    EXPECT_EQ(panel->getChildren().front()->getName(), "box");  // z-order -1 comes first

    auto* button = dynamic_cast<ui::Button*>(ui::Helper::seekWidgetByName(screen, "confirmBtn"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getPosition(), Vec2(960, 300));
    EXPECT_EQ(button->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(button->getContentSize(), Size(300, 120));
    EXPECT_EQ(button->getScaleX(), 1.5f);
    EXPECT_EQ(button->getScaleY(), 2);
    EXPECT_EQ(button->getRotation(), 15);
    EXPECT_EQ(button->getOpacity(), 200);
    EXPECT_EQ(button->getColor(), (Color3B{10, 20, 30}));
    EXPECT_EQ(button->getNormalPicture().name, "passport/image/ok.png");
    EXPECT_EQ(button->getPressedPicture().type, ui::TextureResType::PLIST);
    EXPECT_EQ(button->getTitleText(), "OK");
    EXPECT_EQ(button->getTitleColor(), (Color3B{255, 0, 0}));
    EXPECT_EQ(button->getTitleFontSize(), 40);
    EXPECT_TRUE(button->isTouchEnabled());

    auto* text = dynamic_cast<ui::Text*>(panel->getChildByName("box"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "你好");
    EXPECT_EQ(text->getTextColor(), (Color4B{243, 93, 93, 255}));
    EXPECT_EQ(text->getContentSize(), Size(600, 200));
    EXPECT_FALSE(text->isVisible());

    auto* box = dynamic_cast<ui::CheckBox*>(panel->getChildByName("manCheckBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isSelected());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->getCrossPicture().name, "tick.png");

    auto* list = dynamic_cast<ui::ListView*>(panel->getChildByName("languageListView"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getItems().size(), 2u);
    EXPECT_EQ(list->getItemsMargin(), 45);
    EXPECT_FALSE(list->isScrollBarEnabled());
    EXPECT_NE(dynamic_cast<ui::ImageView*>(list->getItem(0)), nullptr);
    // Items stack down from the top of a 200-high list: taking away the first item's 50, the 45
    // margin and this item's 50 leaves its bottom at 55, and adding 25 puts its position at its
    // middle, 80.
    EXPECT_EQ(list->getItem(1)->getPosition().y, 200 - 50 - 45 - 50 + 25);

    auto* scroll = dynamic_cast<ui::ScrollView*>(panel->getChildByName("wordScrollView"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->getInnerContainerSize(), Size(800, 3000));
    EXPECT_TRUE(scroll->isBounceEnabled());
    EXPECT_NE(scroll->getInnerContainer()->getChildByName("words"), nullptr);

    EXPECT_EQ(screen->findByPath("Particle")->getPosition(), Vec2(5, 6));
}

// Each file must make createNode return null and log its message. The cases cover a missing file,
// an empty name, invalid JSON, a wrongly typed value, an unknown node type and a list view with a
// non-widget item. clearLog before each case stops an earlier case's message from matching.
TEST_F(LayoutLoaderTest, RefusesMissingAndMalformedFilesWithAMessage)
{
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"csb/NoSuchLayer.csb", "no layout file csb/NoSuchLayer.csb"},
        {"", "no layout file"},
        {"broken.csb", "broken.csb is not JSON"},
        {"wrong_value.csb", "node root/ok: \"position\" must be an array of numbers"},
        {"unknown_type.csb", "node root/volume: no node type \"Slider\""},
        {"list_of_nodes.csb", "a list view's items must be widgets"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        driver.clearLog();
        EXPECT_EQ(CSLoader::createNode(c.file), nullptr);
        // On failure, prints the last log line to show what was logged instead.
        EXPECT_TRUE(logged(c.message)) << (driver.logLines().empty() ? "" : driver.logLines().back());
    }
    EXPECT_EQ(CSLoader::createTimeline("csb/NoSuchLayer.csb"), nullptr);
}

// An unknown key is logged with its node's path and skipped; loading carries on, so the child
// named ok is still built.
TEST_F(LayoutLoaderTest, LogsUnknownKeysAndLoadsTheRest)
{
    Node* screen = CSLoader::createNode("unknown_key.csb");
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(screen->getChildByName("ok"), nullptr);
    EXPECT_TRUE(logged("node root: unknown key \"colour\""));
    EXPECT_TRUE(logged("node root/ok: unknown key \"glow\""));
}

// animation1 loops over frames 0 to 59 of a 90-frame timeline. The words' scale grows linearly
// from 1 across those 59 frames, so at frame 15 it is 1 + 15/59.
TEST_F(LayoutLoaderTest, TimelinePlaysANamedAnimationInALoop)
{
    timeline::ActionTimeline* action = runScreen();
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isAnimationInfoExists("animation1"));
    EXPECT_EQ(action->getDuration(), 90);
    Node* button = root->findByPath("Panel/confirmBtn");
    Node* words = root->findByPath("Panel/wordScrollView/words");
    int loops = 0;
    action->setLastFrameCallFunc([&loops] { ++loops; });

    action->play("animation1", true);
    EXPECT_EQ(button->getPosition(), Vec2(960, 300));
    driver.advanceFrames(15);
    EXPECT_NEAR(button->getPosition().x, 975, 0.01);
    EXPECT_NEAR(words->getScaleX(), 1 + 15.0 / 59, 0.001);
    driver.advanceFrames(30);  // frame 45: the frame at 30 holds
    EXPECT_NEAR(button->getPosition().x, 990, 0.01);
    driver.advanceFrames(14);  // frame 59
    EXPECT_NEAR(button->getPosition().x, 1020, 0.01);
    EXPECT_EQ(loops, 0);
    // One frame past 59 wraps to frame 0, restores the start position and fires the last-frame
    // callback once; the loop keeps playing.
    driver.advanceFrames(1);  // back to frame 0
    EXPECT_NEAR(button->getPosition().x, 960, 0.01);
    EXPECT_EQ(loops, 1);
    EXPECT_TRUE(action->isPlaying());
}

// Played once, blink raises the box's opacity from 0 to about 128 by frame 15 and to 255 at the
// end. It then hides the box, stops at frame 90 and calls back exactly once.
TEST_F(LayoutLoaderTest, TimelinePlayedOnceStopsAtItsLastFrame)
{
    timeline::ActionTimeline* action = runScreen();
    ASSERT_NE(action, nullptr);
    Node* box = root->findByPath("Panel/box");
    int ends = 0;
    action->setLastFrameCallFunc([&ends] { ++ends; });

    action->play("blink", false);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->getOpacity(), 0);
    driver.advanceFrames(15);
    EXPECT_NEAR(box->getOpacity(), 128, 1);
    EXPECT_TRUE(box->isVisible());  // visibility holds until its next key frame
    driver.advanceFrames(20);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->getOpacity(), 255);
    EXPECT_FALSE(action->isPlaying());
    EXPECT_EQ(action->getCurrentFrame(), 90);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(root->getNumberOfRunningActions(), 1u);  // it stays, as the engine's does
}

// An unknown name only logs and leaves the action stopped. gotoFrameAndPlay(0, 9, true) loops
// frames 0 to 9, so nine frames reach 9 and one more wraps to 0. gotoFrameAndPause(30) holds frame
// 30 while frames pass and applies its keyed values, moving the button to 990.
TEST_F(LayoutLoaderTest, TimelinePlaysAnyFrameRangeAndIgnoresUnknownNames)
{
    timeline::ActionTimeline* action = runScreen();
    ASSERT_NE(action, nullptr);
    action->play("missing", true);
    EXPECT_FALSE(action->isPlaying());
    EXPECT_TRUE(logged("no animation \"missing\""));

    action->gotoFrameAndPlay(0, 9, true);
    driver.advanceFrames(9);
    EXPECT_EQ(action->getCurrentFrame(), 9);
    driver.advanceFrames(1);
    EXPECT_EQ(action->getCurrentFrame(), 0);
    action->gotoFrameAndPause(30);
    driver.advanceFrames(5);
    EXPECT_EQ(action->getCurrentFrame(), 30);
    EXPECT_NEAR(root->findByPath("Panel/confirmBtn")->getPositionX(), 990, 0.01);
}

}  // namespace
