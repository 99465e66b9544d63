/*
 * Tests the single-game result screen: a grade picture chosen by accuracy, a hexagon chart of six
 * rates, the count texts, and the buttons and keys that lead to other screens. A fixture swaps
 * each target screen for a named empty layer and records the arguments those makers get. Tests
 * then check the result by that name. Each test changes the score record first, then calls show(),
 * which builds the screen from it.
 */
#include "play/game_over_layer.h"

#include "platform/stage/draw_node.h"
#include "platform/stage/scene.h"
#include "platform/stage/ui_image_view.h"
#include "platform/stage/ui_text.h"
#include "shell/game_manager.h"
#include "shell/gv_scene.h"
#include "tests/support/screen_fixture/screen_test.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// The one sound expected when leaving by Back, Home or Escape.
const std::string kClick = "res/audio/Buttonclick.mp3";

// A layer that stands in for a screen the result screen leads to, named after it.
stage::Layer* screenNamed(const std::string& name)
{
    stage::Layer* layer = stage::Layer::create();
    layer->setName(name);
    return layer;
}

class GameOverLayerTest : public ScreenTest {
protected:
    // Each maker returns a layer whose name the checks compare against. The course-list and game
    // makers also store their argument for later checks.
    GameOverLayerTest()
    {
        screenMakers().homePage = [] { return screenNamed("home"); };
        screenMakers().freePlayList = [] { return screenNamed("freePlayList"); };
        screenMakers().courseList = [this](bool levelTab) {
            courseListLevelTab = levelTab;
            return screenNamed("courseList");
        };
        screenMakers().fallingNotesGame = [this](const SongRecord& song) {
            restartedSong = song;
            return screenNamed("fallingNotesGame");
        };
        screenMakers().staffGame = [this](const SongRecord& song) {
            restartedSong = song;
            return screenNamed("staffGame");
        };
        // The counts are all different, so a label showing the wrong count fails. Accuracy 90.38
        // falls in the 90–95 band, so the grade expected below is "s".
        record.score = 1234;
        record.perfectCount = 40;
        record.goodCount = 7;
        record.badCount = 2;
        record.missCount = 3;
        record.accuracy = 90.38f;
        record.song.songName = "Toy March";
    }

    // Builds a new scene and layer from the current record each time, so loops can edit the record
    // between calls.
    GVSIngleGameOverLayer* show()
    {
        auto* scene = stage::Scene::create();
        auto* layer = GVSIngleGameOverLayer::create(record);
        scene->addChild(layer);
        driver.runScene(scene);
        return layer;
    }

    // The name of the screen the running scene shows now.
    std::string shownScreen()
    {
        const auto& children = driver.getRunningScene()->getChildren();
        for (const stage::Node* child : children) {
            if (!child->getName().empty())
                return child->getName();
        }
        return "";
    }

    ScoreRecord record;
    // Left empty when the course list is never built, which tells that apart from a false tab
    // argument.
    std::optional<bool> courseListLevelTab;
    SongRecord restartedSong;
};

TEST(GameOverGrades, AccuracyChoosesTheGradePicture)
{
    // Lower bounds are inclusive: 95 is "ss" but 94.99 is "s". Only exactly 100 gives "sss", and
    // anything under 65 gives "f".
    const std::vector<std::pair<float, const char*>> cases = {
        {100, "sss"}, {99.99f, "ss"}, {95, "ss"}, {94.99f, "s"}, {90, "s"},     {89.99f, "a"}, {85, "a"},
        {80, "b"},    {75, "c"},      {70, "d"},  {65, "e"},     {64.99f, "f"}, {0, "f"},
    };
    for (const auto& [accuracy, grade] : cases) {
        EXPECT_EQ(GVSIngleGameOverLayer::gradePicture(accuracy),
                  std::string("res/image/GVSIngleGameOverLayer/jiesuan-") + grade + ".png")
            << accuracy;
    }
}

TEST(GameOverChart, RatesSpanTheHexagonFrom27To135Pixels)
{
    const stage::Vec2 centre = GVSIngleGameOverLayer::chartCentre();
    EXPECT_NEAR(centre.x, 116.91f, 0.01f);
    EXPECT_EQ(centre.y, 135);
    // With all six rates equal, every corner lies at the same distance: 27 pixels for rate 0 and
    // 135 for rate 100.
    for (const float rate : {0.0f, 100.0f}) {
        ScoreRecord record;
        record.rate1 = record.rate2 = record.rate3 = record.rate4 = record.rate5 = record.rate6 = rate;
        for (const stage::Vec2& corner : GVSIngleGameOverLayer::chartCorners(record))
            EXPECT_NEAR(corner.distance(centre), rate == 0 ? 27 : 135, 1e-3) << rate;
    }
    // Only rate3 is 100 here, so corner 0 points straight up to 135. Corner 3, for rate1, sits 27
    // below the centre, and corner 1, at rate 0, is 27 away.
    ScoreRecord top;
    top.rate3 = 100;
    const auto corners = GVSIngleGameOverLayer::chartCorners(top);
    EXPECT_NEAR(corners[0].x, centre.x, 1e-4);
    EXPECT_NEAR(corners[0].y - centre.y, 135, 1e-4);
    EXPECT_NEAR(corners[3].y - centre.y, -27, 1e-4);  // rate1 straight down
    EXPECT_NEAR(corners[1].distance(centre), 27, 1e-4);
}

