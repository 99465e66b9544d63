// The engine's printf-style log without levels; its lines go to the one log of platform/os
// (os::LogCapture collects them in tests).
#pragma once

namespace stage {

// One line per call; a trailing line feed is added. Safe from any thread.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace stage
