/*
 * Keeps a retained list of listeners and, for each touch, key or mouse event, builds a fresh
 * priority-ordered snapshot of the listeners of that kind. It calls their handlers until one stops
 * the event or swallows a touch. Scene-graph listeners are ranked by their node's place in the
 * running scene's drawing order, which is worked out again on every dispatch. A removal during a
 * dispatch only marks the listener, and the outermost dispatch purges and releases marked
 * listeners when it finishes. Touches are tracked by id from began to ended or cancelled, and each
 * touch listener remembers the touches it claimed.
 */
#include "platform/stage/event_dispatcher.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/stage/internal/scope_exit.h"
#include "platform/stage/director.h"
#include "platform/stage/log.h"
#include "platform/stage/node.h"
#include "platform/stage/scene.h"

namespace stage {
namespace {

// Drawing order of the running scene: children below zero, the node, the other children.
void numberInDrawingOrder(const Node* node, std::unordered_map<const Node*, int>& order)
{
    // Children are walked in their stored order. The leading run with negative z is numbered
    // before the node, and everything from the first non-negative child on comes after it.
    const auto& children = node->getChildren();
    auto child = children.begin();
    for (; child != children.end() && (*child)->getLocalZOrder() < 0; ++child)
        numberInDrawingOrder(*child, order);
    // The right side is evaluated before the new entry is made, so each node gets the count of
    // nodes numbered before it: 0, 1, 2 and so on. Higher numbers are drawn later, on top.
    order[node] = int(order.size());
    for (; child != children.end(); ++child)
        numberInDrawingOrder(*child, order);
}

}  // namespace

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create()
{
    return autoreleased(std::make_unique<EventListenerTouchOneByOne>());
}

EventListenerKeyboard* EventListenerKeyboard::create()
{
    return autoreleased(std::make_unique<EventListenerKeyboard>());
}

EventListenerMouse* EventListenerMouse::create()
{
    return autoreleased(std::make_unique<EventListenerMouse>());
}

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher()
{
    // Listeners that are marked but not yet purged are still in the list, so each retained
    // listener is released exactly once here.
    for (EventListener* listener : listeners_)
        listener->release();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node)
{
    if (!listener || !node) {
        log("stage: a scene-graph listener needs a listener and a node");
        return;
    }
    registerListener(listener, node, 0);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority)
{
    if (!listener || fixedPriority == 0) {
        log("stage: a fixed-priority listener needs a listener and a priority other than 0");
        return;
    }
    registerListener(listener, nullptr, fixedPriority);
}

void EventDispatcher::registerListener(EventListener* listener, Node* node, int fixedPriority)
{
    if (listener->registered_) {
        log("stage: the listener is registered already");
        return;
    }
    listener->retain();
    // order_ grows with every registration and breaks ties between listeners of the same priority
    // or node.
    listener->registered_ = true;
    listener->node_ = node;
    listener->fixedPriority_ = fixedPriority;
    listener->order_ = nextOrder_++;
    listeners_.push_back(listener);
}

void EventDispatcher::removeEventListener(EventListener* listener)
{
    if (!listener || listener->removed_ || !listener->registered_)
        return;
    // During a dispatch the listener is only marked: it gets no more events but stays listed and
    // retained until the outermost dispatch ends. Its registered flag stays set until that purge,
    // so adding it again in that window is refused.
    listener->removed_ = true;
    if (dispatching_ == 0)
        purgeRemoved();
}

void EventDispatcher::removeEventListenersForTarget(Node* node)
{
    // A null node matches every fixed-priority listener, since those have no node.
    for (EventListener* listener : listeners_) {
        if (listener->node_ == node)
            listener->removed_ = true;
    }
    if (dispatching_ == 0)
        purgeRemoved();
}

void EventDispatcher::removeAllEventListeners()
{
    for (EventListener* listener : listeners_)
        listener->removed_ = true;
    if (dispatching_ == 0)
        purgeRemoved();
}

std::size_t EventDispatcher::getListenerCount() const
{
    // Listeners marked for removal but not yet purged are not counted.
    return std::size_t(std::count_if(listeners_.begin(), listeners_.end(),
                                     [](const EventListener* listener) { return !listener->removed_; }));
}

void EventDispatcher::purgeRemoved()
{
    std::vector<EventListener*> removed;
    std::erase_if(listeners_, [&removed](EventListener* listener) {
        if (!listener->removed_)
            return false;
        removed.push_back(listener);
        return true;
    });
    // Each listener is released only after the erase, so no freed listener is left in the list.
    // The reset flags let the same listener be registered again.
    for (EventListener* listener : removed) {
        listener->registered_ = false;
        listener->removed_ = false;
        listener->node_ = nullptr;
        listener->release();
    }
}

bool EventDispatcher::isActive(const EventListener* listener) const
{
    // Checked for each listener as the dispatch reaches it. So a handler that disables or removes
    // a later listener, or stops that listener's node, keeps the event from it in the same
    // dispatch.
    return !listener->removed_ && listener->enabled_ && (!listener->node_ || listener->node_->isRunning());
}

std::vector<EventListener*> EventDispatcher::listenersInOrder(EventListener::Type type) const
{
    std::unordered_map<const Node*, int> drawingOrder;
    // Without a running scene, every scene-graph listener is skipped.
    if (Scene* scene = Director::getInstance()->getRunningScene())
        numberInDrawingOrder(scene, drawingOrder);

    struct Ranked {
        EventListener* listener;
        int group;  // 0 negative fixed, 1 scene graph, 2 positive fixed
        long long rank;
    };
    std::vector<Ranked> ranked;
    for (EventListener* listener : listeners_) {
        if (listener->type_ != type || listener->removed_)
            continue;
        if (listener->node_) {
            // Example: a node numbered 5 with a listener of order 3 ranks -(5·2^32) - 3. That is
            // below a node numbered 2 with order 9 at -(2·2^32) - 9, so the node drawn later comes
            // first after the ascending sort.
            auto found = drawingOrder.find(listener->node_);
            if (found == drawingOrder.end())
                continue;  // not in the running scene
            // Topmost first; of one node, the later listener first.
            ranked.push_back(
                {listener, 1, -(static_cast<long long>(found->second) << 32) - (long long)listener->order_});
        } else {
            // Fixed listeners rank by priority first, then by registration order, lower first.
            // Priority -2 with order 4 gives -2·2^32 + 4 and comes before any listener of priority
            // -1.
            ranked.push_back(
                {listener, listener->fixedPriority_ < 0 ? 0 : 2,
                 (static_cast<long long>(listener->fixedPriority_) << 32) + (long long)listener->order_});
        }
    }
    // Groups put negative fixed priorities before the scene graph and positive ones after it;
    // within a group the smaller rank goes first.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& left, const Ranked& right) {
        return left.group != right.group ? left.group < right.group : left.rank < right.rank;
    });
    // The result is a snapshot: listeners added by a handler take no part in the event being
    // dispatched.
    std::vector<EventListener*> result;
    for (const Ranked& entry : ranked)
        result.push_back(entry.listener);
    return result;
}

