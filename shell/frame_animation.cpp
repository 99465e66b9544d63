/*
 * Registers numbered-frame animations under a name in the stage's animation cache and toggles one
 * helper object held in a function-local static.
 */
#include "shell/frame_animation.h"

#include <memory>

#include "platform/stage/animation.h"

void createAnimation(const std::string& name, const std::string& framePrefix, int count, float delayPerUnit,
                     bool restoreOriginalFrame)
{
    auto* animation = stage::Animation::create();
    // Frames count from 1, so a count of 3 adds prefix1.png, prefix2.png and prefix3.png in that
    // order.
    for (int frame = 1; frame <= count; ++frame) {
        animation->addSpriteFrameWithFile(framePrefix + std::to_string(frame) + ".png");
    }
    animation->setRestoreOriginalFrame(restoreOriginalFrame);
    animation->setDelayPerUnit(delayPerUnit);
    stage::AnimationCache::getInstance()->addAnimation(animation, name);
}

AnimationHelper* AnimationHelper::toggleInstance()
{
    static std::unique_ptr<AnimationHelper> instance;
    if (instance) {
        // Every second call destroys the helper, so a pointer returned by the call before it
        // dangles.
        instance.reset();
        return nullptr;
    }
    instance = std::make_unique<AnimationHelper>();
    return instance.get();
}
