/*
 * Checks that createAnimation stores an animation in the shared cache under the given name, built
 * from frames numbered 1 to the count with .png appended. Also checks that
 * AnimationHelper::toggleInstance alternates between an object and null.
 */
#include "shell/frame_animation.h"

#include <gtest/gtest.h>

#include "platform/stage/animation.h"
#include "platform/stage/test_driver.h"

namespace {

TEST(FrameAnimation, CachesTheNumberedFramesUnderTheName)
{
    stage::TestDriver driver;
    // Arguments are the name, the path prefix, the frame count, the delay per frame and whether
    // the original frame is restored.
    createAnimation("x", "a/b", 3, 0.1f, true);
    const stage::Animation* animation = stage::AnimationCache::getInstance()->getAnimation("x");
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(animation->getFrames().size(), 3u);
    EXPECT_EQ(animation->getFrames()[0]->getTextureFileName(), "a/b1.png");
    EXPECT_EQ(animation->getFrames()[2]->getTextureFileName(), "a/b3.png");
    EXPECT_FLOAT_EQ(animation->getDelayPerUnit(), 0.1f);
    EXPECT_TRUE(animation->getRestoreOriginalFrame());

    // A count of zero still caches an animation, just one with no frames.
    createAnimation("empty", "a/b", 0, 0.1f, false);
    ASSERT_NE(stage::AnimationCache::getInstance()->getAnimation("empty"), nullptr);
    EXPECT_TRUE(stage::AnimationCache::getInstance()->getAnimation("empty")->getFrames().empty());
    driver.advanceFrames(1);
    // Clears the shared cache so its entries do not reach other tests.
    stage::AnimationCache::destroyInstance();
}

TEST(FrameAnimation, TheHelperTogglesBetweenAnObjectAndNull)
{
    EXPECT_NE(AnimationHelper::toggleInstance(), nullptr);
    EXPECT_EQ(AnimationHelper::toggleInstance(), nullptr);
    EXPECT_NE(AnimationHelper::toggleInstance(), nullptr);
    EXPECT_EQ(AnimationHelper::toggleInstance(), nullptr);
}

}  // namespace
