/*
 * Checks the message popup. GVshowMessageLayer::show adds it to the running scene with z order 999
 * and removes it one second after that call, with each popup on its own timer. popups() counts the
 * popups that are direct children of the running scene.
 */
#include "menus/gv_show_message_layer.h"

#include <gtest/gtest.h>

#include "platform/stage/scene.h"
#include "tests/support/screen_fixture/screen_test.h"

namespace {

class MessagePopupTest : public ScreenTest {
protected:
    std::size_t popups() const
    {
        std::size_t count = 0;
        for (stage::Node* node : driver.getRunningScene()->getChildren())
            count += dynamic_cast<GVshowMessageLayer*>(node) != nullptr ? 1 : 0;
        return count;
    }
};

TEST_F(MessagePopupTest, ShowsEachMessageForOneSecondFromItsOwnCall)
{
    driver.runScene(stage::Scene::create());
    GVshowMessageLayer::show("Please download the music");
    EXPECT_EQ(driver.getRunningScene()->getChildren().back()->getLocalZOrder(), 999);
    driver.advanceSeconds(0.5);
    GVshowMessageLayer::show("请下载该音乐");
    EXPECT_EQ(popups(), 2u);
    // 1.05 s after the first call, the first popup is gone while the second, shown 0.55 s ago,
    // stays. 0.5 s later the second is gone too.
    driver.advanceSeconds(0.55);
    EXPECT_EQ(popups(), 1u);
    driver.advanceSeconds(0.5);
    EXPECT_EQ(popups(), 0u);

    // It goes with its scene.
    GVshowMessageLayer::show("x");
    driver.runScene(stage::Scene::create());
    EXPECT_EQ(popups(), 0u);
}

}  // namespace
