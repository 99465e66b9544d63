#include "formkit/verification_countdown.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/stage/scene.h"
#include "platform/stage/ui_button.h"
#include "tests/support/screen_fixture/screen_test.h"

namespace {

// A get-code button on a form that runs the countdown.
class VerificationCountdownTest : public ScreenTest {
protected:
    VerificationCountdownTest()
    {
        auto* scene = stage::Scene::create();
        auto* form = stage::Node::create();
        scene->addChild(form);
        button_ = stage::ui::Button::create("button.png");
        button_->setPosition(stage::Vec2(960, 540));
        form->addChild(button_);
        countdown_.emplace(form, button_, false);
        driver.runScene(scene);
    }

    stage::ui::Button* button_ = nullptr;
    std::optional<VerificationCountdown> countdown_;
};

TEST_F(VerificationCountdownTest, AStopEndsARunningCountdownAtItsNextTickAndChangesNothingWhileIdle)
{
    // A stop while idle (a failure answer with no countdown running) leaves the next countdown
    // its whole minute.
    countdown_->stop();
    ASSERT_TRUE(countdown_->start("Chinese"));
    driver.advanceSeconds(59.5);
    EXPECT_TRUE(countdown_->isRunning());
    EXPECT_FALSE(button_->isTouchEnabled());
    driver.advanceSeconds(1);
    EXPECT_FALSE(countdown_->isRunning());
    EXPECT_TRUE(button_->isTouchEnabled());

    ASSERT_TRUE(countdown_->start("English"));
    driver.advanceSeconds(10.5);
    countdown_->stop();
    EXPECT_TRUE(countdown_->isRunning());
    driver.advanceSeconds(1);
    EXPECT_FALSE(countdown_->isRunning());
    EXPECT_TRUE(button_->isTouchEnabled());

    // The stop ended only that countdown: the next one runs its minute again.
    ASSERT_TRUE(countdown_->start("Chinese"));
    driver.advanceSeconds(59.5);
    EXPECT_TRUE(countdown_->isRunning());
}

}  // namespace
