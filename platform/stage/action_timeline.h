// ActionTimeline: the key-frame animation of a layout file, run on the file's root node. It
// plays frame ranges (named animations or any range) at the file's frame rate, once or in a
// loop, setting the key-framed properties of the nodes below the root. It never ends by
// itself: it stays on the node until stopped, paused at the last frame of a range played once.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/stage/action.h"
#include "platform/stage/node.h"

namespace stage::timeline {

struct AnimationInfo {
    std::string name;
    int startIndex = 0;
    int endIndex = 0;
};

// The properties a key frame can set.
enum class Property { POSITION, SCALE, ROTATION, OPACITY, COLOR, VISIBLE };

struct KeyFrame {
    int frame = 0;
    std::vector<float> values;  // position x y, scale x y, rotation, opacity, colour r g b, visible 0/1
    bool tween = true;          // move linearly towards the next key frame; false: hold
};

// One property of one node. The node is given by its place in the layout tree: the index of
// a depth-first walk from the root (0), as layoutChildren() lists children.
struct Track {
    int nodeIndex = 0;
    Property property = Property::POSITION;
    std::vector<KeyFrame> frames;  // by frame
};

class ActionTimeline : public Action {
public:
    static constexpr float kDefaultFrameRate = 60;

    ActionTimeline() = default;  // public for createObject<>; create() is the way to get one
    static ActionTimeline* create();
    bool init() { return true; }
    ActionTimeline* clone() const override;

    // Building (the layout loader)
    void addAnimationInfo(const AnimationInfo& info);
    void addTrack(Track track);
    float getFrameRate() const { return frameRate_; }
    // Fails (logged) for a rate that is not positive.
    void setFrameRate(float framesPerSecond);
    // Last frame index of the timeline.
    int getDuration() const { return duration_; }
    void setDuration(int frames) { duration_ = frames; }

    // Animations
    bool isAnimationInfoExists(const std::string& name) const { return animations_.count(name) != 0; }
    // A default info (name "") when absent.
    AnimationInfo getAnimationInfo(const std::string& name) const;
    // Plays the named range; an unknown name is logged and nothing changes.
    void play(const std::string& animationName, bool loop);

    // Playing (frame indexes, clamped to the timeline)
    void gotoFrameAndPlay(int startIndex);  // to the last frame, looping
    void gotoFrameAndPlay(int startIndex, bool loop);
    void gotoFrameAndPlay(int startIndex, int endIndex, bool loop);
    void gotoFrameAndPause(int startIndex);
    void pause() { playing_ = false; }
    void resume() { playing_ = true; }
    bool isPlaying() const { return playing_; }
    int getCurrentFrame() const { return int(currentFrame_); }
    int getStartFrame() const { return startFrame_; }
    int getEndFrame() const { return endFrame_; }
    bool isLoop() const { return loop_; }
    float getTimeSpeed() const { return timeSpeed_; }
    void setTimeSpeed(float speed) { timeSpeed_ = speed; }
    // Called each time the played range reaches its last frame (every loop).
    void setLastFrameCallFunc(std::function<void()> callback) { lastFrameCallback_ = std::move(callback); }
    void clearLastFrameCallFunc() { lastFrameCallback_ = nullptr; }

    // Action
    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override { return false; }
    void step(float dt) override;

    // The children a layout's depth-first walk visits: a scroll view's are those of its inner
    // container.
    static const std::vector<Node*>& layoutChildren(const Node* node);

private:
    void applyFrame(double frame);
    void bindNodes(Node* root);

    std::map<std::string, AnimationInfo> animations_;
    std::vector<Track> tracks_;
    std::vector<RefPtr<Node>> trackNodes_;  // per track, while running; null when not found
    float frameRate_ = kDefaultFrameRate;
    int duration_ = 0;
    double currentFrame_ = 0;
    int startFrame_ = 0;
    int endFrame_ = 0;
    bool loop_ = false;
    bool playing_ = false;
    float timeSpeed_ = 1;
    std::function<void()> lastFrameCallback_;
};

}  // namespace stage::timeline
