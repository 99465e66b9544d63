// The event dispatcher: hands each input event to the registered listeners in priority
// order. Negative fixed priorities come first, then scene-graph listeners from the topmost
// node down (drawing order reversed; of one node, the later listener first), then positive
// fixed priorities. Listeners of nodes that are not running are skipped. A listener's node
// stays alive until its handler returns, even when the handler removes it.
#pragma once

#include <map>
#include <vector>

#include "platform/stage/event.h"
#include "platform/stage/event_listener.h"
#include "platform/stage/ref.h"

namespace stage {

class Node;

class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    // Registration (the dispatcher retains the listener). A listener registers once.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Fails (logged) for priority 0, which belongs to the scene graph.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node);
    void removeAllEventListeners();
    std::size_t getListenerCount() const;

    // Dispatch, called by the input entry points (input.h). Touches are kept by id from
    // began to ended or cancelled; a move or end of an unknown id is ignored.
    void dispatchTouch(EventTouch::EventCode code, int touchId, const Vec2& location);
    void dispatchKeyboardEvent(EventKeyboard* event);
    void dispatchMouseEvent(EventMouse* event);
    // The touch with this id between began and ended, or null.
    Touch* getActiveTouch(int touchId) const;

private:
    // Either a node (scene-graph priority) or a fixed priority other than 0.
    void registerListener(EventListener* listener, Node* node, int fixedPriority);
    void dispatchTouchEvent(EventTouch::EventCode code, Touch* touch);
    std::vector<EventListener*> listenersInOrder(EventListener::Type type) const;
    bool isActive(const EventListener* listener) const;
    void purgeRemoved();

    std::vector<EventListener*> listeners_;  // retained
    std::map<int, RefPtr<Touch>> touches_;
    unsigned long long nextOrder_ = 0;
    int dispatching_ = 0;
};

}  // namespace stage