Touch* EventDispatcher::getActiveTouch(int touchId) const
{
    auto found = touches_.find(touchId);
    return found == touches_.end() ? nullptr : found->second.get();
}

void EventDispatcher::dispatchTouch(EventTouch::EventCode code, int touchId, const Vec2& location)
{
    RefPtr<Touch> touch;
    if (code == EventTouch::EventCode::BEGAN) {
        // A began for an id that is still active first cancels the old touch, so its claiming
        // listeners get a cancel before the new touch starts.
        if (touches_.count(touchId))
            dispatchTouch(EventTouch::EventCode::CANCELLED, touchId, location);
        touch = makeRef<Touch>(touchId, location);
        touches_[touchId] = touch;
    } else {
        auto found = touches_.find(touchId);
        // Moves, ends and cancels of an id that is not being tracked are dropped.
        if (found == touches_.end())
            return;
        touch = found->second;
        touch->moveTo(location);
        // An ended or cancelled touch leaves the map at once, while the local reference keeps it
        // alive through the dispatch.
        if (code != EventTouch::EventCode::MOVED)
            touches_.erase(found);
    }
    dispatchTouchEvent(code, touch.get());
    // Claims are dropped only after the end or cancel has been dispatched, because the dispatch
    // looks up the claim to choose listeners. They are dropped before the local reference goes
    // away, so no listener keeps a pointer to a touch that may then be freed.
    if (code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED) {
        for (EventListener* listener : listeners_) {
            if (listener->type_ == EventListener::Type::TOUCH_ONE_BY_ONE) {
                std::erase(static_cast<EventListenerTouchOneByOne*>(listener)->claimedTouches_, touch.get());
            }
        }
    }
}

