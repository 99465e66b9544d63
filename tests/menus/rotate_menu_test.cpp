/*
 * Tests the rotating card menu in two parts. The first part covers the carousel helpers: they
 * place each card from an angle, find the front card, settle a drag on a step and tell a tap from
 * a drag. The second part drives a RotateMenu of three cards with taps and drags. Each card sits
 * one unitAngle further along a shared angle, and the drag, settle and front-index checks are
 * chained so that a settled angle shows the card the menu selects. The menu tests check that only
 * the settled front card runs its action and that a leaving menu ignores input.
 */
#include "menus/rotate_menu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/stage/scene.h"
#include "platform/stage/test_driver.h"

namespace {

const float kPi = std::acos(-1.0f);
const float kThird = 2 * kPi / 3;  // the step of three cards
const stage::Size kWindow(1920, 1080);

TEST(CarouselGeometry, PlacesCardsOnTheEllipseWithDepthColourAndScaleFromTheAngle)
{
    // Every row fits a card angle of index × unitAngle + angle, with x = 960 + 480·sin, y = 540 −
    // 5.4·cos, scale 0.9 + 0.3·cos and brightness 155 + 100·cos. For example, card 1 at 2π/3 has
    // cos −0.5, which gives scale 0.75 and brightness 105. The z order is minus the truncated y,
    // so the front card, which has the smallest y, gets the highest z order.
    const struct {
        int index;
        float unitAngle, angle;
        float x, y;
        int zOrder, brightness;
        float scale;
    } cases[] = {
        {0, kThird, 0, 960, 534.6f, -534, 255, 1.2f},  // the front
        {1, kThird, 0, 960 + 480 * std::sqrt(3.0f) / 2, 542.7f, -542, 105, 0.75f},
        {2, kThird, 0, 960 - 480 * std::sqrt(3.0f) / 2, 542.7f, -542, 105, 0.75f},
        {0, kThird, kPi, 960, 545.4f, -545, 55, 0.6f},  // the back
        {1, kPi / 2, kPi / 2, 960, 545.4f, -545, 55, 0.6f},
        {3, kPi / 2, 0, 480, 540, -540, 155, 0.9f},  // the side
    };
    for (const auto& item : cases) {
        const auto placement = carousel::placeCard(item.index, item.unitAngle, item.angle, kWindow);
        SCOPED_TRACE(testing::Message() << item.index << " at " << item.angle);
        EXPECT_NEAR(placement.position.x, item.x, 0.01);
        EXPECT_NEAR(placement.position.y, item.y, 0.01);
        EXPECT_EQ(placement.zOrder, item.zOrder);
        EXPECT_NEAR(placement.brightness, item.brightness, 1);  // a truncated float
        EXPECT_NEAR(placement.scale, item.scale, 1e-5);
    }
}

TEST(CarouselGeometry, FindsTheFrontCardAlsoBeyondAWholeTurn)
{
    // With three cards, an angle of one step brings card 2 to the front, not card 1, so the front
    // index counts down as the angle grows. A whole turn changes nothing, and a small negative
    // angle rounds to card 0. One card, or zero cards with a zero step, gives 0.
    const struct {
        float angle, unitAngle;
        int count, front;
    } cases[] = {
        {0, kThird, 3, 0},        {kThird, kThird, 3, 2}, {2 * kThird, kThird, 3, 1},
        {2 * kPi, kThird, 3, 0},  {-0.5f, kThird, 3, 0},  {2 * kPi + 1.5f * kThird, kThird, 3, 2},
        {kPi / 2, kPi / 2, 4, 3}, {0, 2 * kPi, 1, 0},     {1, 0, 0, 0},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(carousel::frontIndex(item.angle, item.unitAngle, item.count), item.front)
            << item.angle << " of " << item.count;
    }
}

TEST(CarouselGeometry, SettlesOnTheNextStepAfterAThirdOfAStepAndBackBelowIt)
{
    const struct {
        float from, steps;  // drag of steps, negative to the left
        float settled;
    } cases[] = {
        {0, 0.4f, kThird},
        {0, 0.3f, 0},
        {0, -0.4f, 2 * kThird},
        {0, -0.3f, 2 * kPi},
        {kThird, 0.4f, 2 * kThird},
        {kThird, -0.4f, 0},
        {kThird, -0.3f, kThird},
        {2 * kThird, 0.9f, 2 * kPi},
        {0, 0, 0},
    };
    for (const auto& item : cases) {
        // A drag of half the window width turns the menu one step. So 0.4 steps is a 384-pixel
        // drag, giving an angle of 0.4 × 2π/3.
        const float dragX = item.steps * kWindow.width / 2;
        const float dragged = carousel::draggedAngle(item.from, dragX, kThird, kWindow.width);
        EXPECT_NEAR(dragged, item.from + item.steps * kThird, 1e-5);
        // A drag of 0.4 steps carries on to the next step, while a drag of 0.3 falls back. A left
        // drag that settles back at the start comes out as 2π, not 0, and a drag of 0.9 steps from
        // the second step also ends at 2π.
        EXPECT_NEAR(carousel::settledAngle(dragged, kThird, dragX), item.settled, 1e-4)
            << item.from << " by " << item.steps;
    }
    // The settled angles 0 and 2π show the same card.
    EXPECT_EQ(carousel::frontIndex(2 * kPi, kThird, 3), carousel::frontIndex(0, kThird, 3));
}

TEST(CarouselGeometry, TellsATapFromADragByAWidthTwelfth)
{
    // 160 pixels is a twelfth of 1920; it is the smallest movement, in either direction, that
    // counts as a drag.
    for (float dragX : {0.0f, 159.0f, -159.0f})
        EXPECT_TRUE(carousel::isTapMovement(dragX, kThird, 1920)) << dragX;
    for (float dragX : {160.0f, -160.0f, 400.0f})
        EXPECT_FALSE(carousel::isTapMovement(dragX, kThird, 1920)) << dragX;
}

// Builds a menu at the window centre with three cards whose actions record their index. Half a
// second then passes so the cards reach their places.
class RotateMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* scene = stage::Scene::create();
        menu_ = RotateMenu::create();
        menu_->setName("menu");
        menu_->setPosition(960, 540);
        scene->addChild(menu_);
        for (int i = 0; i < 3; ++i) {
            Card* card = Card::create("res/other/none.png", [this, i] { chosen_.push_back(i); });
            card->setName("card" + std::to_string(i));
            menu_->addCard(card);
        }
        driver_.runScene(scene);
        driver_.advanceSeconds(0.5);
    }

    stage::TestDriver driver_;
    RotateMenu* menu_ = nullptr;
    std::vector<int> chosen_;
};

