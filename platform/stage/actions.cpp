/*
 * Implements the concrete actions on top of the interval and instant bases. Composites keep their
 * children, turn their progress t back into seconds by multiplying by their own duration, and use
 * the children's durations to decide which child to start, update, finish and stop. Tweens read
 * the target's starting state in startWithTarget and interpolate towards the end in update. Easing
 * wrappers remap t through curve() before forwarding it to an inner action. Several updates check
 * target_ after calling a child, because Action::stop clears it and a child may stop its parent.
 */
#include "platform/stage/actions.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "platform/stage/animation.h"
#include "platform/stage/log.h"
#include "platform/stage/node.h"

namespace stage {
namespace {

// Each child is cloned, so a cloned composite never shares running state with the original.
template <typename T> std::vector<T*> copiesOf(const std::vector<RefPtr<T>>& actions)
{
    std::vector<T*> copies;
    for (const RefPtr<T>& action : actions)
        copies.push_back(action->clone());
    return copies;
}

bool hasNull(const std::vector<FiniteTimeAction*>& actions)
{
    return std::find(actions.begin(), actions.end(), nullptr) != actions.end();
}

constexpr float kPi = std::numbers::pi_v<float>;

}  // namespace

// ---- Sequence

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions)
{
    return create(std::vector<FiniteTimeAction*>(actions));
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions)
{
    // An empty list or a null entry is logged and yields nullptr; nothing is created.
    if (actions.empty() || hasNull(actions)) {
        log("stage: Sequence needs at least one action and no null ones");
        return nullptr;
    }
    auto sequence = std::make_unique<Sequence>();
    float duration = 0;
    for (FiniteTimeAction* action : actions) {
        sequence->actions_.emplace_back(action);
        // The sequence lasts the sum of its children: 0.5 and 1.0 give 1.5.
        duration += action->getDuration();
    }
    sequence->initWithDuration(duration);
    return autoreleased(std::move(sequence));
}

void Sequence::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    current_ = 0;
    // Children start lazily in update, so a later child reads the target's state as the earlier
    // ones left it.
    currentStarted_ = false;
}

void Sequence::stop()
{
    // Only the running child is stopped: finished children were stopped already and later ones
    // never started.
    if (currentStarted_ && current_ < actions_.size())
        actions_[current_]->stop();
    currentStarted_ = false;
    ActionInterval::stop();
}

void Sequence::update(float t)
{
    // With children of 0.5 and 1.0 at t 0.6, now is 0.9. The first child gets update(1) and stops,
    // then the second gets (0.9 - 0.5) / 1.0, that is 0.4.
    const double now = double(t) * double(duration_);
    double start = 0;
    // The start of the current child is rebuilt each update from the durations of the finished
    // ones.
    for (std::size_t index = 0; index < current_; ++index)
        start += actions_[index]->getDuration();
    // Loops so that a large dt finishes every child it passes, each with update(1), in order.
    while (current_ < actions_.size()) {
        FiniteTimeAction* action = actions_[current_].get();
        if (!currentStarted_) {
            action->startWithTarget(target_);
            currentStarted_ = true;
        }
        const double length = action->getDuration();
        if (now >= start + length) {
            action->update(1);
            if (!target_)
                return;  // the step stopped this sequence
            action->stop();
            currentStarted_ = false;
            ++current_;
            start += length;
            continue;
        }
        // A zero-length child, such as an instant action, gets progress 1.
        action->update(length > 0 ? float((now - start) / length) : 1.0f);
        return;
    }
}

Sequence* Sequence::clone() const
{
    return Sequence::create(copiesOf(actions_));
}

// ---- Spawn

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions)
{
    return create(std::vector<FiniteTimeAction*>(actions));
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions)
{
    if (actions.empty() || hasNull(actions)) {
        log("stage: Spawn needs at least one action and no null ones");
        return nullptr;
    }
    auto spawn = std::make_unique<Spawn>();
    float duration = 0;
    for (FiniteTimeAction* action : actions) {
        spawn->actions_.emplace_back(action);
        // A spawn lasts as long as its longest child: 1.0 and 0.4 give 1.0.
        duration = std::max(duration, action->getDuration());
    }
    spawn->initWithDuration(duration);
    return autoreleased(std::move(spawn));
}

