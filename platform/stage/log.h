// The engine's printf-style log without levels. Lines go to stderr, or to a sink that a
// test or a back end installs.
#pragma once

#include <functional>
#include <string>

namespace stage {

// One line per call; a trailing line feed is added. Safe from any thread.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

using LogSink = std::function<void(const std::string& line)>;
// Replaces the sink (an empty sink restores stderr) and returns the previous one.
LogSink setLogSink(LogSink sink);

}  // namespace stage