TEST_F(GameOverLayerTest, ShowsTheCountsScoreGradeAndChart)
{
    GVSIngleGameOverLayer* layer = show();
    // Reads a text label under the bottom panel by its name.
    const auto text = [&](const std::string& name) {
        return dynamic_cast<stage::ui::Text*>(driver.find("Panel_main/Sprite_bottom/" + name))->getString();
    };
    EXPECT_EQ(text("Text_rate"), "1234");
    EXPECT_EQ(text("Text_perfect"), "40");
    EXPECT_EQ(text("Text_good"), "7");
    EXPECT_EQ(text("Text_bad"), "2");
    EXPECT_EQ(text("Text_miss"), "3");
    const auto* grade = dynamic_cast<stage::ui::ImageView*>(driver.find("Panel_main/Image_rate"));
    ASSERT_NE(grade, nullptr);
    EXPECT_EQ(grade->getPicture().name, "res/image/GVSIngleGameOverLayer/jiesuan-s.png");
    ASSERT_NE(layer->chartNode(), nullptr);
    EXPECT_EQ(layer->chartNode()->getName(), "liuwei");
    const auto* chart = dynamic_cast<stage::DrawNode*>(layer->chartNode()->getChildByName("chart"));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->getShapeCount(), 4u);  // a hexagon in four triangles
}

TEST_F(GameOverLayerTest, BackAndHomeButtonsAndEscapeLeadHome)
{
    for (const char* way : {"Button_back", "Button_gohome", "Escape"}) {
        SCOPED_TRACE(way);
        // Cleared on each pass so only the sound from that exit is counted.
        sounds.played.clear();
        show();
        if (std::string(way) == "Escape")
            driver.pressKey(stage::EventKeyboard::KeyCode::KEY_ESCAPE);
        else
            ASSERT_TRUE(driver.tap(std::string("Panel_main/") + way));
        // The screen change is checked only after one frame has run.
        driver.advanceFrames(1);
        EXPECT_EQ(shownScreen(), "home");
        EXPECT_THAT(sounds.played, testing::ElementsAre(kClick));
    }
}

TEST_F(GameOverLayerTest, OtherKeysDoNothing)
{
    show();
    driver.pressKey(stage::EventKeyboard::KeyCode::KEY_ENTER);
    driver.pressKey(stage::EventKeyboard::KeyCode::KEY_A);
    driver.advanceFrames(1);
    EXPECT_EQ(driver.getRunningScene()->getChildren().front()->getChildrenCount(), 1u);  // still the layout
    EXPECT_TRUE(sounds.played.empty());
}

TEST_F(GameOverLayerTest, ChooseMusicReturnsToTheListTheSongCameFrom)
{
    // Practice 3 leads to the course list with its level-tab argument true. Practice 1 leads to
    // the free-play list and never sets the tab.
    for (const int practice : {1, 3}) {
        record.song.practice = practice;
        // Reset so a value from an earlier pass cannot pass this one.
        courseListLevelTab.reset();
        show();
        ASSERT_TRUE(driver.tap("Panel_main/Button_chooseMusci"));
        driver.advanceFrames(1);
        // The new screen must sit inside a GVScene.
        EXPECT_NE(dynamic_cast<GVScene*>(driver.getRunningScene()), nullptr);
        EXPECT_EQ(shownScreen(), practice == 3 ? "courseList" : "freePlayList");
        EXPECT_EQ(courseListLevelTab, practice == 3 ? std::optional<bool>(true) : std::nullopt);
    }
}

TEST_F(GameOverLayerTest, RestartPlaysTheSameSongInTheSameGameWithoutAClick)
{
    // Value 0 restarts the falling-notes game and 1 the staff game. Both must get the same song.
    for (const int staffGame : {0, 1}) {
        record.song.staffGame = staffGame;
        show();
        ASSERT_TRUE(driver.tap("Panel_main/Button_restart"));
        driver.advanceFrames(1);
        EXPECT_EQ(shownScreen(), staffGame == 0 ? "fallingNotesGame" : "staffGame");
        EXPECT_EQ(restartedSong.songName, "Toy March");
        EXPECT_EQ(restartedSong.staffGame, staffGame);
        // The played list is not cleared here, so any click on either pass fails the test.
        EXPECT_TRUE(sounds.played.empty());
    }
}

}  // namespace