void Spawn::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    finished_.assign(actions_.size(), false);
    // All children start together on the same target, and finished_ is reset to one flag per
    // child.
    for (const RefPtr<FiniteTimeAction>& action : actions_)
        action->startWithTarget(target);
}

void Spawn::stop()
{
    for (std::size_t index = 0; index < actions_.size(); ++index) {
        // The size check covers stop() before any start, when finished_ is still empty.
        if (index < finished_.size() && !finished_[index])
            actions_[index]->stop();
    }
    // Marking all children finished means a second stop() stops none of them again.
    finished_.assign(actions_.size(), true);
    ActionInterval::stop();
}

void Spawn::update(float t)
{
    const double now = double(t) * double(duration_);
    // The loop ends early once a child's update has stopped the spawn and cleared target_.
    for (std::size_t index = 0; index < actions_.size() && target_; ++index) {
        if (finished_[index])
            continue;
        const double length = actions_[index]->getDuration();
        // For a spawn of 1.0 with a 0.4 child at t 0.5, progress is min(1.25, 1), that is 1, so
        // that child is stopped and skipped from then on.
        const float progress = length > 0 ? float(std::min(now / length, 1.0)) : 1.0f;
        actions_[index]->update(progress);
        if (progress >= 1 && target_) {
            finished_[index] = true;
            actions_[index]->stop();
        }
    }
}

Spawn* Spawn::clone() const
{
    return Spawn::create(copiesOf(actions_));
}

// ---- Repeat

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times)
{
    if (!action) {
        log("stage: Repeat of a null action");
        return nullptr;
    }
    auto repeat = std::make_unique<Repeat>();
    repeat->inner_ = action;
    repeat->times_ = times;
    // Zero times gives duration zero, and the inner action is then never started or stopped.
    repeat->initWithDuration(action->getDuration() * float(times));
    return autoreleased(std::move(repeat));
}

void Repeat::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    if (times_ > 0)
        inner_->startWithTarget(target);
}

void Repeat::stop()
{
    if (completed_ < times_)
        inner_->stop();
    // Set to times_ so that stopping again does not stop the inner action twice.
    completed_ = times_;
    ActionInterval::stop();
}

void Repeat::update(float t)
{
    const double now = double(t) * double(duration_);
    const double length = inner_->getDuration();
    while (completed_ < times_) {
        // Inner 0.5 repeated 3 times at t 0.5 gives now 0.75. Round 0 ends with update(1) and a
        // restart, and round 1 gets (0.75 - 0.5) / 0.5, that is 0.5.
        const double start = double(completed_) * length;
        if (now >= start + length) {
            inner_->update(1);
            if (!target_)
                return;
            inner_->stop();
            ++completed_;
            // The last round is not restarted, so stop() then skips the inner action.
            if (completed_ < times_)
                inner_->startWithTarget(target_);
            continue;
        }
        inner_->update(length > 0 ? float((now - start) / length) : 1.0f);
        return;
    }
}

Repeat* Repeat::clone() const
{
    return Repeat::create(inner_->clone(), times_);
}

RepeatForever* RepeatForever::create(ActionInterval* action)
{
    if (!action) {
        log("stage: RepeatForever of a null action");
        return nullptr;
    }
    auto repeat = std::make_unique<RepeatForever>();
    repeat->inner_ = action;
    return autoreleased(std::move(repeat));
}

