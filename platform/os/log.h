// The platform layer's log: one line a call, to standard error unless a sink is set.
// Things the original platform showed or did visibly (message boxes, raised windows) are
// traced here, so that tests and headless runs can see them.
#pragma once

#include <functional>
#include <string_view>

namespace os {

void logLine(std::string_view text);

// Replaces where lines go (tests capture them); an empty sink restores standard error.
// Returns the previous sink.
using LogSink = std::function<void(std::string_view)>;
LogSink setLogSink(LogSink sink);

}  // namespace os
