/*
 * Drives key-framed node properties from a frame counter. startWithTarget binds each track to a
 * node by walking the root's layout tree depth-first, and holds the nodes through RefPtr until
 * stop. step advances the fractional frame by dt times frame rate times time speed, then wraps or
 * clamps it to the played range. applyFrame then interpolates every bound track at that frame and
 * writes the values to its node. The gotoFrame methods set the range and apply its first frame at
 * once.
 */
#include "platform/stage/action_timeline.h"

#include <algorithm>
#include <cmath>

#include "platform/stage/log.h"
#include "platform/stage/ui_scroll_view.h"

namespace stage::timeline {
namespace {

std::uint8_t toByte(float value)
{
    // Clamps before rounding: 127.6 gives 128 and 300 gives 255.
    return std::uint8_t(std::lround(std::clamp(value, 0.0f, 255.0f)));
}

void applyValues(Node* node, Property property, const std::vector<float>& values)
{
    switch (property) {
    case Property::POSITION:
        node->setPosition(Vec2(values[0], values[1]));
        break;
    case Property::SCALE:
        node->setScaleX(values[0]);
        node->setScaleY(values[1]);
        break;
    case Property::ROTATION:
        node->setRotation(values[0]);
        break;
    case Property::OPACITY:
        node->setOpacity(toByte(values[0]));
        break;
    case Property::COLOR:
        node->setColor(Color3B{toByte(values[0]), toByte(values[1]), toByte(values[2])});
        break;
    case Property::VISIBLE:
        node->setVisible(values[0] != 0);
        break;
    }
}

// The values of a track at frame; false before its first key frame.
bool valuesAt(const Track& track, double frame, std::vector<float>& values)
{
    const auto& frames = track.frames;
    if (frames.empty() || frame < frames.front().frame)
        return false;
    // With keys at frames 0, 10 and 20 and frame 12.5, next is the key at 20 and from is the key
    // at 10, so t below is 0.25.
    auto next = std::upper_bound(frames.begin(), frames.end(), frame,
                                 [](double at, const KeyFrame& key) { return at < key.frame; });
    const KeyFrame& from = *(next - 1);
    values = from.values;
    // Past the last key, on a hold key, or for visibility, the earlier key's values are kept
    // unchanged.
    if (next == frames.end() || !from.tween || track.property == Property::VISIBLE)
        return true;
    const double t = (frame - from.frame) / double(next->frame - from.frame);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = float(from.values[i] + (next->values[i] - from.values[i]) * t);
    }
    return true;
}

void collectDepthFirst(Node* node, std::vector<Node*>& nodes)
{
    nodes.push_back(node);
    // Pre-order, so the root is index 0 and a node's descendants follow it before its next
    // sibling.
    for (Node* child : ActionTimeline::layoutChildren(node))
        collectDepthFirst(child, nodes);
}

}  // namespace

ActionTimeline* ActionTimeline::create()
{
    return createObject<ActionTimeline>();
}

ActionTimeline* ActionTimeline::clone() const
{
    ActionTimeline* copy = create();
    copy->animations_ = animations_;
    copy->tracks_ = tracks_;
    copy->frameRate_ = frameRate_;
    copy->duration_ = duration_;
    copy->timeSpeed_ = timeSpeed_;
    copy->lastFrameCallback_ = lastFrameCallback_;
    return copy;
}

const std::vector<Node*>& ActionTimeline::layoutChildren(const Node* node)
{
    if (const auto* scrollView = dynamic_cast<const ui::ScrollView*>(node)) {
        return scrollView->getInnerContainer()->getChildren();
    }
    return node->getChildren();
}

// Building

void ActionTimeline::addAnimationInfo(const AnimationInfo& info)
{
    animations_[info.name] = info;
}

void ActionTimeline::addTrack(Track track)
{
    // valuesAt relies on ascending frames for its binary search; std::sort does not keep the order
    // of keys that share a frame.
    std::sort(track.frames.begin(), track.frames.end(),
              [](const KeyFrame& a, const KeyFrame& b) { return a.frame < b.frame; });
    tracks_.push_back(std::move(track));
}

