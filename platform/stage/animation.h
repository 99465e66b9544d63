// Frame animations: sprite frames (a picture file and a rectangle of it), animations over
// frame lists, the process-wide animation cache, and the interface a node implements to
// show frames (the later Sprite does).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/stage/geometry.h"
#include "platform/stage/ref.h"

namespace stage {

class SpriteFrame : public Ref {
public:
    // rect Rect::ZERO: the whole picture.
    static SpriteFrame* create(const std::string& fileName, const Rect& rect);
    const std::string& getTextureFileName() const { return fileName_; }
    const Rect& getRect() const { return rect_; }

private:
    SpriteFrame() = default;
    std::string fileName_;
    Rect rect_;
};

// A node that can show a sprite frame; Animate drives it.
class FrameDisplay {
public:
    virtual ~FrameDisplay() = default;
    virtual void setSpriteFrame(SpriteFrame* frame) = 0;
    virtual SpriteFrame* getSpriteFrame() const = 0;
};

class Animation : public Ref {
public:
    static Animation* create();
    static Animation* createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned int loops = 1);
    ~Animation() override;

    // Frames, each one delay unit long.
    void addSpriteFrame(SpriteFrame* frame);
    void addSpriteFrameWithFile(const std::string& fileName);
    const std::vector<SpriteFrame*>& getFrames() const { return frames_; }
    float getDelayPerUnit() const { return delayPerUnit_; }
    void setDelayPerUnit(float seconds) { delayPerUnit_ = seconds; }
    unsigned int getLoops() const { return loops_; }
    void setLoops(unsigned int loops) { loops_ = loops; }
    // Put the frame that was shown before back when the animation ends.
    bool getRestoreOriginalFrame() const { return restoreOriginalFrame_; }
    void setRestoreOriginalFrame(bool restore) { restoreOriginalFrame_ = restore; }
    // Frames x delay per unit x loops.
    float getDuration() const;
    Animation* clone() const;

private:
    Animation() = default;
    std::vector<SpriteFrame*> frames_;  // retained
    float delayPerUnit_ = 0;
    unsigned int loops_ = 1;
    bool restoreOriginalFrame_ = false;
};

class AnimationCache {
public:
    static AnimationCache* getInstance();
    static void destroyInstance();
    ~AnimationCache();

    // Replaces an animation of the same name.
    void addAnimation(Animation* animation, const std::string& name);
    Animation* getAnimation(const std::string& name) const;  // null when absent
    void removeAnimation(const std::string& name);

private:
    AnimationCache() = default;
    std::map<std::string, RefPtr<Animation>> animations_;
};

}  // namespace stage
