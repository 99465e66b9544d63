/*
 * Builds sprite frames and frame animations as autoreleased reference-counted objects, and keeps
 * the process-wide cache of named animations. An animation retains each frame it is given and
 * releases them all when it is destroyed, so the frames live as long as the animation does. The
 * cache is made on the first getInstance call and holds its animations through RefPtr until they
 * are removed or replaced, or until destroyInstance drops the whole cache.
 */
#include "platform/stage/animation.h"

#include <memory>

namespace stage {

SpriteFrame* SpriteFrame::create(const std::string& fileName, const Rect& rect)
{
    std::unique_ptr<SpriteFrame> frame(new SpriteFrame());
    frame->fileName_ = fileName;
    frame->rect_ = rect;
    return autoreleased(std::move(frame));
}

Animation* Animation::create()
{
    std::unique_ptr<Animation> animation(new Animation());
    return autoreleased(std::move(animation));
}

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned int loops)
{
    Animation* animation = create();
    for (SpriteFrame* frame : frames)
        animation->addSpriteFrame(frame);
    animation->delayPerUnit_ = delayPerUnit;
    animation->loops_ = loops;
    return animation;
}

Animation::~Animation()
{
    for (SpriteFrame* frame : frames_)
        frame->release();
}

void Animation::addSpriteFrame(SpriteFrame* frame)
{
    // A null frame is skipped, so the frame count and the duration count only real frames.
    if (!frame)
        return;
    frame->retain();
    frames_.push_back(frame);
}

void Animation::addSpriteFrameWithFile(const std::string& fileName)
{
    addSpriteFrame(SpriteFrame::create(fileName, Rect::ZERO));
}

float Animation::getDuration() const
{
    // Example: 4 frames at 0.1 s with 2 loops last 0.8 s; loops 0 gives 0.
    return float(frames_.size()) * delayPerUnit_ * float(loops_);
}

Animation* Animation::clone() const
{
    // The copy goes through addSpriteFrame, so it shares and retains the same frame objects rather
    // than copying them.
    Animation* copy = createWithSpriteFrames(frames_, delayPerUnit_, loops_);
    copy->restoreOriginalFrame_ = restoreOriginalFrame_;
    return copy;
}

namespace {
std::unique_ptr<AnimationCache>& animationCacheInstance()
{
    static std::unique_ptr<AnimationCache> instance;
    return instance;
}
}  // namespace

AnimationCache* AnimationCache::getInstance()
{
    auto& instance = animationCacheInstance();
    if (!instance)
        instance.reset(new AnimationCache());
    return instance.get();
}

void AnimationCache::destroyInstance()
{
    animationCacheInstance().reset();
}

AnimationCache::~AnimationCache() = default;

void AnimationCache::addAnimation(Animation* animation, const std::string& name)
{
    if (animation)
        animations_[name] = animation;
}

Animation* AnimationCache::getAnimation(const std::string& name) const
{
    auto found = animations_.find(name);
    return found == animations_.end() ? nullptr : found->second.get();
}

void AnimationCache::removeAnimation(const std::string& name)
{
    animations_.erase(name);
}

}  // namespace stage
