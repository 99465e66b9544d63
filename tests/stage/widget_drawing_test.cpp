/*
 * Draws widgets with the DrawingTest fixture and checks pixels. A button whose picture is missing
 * draws a grey placeholder box with its red title inside the box's centre, and a ui::Text draws
 * light text. A separate test needs no drawing: it checks that a button made without pictures
 * takes its size from its title and counts a tap found by name through TestDriver.
 * WidgetDrawingTest adds count, which tallies the pixels in a rectangle that pass a predicate.
 */
#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "platform/stage/scene.h"
#include "platform/stage/test_driver.h"
#include "platform/stage/ui_button.h"
#include "platform/stage/ui_text.h"

using namespace stage;

class WidgetDrawingTest : public DrawingTest {
protected:
    // Pixels in area (y from the bottom) for which wanted holds.
    template <typename Predicate> int count(const Rect& area, Predicate wanted)
    {
        int found = 0;
        // Bounds are cut to int and the max edges are excluded, so Rect(14, 24, 10, 10) visits
        // exactly 100 pixels.
        for (int y = int(area.getMinY()); y < int(area.getMaxY()); ++y) {
            for (int x = int(area.getMinX()); x < int(area.getMaxX()); ++x)
                found += wanted(pixelAt(x, y)) ? 1 : 0;
        }
        return found;
    }
};

TEST_F(WidgetDrawingTest, ButtonWithAMissingPictureDrawsItsPlaceholderBoxAndItsTitleAndTextDrawsItsText)
{
    ui::Button* button = ui::Button::create("missing/ok.png");
    ASSERT_NE(button, nullptr);
    // With content adaptation off, setContentSize fixes the button at 100x60.
    button->ignoreContentAdaptWithSize(false);
    button->setContentSize(Size(100, 60));
    button->setPosition(60, 50);  // centred: 10..110 x 20..80
    button->setTitleText("OK");
    button->setTitleFontSize(28);
    button->setTitleColor(Color3B{255, 0, 0});
    scene->addChild(button);
    // Even with an empty font name the text is made and drawn.
    ui::Text* text = ui::Text::create("Hi", "", 30);
    ASSERT_NE(text, nullptr);
    text->setAnchorPoint(Vec2::ZERO);
    text->setPosition(130, 20);
    scene->addChild(text);
    render();

    // Grey here means equal red and green with blue slightly higher, by less than 20.
    const auto grey = [](Color4B c) { return c.r > 60 && c.r == c.g && c.b > c.r && c.b - c.r < 20; };
    // At least 90 of the 100 pixels in the corner square must be box grey.
    EXPECT_GT(count(Rect(14, 24, 10, 10), grey), 90);  // the box's corner, clear of the labels
    const auto red = [](Color4B c) { return c.r > 150 && c.g < 80 && c.b < 80; };
    EXPECT_GT(count(Rect(40, 30, 40, 40), red), 20);
    // The red count over the whole area equals the count within the box's central 60x60, so no red
    // lies outside it.
    EXPECT_EQ(count(Rect(0, 0, 200, 100), red), count(Rect(30, 20, 60, 60), red));  // only the centred title

    const Size textSize = text->getContentSize();
    EXPECT_GT(textSize.width, 20);
    EXPECT_GT(textSize.height, 20);
    const auto lit = [](Color4B c) { return c.r > 128 && c.g > 128 && c.b > 128; };
    // Light pixels must appear within the text's own bounds, which start at (130, 20) because the
    // anchor is zero.
    EXPECT_GT(count(Rect(130, 20, textSize.width, textSize.height), lit), 20);
}

TEST(WidgetSizing, ButtonMadeInCodeWithATitleOnlyTakesTheTitlesSizeAndCanBeTapped)
{
    TestDriver driver;
    Scene* scene = Scene::create();
    // Made with no pictures, the button's size can come only from its title.
    ui::Button* button = ui::Button::create();
    ASSERT_NE(button, nullptr);
    button->setName("go");
    button->setTitleText("Go on");
    button->setTitleFontSize(40);
    EXPECT_GT(button->getContentSize().width, 40);
    EXPECT_GT(button->getContentSize().height, 30);
    button->setPosition(400, 300);
    int clicks = 0;
    button->addClickEventListener([&clicks](Ref*) { ++clicks; });
    scene->addChild(button);
    driver.runScene(scene);

    // tap finds the button by the name set through setName.
    ASSERT_TRUE(driver.tap("go"));
    EXPECT_EQ(clicks, 1);
}
