// Layer: a node of the design size that pages derive from. Positioned by its bottom-left corner and
// scaled around its centre, as the engine's layers are.
#pragma once

#include "platform/stage/event_listener.h"
#include "platform/stage/node.h"

namespace stage {

class Layer : public Node {
public:
    // Public for createObject<> and subclasses; create() is the way to get one.
    Layer();
    static Layer* create();
    bool init() override;
    std::string getDescription() const override;

    // Touches of the layer itself, the engine's older way: while enabled, one-by-one touches
    // reach the handlers below through a listener of the layer's scene-graph priority, which
    // swallows the touches the layer claims unless told otherwise.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return bool(touchListener_); }
    void setSwallowsTouches(bool swallows);
    bool isSwallowsTouches() const { return swallowsTouches_; }
    // By default the layer claims every touch that reaches it and does nothing with it.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

private:
    RefPtr<EventListenerTouchOneByOne> touchListener_;
    bool swallowsTouches_ = true;
};

}  // namespace stage
