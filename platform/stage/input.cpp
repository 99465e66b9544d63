/*
 * Turns platform input calls into engine events sent through the Director's EventDispatcher, and
 * text into IME calls. Every mouse call sends a mouse event. The left button is also reported as
 * touch 0, so touch handlers react to clicks. A move continues that touch only while the
 * dispatcher still holds it as active.
 */
#include "platform/stage/input.h"

#include "platform/stage/director.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/ime.h"

namespace stage::input {
namespace {

EventDispatcher* dispatcher()
{
    return Director::getInstance()->getEventDispatcher();
}

// The touch id used for the left button; a real touch with id 0 is the same touch to the
// dispatcher.
constexpr int kMouseTouchId = 0;

void dispatchMouse(EventMouse::MouseEventType type, const Vec2& point, EventMouse::MouseButton button)
{
    EventMouse event(type);
    event.setLocation(point);
    event.setMouseButton(button);
    dispatcher()->dispatchMouseEvent(&event);
}

}  // namespace

void touchBegan(int touchId, const Vec2& point)
{
    dispatcher()->dispatchTouch(EventTouch::EventCode::BEGAN, touchId, point);
}

void touchMoved(int touchId, const Vec2& point)
{
    dispatcher()->dispatchTouch(EventTouch::EventCode::MOVED, touchId, point);
}

void touchEnded(int touchId, const Vec2& point)
{
    dispatcher()->dispatchTouch(EventTouch::EventCode::ENDED, touchId, point);
}

void touchCancelled(int touchId, const Vec2& point)
{
    dispatcher()->dispatchTouch(EventTouch::EventCode::CANCELLED, touchId, point);
}

void mouseDown(const Vec2& point, EventMouse::MouseButton button)
{
    // The touch goes out before the mouse event, so touch listeners see the press first.
    if (button == EventMouse::MouseButton::BUTTON_LEFT)
        touchBegan(kMouseTouchId, point);
    dispatchMouse(EventMouse::MouseEventType::MOUSE_DOWN, point, button);
}

void mouseUp(const Vec2& point, EventMouse::MouseButton button)
{
    if (button == EventMouse::MouseButton::BUTTON_LEFT)
        touchEnded(kMouseTouchId, point);
    dispatchMouse(EventMouse::MouseEventType::MOUSE_UP, point, button);
}

void mouseMove(const Vec2& point)
{
    // A move with no active touch 0 sends only the mouse event, for example hovering or a touch
    // already cancelled.
    if (dispatcher()->getActiveTouch(kMouseTouchId))
        touchMoved(kMouseTouchId, point);
    dispatchMouse(EventMouse::MouseEventType::MOUSE_MOVE, point, EventMouse::MouseButton::BUTTON_UNSET);
}

void mouseScroll(const Vec2& point, float scrollX, float scrollY)
{
    EventMouse event(EventMouse::MouseEventType::MOUSE_SCROLL);
    event.setLocation(point);
    event.setScrollData(scrollX, scrollY);
    dispatcher()->dispatchMouseEvent(&event);
}

void keyPressed(EventKeyboard::KeyCode code)
{
    EventKeyboard event(code, true);
    dispatcher()->dispatchKeyboardEvent(&event);
    // On each press, keyboard listeners get the backspace first, then the attached text delegate
    // deletes backward.
    if (code == EventKeyboard::KeyCode::KEY_BACKSPACE)
        IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

void keyReleased(EventKeyboard::KeyCode code)
{
    EventKeyboard event(code, false);
    dispatcher()->dispatchKeyboardEvent(&event);
}

void textInput(const std::string& text)
{
    // Empty text is dropped by the dispatcher.
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), text.size());
}

}  // namespace stage::input
