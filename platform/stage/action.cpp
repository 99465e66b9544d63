/*
 * Gives every action its target bookkeeping and turns a frame's dt into update(progress): interval
 * actions add up elapsed time against their duration, and instant actions finish in their first
 * step.
 */
#include "platform/stage/action.h"

#include <algorithm>

namespace stage {

void Action::startWithTarget(Node* target)
{
    target_ = target;
    originalTarget_ = target;
}

void Action::stop()
{
    target_ = nullptr;
}

void Action::update(float)
{
}

bool ActionInterval::initWithDuration(float duration)
{
    duration_ = std::max(duration, 0.0f);
    elapsed_ = 0;
    stepped_ = false;
    return true;
}

void ActionInterval::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0;
    stepped_ = false;
}

bool ActionInterval::isDone() const
{
    return stepped_ && elapsed_ >= duration_;
}

void ActionInterval::step(float dt)
{
    stepped_ = true;
    elapsed_ += dt;
    // A zero duration gives 1 at once; duration 0.5 with steps of 0.3 gives 0.6, then 1.2 clamped
    // to 1.
    const double progress = duration_ > 0 ? std::clamp(elapsed_ / duration_, 0.0, 1.0) : 1.0;
    update(float(progress));
}

void ActionInstant::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float)
{
    done_ = true;
    update(1);
}

}  // namespace stage