void RepeatForever::startWithTarget(Node* target)
{
    // The inner action keeps all the elapsed time; step only forwards dt to it and restarts it.
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop()
{
    inner_->stop();
    Action::stop();
}

void RepeatForever::step(float dt)
{
    inner_->step(dt);
    if (!target_ || !inner_->isDone())
        return;
    // Carry the time past the end into the next round, so loops do not drift.
    const float overshoot = inner_->getElapsed() - inner_->getDuration();
    inner_->stop();
    inner_->startWithTarget(target_);
    // max keeps the carried time from going negative.
    inner_->step(std::max(overshoot, 0.0f));
}

RepeatForever* RepeatForever::clone() const
{
    return RepeatForever::create(inner_->clone());
}

// ---- Time and calls

DelayTime* DelayTime::create(float duration)
{
    auto delay = std::make_unique<DelayTime>();
    delay->initWithDuration(duration);
    return autoreleased(std::move(delay));
}

DelayTime* DelayTime::clone() const
{
    return DelayTime::create(duration_);
}

CallFunc* CallFunc::create(std::function<void()> function)
{
    auto call = std::make_unique<CallFunc>();
    call->function_ = std::move(function);
    return autoreleased(std::move(call));
}

void CallFunc::update(float)
{
    // An empty function makes the call a no-op.
    if (function_)
        function_();
}

CallFunc* CallFunc::clone() const
{
    return CallFunc::create(function_);
}

RemoveSelf* RemoveSelf::create()
{
    return autoreleased(std::make_unique<RemoveSelf>());
}

void RemoveSelf::update(float)
{
    if (target_)
        target_->removeFromParentAndCleanup(true);
}

RemoveSelf* RemoveSelf::clone() const
{
    return RemoveSelf::create();
}

Show* Show::create()
{
    return autoreleased(std::make_unique<Show>());
}

void Show::update(float)
{
    if (target_)
        target_->setVisible(true);
}

Show* Show::clone() const
{
    return Show::create();
}

Hide* Hide::create()
{
    return autoreleased(std::make_unique<Hide>());
}

void Hide::update(float)
{
    if (target_)
        target_->setVisible(false);
}

Hide* Hide::clone() const
{
    return Hide::create();
}

// ---- Look and place

FadeTo* FadeTo::create(float duration, std::uint8_t opacity)
{
    auto fade = std::make_unique<FadeTo>();
    fade->initWithOpacity(duration, opacity);
    return autoreleased(std::move(fade));
}

bool FadeTo::initWithOpacity(float duration, std::uint8_t opacity)
{
    to_ = opacity;
    return initWithDuration(duration);
}

void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The fade starts from the opacity the target has when started, not from a fixed value.
    from_ = target->getOpacity();
}

void FadeTo::update(float t)
{
    if (!target_)
        return;
    // From 200 to 0 at t 0.25: 200 - 200 * 0.25 gives 150.
    target_->setOpacity(std::uint8_t(std::lround(float(from_) + (float(to_) - float(from_)) * t)));
}

FadeTo* FadeTo::clone() const
{
    return FadeTo::create(duration_, to_);
}

FadeIn* FadeIn::create(float duration)
{
    auto fade = std::make_unique<FadeIn>();
    // A FadeTo towards 255, from whatever opacity the target has when started.
    fade->initWithOpacity(duration, 255);
    return autoreleased(std::move(fade));
}

FadeIn* FadeIn::clone() const
{
    return FadeIn::create(duration_);
}

FadeOut* FadeOut::create(float duration)
{
    auto fade = std::make_unique<FadeOut>();
    fade->initWithOpacity(duration, 0);
    return autoreleased(std::move(fade));
}

FadeOut* FadeOut::clone() const
{
    return FadeOut::create(duration_);
}

MoveBy* MoveBy::create(float duration, const Vec2& delta)
{
    auto move = std::make_unique<MoveBy>();
    move->initWithDuration(duration);
    move->delta_ = delta;
    return autoreleased(std::move(move));
}

void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The start is read at start time, so the move is relative to wherever the target then is.
    start_ = target->getPosition();
}

void MoveBy::update(float t)
{
    if (target_)
        target_->setPosition(start_ + delta_ * t);
}

MoveBy* MoveBy::clone() const
{
    return MoveBy::create(duration_, delta_);
}

MoveTo* MoveTo::create(float duration, const Vec2& position)
{
    auto move = std::make_unique<MoveTo>();
    move->initWithDuration(duration);
    move->end_ = position;
    return autoreleased(std::move(move));
}

void MoveTo::startWithTarget(Node* target)
{
    MoveBy::startWithTarget(target);
    // Turns the fixed end into a delta once the start is known: start (10, 0) and end (30, 0) give
    // delta (20, 0), and MoveBy's update does the rest.
    delta_ = end_ - start_;
}

