// Event listeners: a listener holds the handlers of one kind of input and is registered with
// the event dispatcher, either for a node (scene-graph priority) or with a fixed priority.
#pragma once

#include <functional>
#include <vector>

#include "platform/stage/event.h"
#include "platform/stage/ref.h"

namespace stage {

class Node;

class EventListener : public Ref {
public:
    enum class Type { TOUCH_ONE_BY_ONE, KEYBOARD, MOUSE };

    Type getType() const { return type_; }
    // A disabled listener gets no events and keeps its registration.
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // The node of a scene-graph listener; null for a fixed-priority one.
    Node* getAssociatedNode() const { return node_; }
    bool isRegistered() const { return registered_; }

protected:
    explicit EventListener(Type type)
        : type_(type)
    {
    }

private:
    friend class EventDispatcher;

    Type type_;
    bool enabled_ = true;
    bool registered_ = false;
    bool removed_ = false;
    Node* node_ = nullptr;
    int fixedPriority_ = 0;
    unsigned long long order_ = 0;
};

class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();
    EventListenerTouchOneByOne()
        : EventListener(Type::TOUCH_ONE_BY_ONE)
    {
    }

    // began returns true to claim the touch: only a claiming listener gets its moves and end.
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    // A swallowing listener keeps the touches it claims from the listeners after it.
    bool isSwallowTouches() const { return swallowTouches_; }
    void setSwallowTouches(bool swallow) { swallowTouches_ = swallow; }

private:
    friend class EventDispatcher;
    bool swallowTouches_ = false;
    std::vector<Touch*> claimedTouches_;
};

class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();
    EventListenerKeyboard()
        : EventListener(Type::KEYBOARD)
    {
    }

    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;
};

class EventListenerMouse : public EventListener {
public:
    static EventListenerMouse* create();
    EventListenerMouse()
        : EventListener(Type::MOUSE)
    {
    }

    std::function<void(EventMouse*)> onMouseDown;
    std::function<void(EventMouse*)> onMouseUp;
    std::function<void(EventMouse*)> onMouseMove;
    std::function<void(EventMouse*)> onMouseScroll;
};

}  // namespace stage