void ActionTimeline::setFrameRate(float framesPerSecond)
{
    // Written as a negation so that NaN is rejected as well.
    if (!(framesPerSecond > 0)) {
        log("stage: a timeline's frame rate must be positive, not %g", double(framesPerSecond));
        return;
    }
    frameRate_ = framesPerSecond;
}

// Animations

AnimationInfo ActionTimeline::getAnimationInfo(const std::string& name) const
{
    const auto found = animations_.find(name);
    return found == animations_.end() ? AnimationInfo() : found->second;
}

void ActionTimeline::play(const std::string& animationName, bool loop)
{
    const auto found = animations_.find(animationName);
    if (found == animations_.end()) {
        log("stage: the timeline has no animation \"%s\"", animationName.c_str());
        return;
    }
    gotoFrameAndPlay(found->second.startIndex, found->second.endIndex, loop);
}

// Playing

void ActionTimeline::gotoFrameAndPlay(int startIndex)
{
    gotoFrameAndPlay(startIndex, true);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, bool loop)
{
    gotoFrameAndPlay(startIndex, duration_, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, bool loop)
{
    startFrame_ = std::clamp(startIndex, 0, duration_);
    // An end before the start becomes the start: with duration 30, the range (10, 5) plays only
    // frame 10.
    endFrame_ = std::clamp(endIndex, startFrame_, duration_);
    loop_ = loop;
    playing_ = true;
    currentFrame_ = startFrame_;
    applyFrame(currentFrame_);
}

void ActionTimeline::gotoFrameAndPause(int startIndex)
{
    startFrame_ = std::clamp(startIndex, 0, duration_);
    endFrame_ = duration_;
    playing_ = false;
    currentFrame_ = startFrame_;
    applyFrame(currentFrame_);
}

// Action

void ActionTimeline::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    bindNodes(target);
    if (playing_)
        applyFrame(currentFrame_);
}

void ActionTimeline::stop()
{
    trackNodes_.clear();
    Action::stop();
}

void ActionTimeline::bindNodes(Node* root)
{
    std::vector<Node*> nodes;
    collectDepthFirst(root, nodes);
    trackNodes_.clear();
    for (const Track& track : tracks_) {
        const bool found = track.nodeIndex >= 0 && std::size_t(track.nodeIndex) < nodes.size();
        // An index outside the tree binds null, and applyFrame skips that track.
        trackNodes_.emplace_back(found ? nodes[std::size_t(track.nodeIndex)] : nullptr);
    }
}

void ActionTimeline::step(float dt)
{
    if (!playing_)
        return;
    const RefPtr<ActionTimeline> keep(this);  // the callback may stop the timeline
    currentFrame_ += double(dt) * frameRate_ * timeSpeed_;
    bool reachedEnd = false;
    if (loop_) {
        // Each frame of the range shows for one frame time, the last one included.
        const double period = endFrame_ - startFrame_ + 1;
        while (currentFrame_ >= startFrame_ + period) {
            currentFrame_ -= period;
            reachedEnd = true;
        }
    } else if (currentFrame_ >= endFrame_) {
        currentFrame_ = endFrame_;
        playing_ = false;
        reachedEnd = true;
    }
    // In a loop the frame can lie between endFrame_ and endFrame_ plus 1, which shows as the last
    // frame.
    applyFrame(std::min(currentFrame_, double(endFrame_)));
    if (reachedEnd && lastFrameCallback_) {
        // Called through a copy so the callback can replace or clear lastFrameCallback_ while it
        // runs.
        const std::function<void()> callback = lastFrameCallback_;
        callback();
    }
}

void ActionTimeline::applyFrame(double frame)
{
    std::vector<float> values;
    for (std::size_t i = 0; i < trackNodes_.size(); ++i) {
        // Before a track's first key frame, its node is left as it is.
        if (trackNodes_[i] && valuesAt(tracks_[i], frame, values))
            applyValues(trackNodes_[i].get(), tracks_[i].property, values);
    }
}

}  // namespace stage::timeline