MoveTo* MoveTo::clone() const
{
    return MoveTo::create(duration_, end_);
}

ScaleTo* ScaleTo::create(float duration, float scale)
{
    // Same scale on both axes.
    return create(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY)
{
    auto scale = std::make_unique<ScaleTo>();
    scale->initWithDuration(duration);
    scale->endX_ = scaleX;
    scale->endY_ = scaleY;
    return autoreleased(std::move(scale));
}

void ScaleTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t)
{
    if (!target_)
        return;
    target_->setScaleX(startX_ + (endX_ - startX_) * t);
    target_->setScaleY(startY_ + (endY_ - startY_) * t);
}

ScaleTo* ScaleTo::clone() const
{
    return ScaleTo::create(duration_, endX_, endY_);
}

RotateBy* RotateBy::create(float duration, float deltaAngle)
{
    auto rotate = std::make_unique<RotateBy>();
    rotate->initWithDuration(duration);
    rotate->delta_ = deltaAngle;
    return autoreleased(std::move(rotate));
}

void RotateBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Rotation is kept as the two skew angles, and both move by the same delta.
    startX_ = target->getRotationSkewX();
    startY_ = target->getRotationSkewY();
}

void RotateBy::update(float t)
{
    if (!target_)
        return;
    target_->setRotationSkewX(startX_ + delta_ * t);
    target_->setRotationSkewY(startY_ + delta_ * t);
}

RotateBy* RotateBy::clone() const
{
    return RotateBy::create(duration_, delta_);
}

// ---- Animate

Animate* Animate::create(Animation* animation)
{
    if (!animation) {
        log("stage: Animate of a null animation");
        return nullptr;
    }
    auto animate = std::make_unique<Animate>();
    animate->animation_ = animation;
    animate->initWithDuration(animation->getDuration());
    return autoreleased(std::move(animate));
}

Animate::~Animate() = default;

void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // -1 matches no frame index, so the first update always sets a sprite frame.
    shownIndex_ = -1;
    originalFrame_.reset();
    auto* display = dynamic_cast<FrameDisplay*>(target);
    // The original frame is kept only when the animation asks for it to be restored, and only for
    // FrameDisplay targets.
    if (display && animation_->getRestoreOriginalFrame())
        originalFrame_ = display->getSpriteFrame();
}

void Animate::stop()
{
    auto* display = dynamic_cast<FrameDisplay*>(target_);
    if (display && originalFrame_ && animation_->getRestoreOriginalFrame())
        display->setSpriteFrame(originalFrame_.get());
    originalFrame_.reset();
    ActionInterval::stop();
}

void Animate::update(float t)
{
    auto* display = dynamic_cast<FrameDisplay*>(target_);
    const auto& frames = animation_->getFrames();
    if (!display || frames.empty())
        return;
    // A loop count of 0 is treated as 1.
    const unsigned int loops = std::max(animation_->getLoops(), 1u);
    // Progress within the current loop; the end of the last loop shows the last frame.
    float loopProgress = t * float(loops);
    // With 2 loops and 4 frames, t 0.6 gives 1.2, loop progress 0.2 and index 0. t 0.9 gives index
    // 3. t 1 keeps loop progress 1, and the index is capped at 3.
    loopProgress = t >= 1 ? 1.0f : loopProgress - std::floor(loopProgress);
    const int count = int(frames.size());
    const int index = std::min(int(loopProgress * float(count)), count - 1);
    // The sprite frame is set only when the index changes, not on every step.
    if (index != shownIndex_) {
        shownIndex_ = index;
        display->setSpriteFrame(frames[std::size_t(index)]);
    }
}

Animate* Animate::clone() const
{
    return Animate::create(animation_->clone());
}

// ---- Easing

bool ActionEase::initWithAction(ActionInterval* action)
{
    if (!action) {
        log("stage: easing of a null action");
        return false;
    }
    inner_ = action;
    // The wrapper lasts as long as the action it eases.
    return initWithDuration(action->getDuration());
}

void ActionEase::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The inner action is started on the same target but never stepped; it only receives curve(t)
    // from update.
    inner_->startWithTarget(target);
}

void ActionEase::stop()
{
    inner_->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t)
{
    inner_->update(curve(t));
}

