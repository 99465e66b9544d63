// The engine's message box: the text is logged, and a back end with a window shows it
// without blocking (the headless one only logs).
#pragma once

#include <string>

namespace stage {

// Logs "<title>: <message>" and hands both to the view's back end.
void MessageBox(const std::string& message, const std::string& title);

}  // namespace stage