void EventDispatcher::dispatchTouchEvent(EventTouch::EventCode code, Touch* touch)
{
    // The counter makes removals made by handlers wait. Only the outermost of nested dispatches
    // purges, when its scope ends.
    ++dispatching_;
    const ScopeExit finish([this] {
        if (--dispatching_ == 0)
            purgeRemoved();
    });
    EventTouch event(code);
    for (EventListener* base : listenersInOrder(EventListener::Type::TOUCH_ONE_BY_ONE)) {
        if (!isActive(base))
            continue;
        auto* listener = static_cast<EventListenerTouchOneByOne*>(base);
        const RefPtr<Node> keepAlive(listener->node_);  // a handler may remove its own node
        bool swallowed = false;
        if (code == EventTouch::EventCode::BEGAN) {
            // A listener with no began handler, or whose handler returns false, does not claim the
            // touch and never gets its moves or end. A claim without swallowing still lets later
            // listeners claim the touch.
            if (listener->onTouchBegan && listener->onTouchBegan(touch, &event)) {
                listener->claimedTouches_.push_back(touch);
                swallowed = listener->swallowTouches_;
            }
        } else {
            auto& claimed = listener->claimedTouches_;
            if (std::find(claimed.begin(), claimed.end(), touch) == claimed.end())
                continue;
            const auto& handler = code == EventTouch::EventCode::MOVED ? listener->onTouchMoved
                : code == EventTouch::EventCode::ENDED                 ? listener->onTouchEnded
                                                                       : listener->onTouchCancelled;
            if (handler)
                handler(touch, &event);
            // A swallowing listener keeps a claimed touch's later events from the listeners after
            // it, whether or not it has a handler for this code.
            swallowed = listener->swallowTouches_;
        }
        // stopPropagation ends the walk even when the touch was not claimed.
        if (swallowed || event.isStopped())
            break;
    }
}

void EventDispatcher::dispatchKeyboardEvent(EventKeyboard* event)
{
    ++dispatching_;
    const ScopeExit finish([this] {
        if (--dispatching_ == 0)
            purgeRemoved();
    });
    for (EventListener* base : listenersInOrder(EventListener::Type::KEYBOARD)) {
        if (!isActive(base))
            continue;
        auto* listener = static_cast<EventListenerKeyboard*>(base);
        const RefPtr<Node> keepAlive(listener->node_);
        // Keyboard events have no claim or swallow, so only stopPropagation ends the walk.
        const auto& handler = event->isPressed() ? listener->onKeyPressed : listener->onKeyReleased;
        if (handler)
            handler(event->getKeyCode(), event);
        if (event->isStopped())
            break;
    }
}

void EventDispatcher::dispatchMouseEvent(EventMouse* event)
{
    ++dispatching_;
    const ScopeExit finish([this] {
        if (--dispatching_ == 0)
            purgeRemoved();
    });
    for (EventListener* base : listenersInOrder(EventListener::Type::MOUSE)) {
        if (!isActive(base))
            continue;
        auto* listener = static_cast<EventListenerMouse*>(base);
        const RefPtr<Node> keepAlive(listener->node_);
        // Each listener gets only the handler for the event's type; a missing handler skips that
        // listener without ending the walk.
        switch (event->getMouseEventType()) {
        case EventMouse::MouseEventType::MOUSE_DOWN:
            if (listener->onMouseDown)
                listener->onMouseDown(event);
            break;
        case EventMouse::MouseEventType::MOUSE_UP:
            if (listener->onMouseUp)
                listener->onMouseUp(event);
            break;
        case EventMouse::MouseEventType::MOUSE_MOVE:
            if (listener->onMouseMove)
                listener->onMouseMove(event);
            break;
        case EventMouse::MouseEventType::MOUSE_SCROLL:
            if (listener->onMouseScroll)
                listener->onMouseScroll(event);
            break;
        }
        if (event->isStopped())
            break;
    }
}

}  // namespace stage