EaseIn* EaseIn::create(ActionInterval* action, float rate)
{
    auto ease = std::make_unique<EaseIn>();
    if (!ease->initWithAction(action))
        return nullptr;
    ease->rate_ = rate;
    return autoreleased(std::move(ease));
}

float EaseIn::curve(float t) const
{
    // Rate 2 at t 0.5 gives 0.25: a slow start.
    return std::pow(t, rate_);
}

EaseIn* EaseIn::clone() const
{
    return EaseIn::create(inner_->clone(), rate_);
}

EaseOut* EaseOut::create(ActionInterval* action, float rate)
{
    auto ease = std::make_unique<EaseOut>();
    if (!ease->initWithAction(action))
        return nullptr;
    ease->rate_ = rate;
    return autoreleased(std::move(ease));
}

float EaseOut::curve(float t) const
{
    // Rate 2 at t 0.25 gives 0.5: a fast start.
    return std::pow(t, 1 / rate_);
}

EaseOut* EaseOut::clone() const
{
    return EaseOut::create(inner_->clone(), rate_);
}

EaseInOut* EaseInOut::create(ActionInterval* action, float rate)
{
    auto ease = std::make_unique<EaseInOut>();
    if (!ease->initWithAction(action))
        return nullptr;
    ease->rate_ = rate;
    return autoreleased(std::move(ease));
}

float EaseInOut::curve(float t) const
{
    // With rate 2, t 0.25 gives 0.125 and t 0.75 gives 0.875; both halves meet at 0.5 for t 0.5.
    const float doubled = t * 2;
    if (doubled < 1)
        return 0.5f * std::pow(doubled, rate_);
    return 1.0f - 0.5f * std::pow(2 - doubled, rate_);
}

EaseInOut* EaseInOut::clone() const
{
    return EaseInOut::create(inner_->clone(), rate_);
}

// Defines create and clone for the easings that take no rate.
#define KV_STAGE_SIMPLE_EASE(Name)                                                                           \
    Name* Name::create(ActionInterval* action)                                                               \
    {                                                                                                        \
        auto ease = std::make_unique<Name>();                                                                \
        if (!ease->initWithAction(action))                                                                   \
            return nullptr;                                                                                  \
        return autoreleased(std::move(ease));                                                                \
    }                                                                                                        \
    Name* Name::clone() const                                                                                \
    {                                                                                                        \
        return Name::create(inner_->clone());                                                                \
    }

KV_STAGE_SIMPLE_EASE(EaseSineOut)
KV_STAGE_SIMPLE_EASE(EaseSineInOut)
KV_STAGE_SIMPLE_EASE(EaseBackOut)
KV_STAGE_SIMPLE_EASE(EaseBounceOut)
#undef KV_STAGE_SIMPLE_EASE

float EaseSineOut::curve(float t) const
{
    // A quarter sine: 0 gives 0 and 1 gives 1, steepest at the start.
    return std::sin(t * kPi / 2);
}

float EaseSineInOut::curve(float t) const
{
    // Half a cosine: 0, 0.5 and 1 map to 0, 0.5 and 1.
    return -0.5f * (std::cos(kPi * t) - 1);
}

float EaseBackOut::curve(float t) const
{
    constexpr float overshoot = 1.70158f;
    const float shifted = t - 1;
    // t 0 gives 0 and t 1 gives 1, but t 0.5 gives about 1.088: the curve passes the end value and
    // settles back.
    return shifted * shifted * ((overshoot + 1) * shifted + overshoot) + 1;
}

float EaseBounceOut::curve(float t) const
{
    // Four parabolic arcs of the same curvature. The last ends at 1 for t 1, since (1 - 2.625 /
    // 2.75) squared times 7.5625 is 0.015625.
    if (t < 1 / 2.75f)
        return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        const float shifted = t - 1.5f / 2.75f;
        return 7.5625f * shifted * shifted + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        const float shifted = t - 2.25f / 2.75f;
        return 7.5625f * shifted * shifted + 0.9375f;
    }
    const float shifted = t - 2.625f / 2.75f;
    return 7.5625f * shifted * shifted + 0.984375f;
}

}  // namespace stage
