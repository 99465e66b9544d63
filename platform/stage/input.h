// Entry points of platform input: back ends and the test driver call these, and they turn
// into engine events as the engine's desktop window does it. The left mouse button is also
// touch 0; backspace also deletes backward in the attached text delegate. Main thread only.
#pragma once

#include <string>

#include "platform/stage/event.h"
#include "platform/stage/geometry.h"

namespace stage::input {

// Points are design points, origin bottom left.
void touchBegan(int touchId, const Vec2& point);
void touchMoved(int touchId, const Vec2& point);
void touchEnded(int touchId, const Vec2& point);
void touchCancelled(int touchId, const Vec2& point);

void mouseDown(const Vec2& point, EventMouse::MouseButton button);
void mouseUp(const Vec2& point, EventMouse::MouseButton button);
void mouseMove(const Vec2& point);
void mouseScroll(const Vec2& point, float scrollX, float scrollY);

void keyPressed(EventKeyboard::KeyCode code);
void keyReleased(EventKeyboard::KeyCode code);
// Typed text (UTF-8) for the attached text delegate.
void textInput(const std::string& text);

}  // namespace stage::input
