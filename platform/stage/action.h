// Base classes of actions: an action changes its target node over time and is stepped by the
// action manager once per frame. Concrete actions live in actions.h.
#pragma once

#include "platform/stage/ref.h"

namespace stage {

class Node;

class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    // Lifecycle
    virtual void startWithTarget(Node* target);
    virtual void stop();
    virtual bool isDone() const = 0;
    // Advances by dt seconds of frame time.
    virtual void step(float dt) = 0;
    // Applies the state at progress t (0 at the start, 1 at the end).
    virtual void update(float t);
    // A fresh autoreleased copy that can run on another target.
    virtual Action* clone() const = 0;

    Node* getTarget() const { return target_; }  // valid between startWithTarget() and stop()
    Node* getOriginalTarget() const { return originalTarget_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Action() = default;

    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;
    int tag_ = INVALID_TAG;
};

// An action with a known duration.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float duration) { duration_ = duration; }
    FiniteTimeAction* clone() const override = 0;

protected:
    float duration_ = 0;
};

// Runs over its duration; update() gets the progress from 0 to 1. The first step already
// counts its dt, so an action started between frames ends after exactly its duration of frames.
class ActionInterval : public FiniteTimeAction {
public:
    bool initWithDuration(float duration);
    float getElapsed() const { return float(elapsed_); }

    void startWithTarget(Node* target) override;
    bool isDone() const override;
    void step(float dt) override;
    ActionInterval* clone() const override = 0;

protected:
    double elapsed_ = 0;  // double: thousands of 1/60 s steps must still add up to the duration
    bool stepped_ = false;
};

// Happens at once, in the first step.
class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override { return done_; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    ActionInstant* clone() const override = 0;

private:
    bool done_ = false;
};

}  // namespace stage