TEST_F(RotateMenuTest, ShowsTheFirstCardInFrontAndRunsItsActionOnATap)
{
    // After settling, card 0 is selected, at the front scale of 1.2 and full brightness.
    ASSERT_EQ(menu_->getSelected(), menu_->getCard(0));
    EXPECT_NEAR(menu_->getCard(0)->getScale(), 1.2f, 1e-5);
    EXPECT_EQ(menu_->getCard(0)->getPicture()->getColor(), stage::Color3B(255, 255, 255));
    EXPECT_EQ(menu_->getChildren().back(), menu_->getCard(0));  // drawn last, over the others

    driver_.tap("menu/card0");
    EXPECT_EQ(chosen_, std::vector<int>{0});
    // A tap beside the front card only settles the menu.
    driver_.tapAt(stage::Vec2(200, 100));
    EXPECT_EQ(chosen_, std::vector<int>{0});
    EXPECT_EQ(menu_->frontIndex(), 0);
}

TEST_F(RotateMenuTest, TurnsOneCardOnADragAndNeverTakesADragForATap)
{
    // 0.4 × 960 pixels to the right is 0.4 steps. getAngle already reads one step right after the
    // drag, and card 2 is selected once the settling has run, as frontIndex predicts.
    driver_.drag("menu/card0", stage::Vec2(0.4f * 960, 0));
    EXPECT_NEAR(menu_->getAngle(), kThird, 1e-4);
    EXPECT_TRUE(chosen_.empty());
    driver_.advanceSeconds(0.5);
    EXPECT_EQ(menu_->getSelected(), menu_->getCard(2));

    // A movement of a twelfth of the width that comes back is no tap either.
    driver_.drag("menu/card2", stage::Vec2(-160, 0));
    EXPECT_TRUE(chosen_.empty());
}

TEST_F(RotateMenuTest, IgnoresTapsOnCardsThatAreTurningAwayAndOnAMenuWhosePageIsLeaving)
{
    // A left drag of 0.4 steps settles at 2 × 2π/3, the angle that brings card 1 to the front.
    driver_.drag("menu/card0", stage::Vec2(-0.4f * 960, 0));
    // The settling runs: the card that was in front is turning away.
    driver_.tap("menu/card0");
    driver_.tap("menu/card1");
    EXPECT_TRUE(chosen_.empty());
    driver_.advanceSeconds(0.5);
    // Once the menu has settled, card 1 is in front, and a tap on it runs its action.
    driver_.tap("menu/card1");
    EXPECT_EQ(chosen_, std::vector<int>{1});

    // After setLeaving, neither a tap nor a 400-pixel drag has any effect: no action runs and card
    // 1 stays in front.
    menu_->setLeaving();
    driver_.tap("menu/card1");
    driver_.drag("menu/card1", stage::Vec2(400, 0));
    EXPECT_EQ(chosen_, std::vector<int>{1});
    EXPECT_EQ(menu_->frontIndex(), 1);
}

}  // namespace
