// Input events as the screens receive them: touches, mouse buttons and wheel, keys with the
// engine's key code numbers. Any handler may stop an event from reaching further listeners.
#pragma once

#include <cstdint>

#include "platform/stage/geometry.h"
#include "platform/stage/ref.h"

namespace stage {

class Event {
public:
    enum class Type { TOUCH, KEYBOARD, MOUSE };

    explicit Event(Type type)
        : type_(type)
    {
    }
    virtual ~Event() = default;

    Type getType() const { return type_; }
    // Listeners after the current one do not get this event.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

private:
    Type type_;
    bool stopped_ = false;
};

// One finger (or the left mouse button) from press to release. Locations are in design
// points with the origin at the bottom left.
class Touch : public Ref {
public:
    Touch(int id, const Vec2& location)
        : id_(id)
        , start_(location)
        , previous_(location)
        , current_(location)
    {
    }

    int getId() const { return id_; }
    Vec2 getLocation() const { return current_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return current_ - previous_; }
    void moveTo(const Vec2& location)
    {
        previous_ = current_;
        current_ = location;
    }

private:
    int id_;
    Vec2 start_;
    Vec2 previous_;
    Vec2 current_;
};

class EventTouch : public Event {
public:
    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };

    explicit EventTouch(EventCode code)
        : Event(Type::TOUCH)
        , code_(code)
    {
    }
    EventCode getEventCode() const { return code_; }

private:
    EventCode code_;
};

class EventKeyboard : public Event {
public:
    // The engine's key code numbers; the screens compare against these values.
    enum class KeyCode : int {
        KEY_NONE = 0,
        KEY_ESCAPE = 6,
        KEY_BACKSPACE = 7,
        KEY_TAB = 8,
        KEY_HOME = 21,
        KEY_DELETE = 23,
        KEY_END = 24,
        KEY_LEFT_ARROW = 26,
        KEY_RIGHT_ARROW = 27,
        KEY_UP_ARROW = 28,
        KEY_DOWN_ARROW = 29,
        KEY_KP_ENTER = 35,
        KEY_0 = 76,
        KEY_1,
        KEY_2,
        KEY_3,
        KEY_4,
        KEY_5,
        KEY_6,
        KEY_7,
        KEY_8,
        KEY_9,
        KEY_A = 124,
        KEY_B,
        KEY_C,
        KEY_D,
        KEY_E,
        KEY_F,
        KEY_G,
        KEY_H,
        KEY_I,
        KEY_J,
        KEY_K,
        KEY_L,
        KEY_M,
        KEY_N,
        KEY_O,
        KEY_P,
        KEY_Q,
        KEY_R,
        KEY_S,
        KEY_T,
        KEY_U,
        KEY_V,
        KEY_W,
        KEY_X,
        KEY_Y,
        KEY_Z,
        KEY_ENTER = 164,
    };

    EventKeyboard(KeyCode code, bool isPressed)
        : Event(Type::KEYBOARD)
        , code_(code)
        , pressed_(isPressed)
    {
    }
    KeyCode getKeyCode() const { return code_; }
    bool isPressed() const { return pressed_; }

private:
    KeyCode code_;
    bool pressed_;
};

class EventMouse : public Event {
public:
    enum class MouseEventType { MOUSE_DOWN, MOUSE_UP, MOUSE_MOVE, MOUSE_SCROLL };
    enum class MouseButton { BUTTON_UNSET = -1, BUTTON_LEFT = 0, BUTTON_RIGHT = 1, BUTTON_MIDDLE = 2 };

    explicit EventMouse(MouseEventType type)
        : Event(Type::MOUSE)
        , mouseType_(type)
    {
    }

    MouseEventType getMouseEventType() const { return mouseType_; }
    // Design points, origin at the bottom left.
    Vec2 getLocation() const { return location_; }
    void setLocation(const Vec2& location) { location_ = location; }
    MouseButton getMouseButton() const { return button_; }
    void setMouseButton(MouseButton button) { button_ = button; }
    // Wheel steps; positive y scrolls towards the user (the wheel turned down).
    float getScrollX() const { return scrollX_; }
    float getScrollY() const { return scrollY_; }
    void setScrollData(float scrollX, float scrollY)
    {
        scrollX_ = scrollX;
        scrollY_ = scrollY;
    }

private:
    MouseEventType mouseType_;
    Vec2 location_;
    MouseButton button_ = MouseButton::BUTTON_UNSET;
    float scrollX_ = 0;
    float scrollY_ = 0;
};

}  // namespace stage
