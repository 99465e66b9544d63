/*
 * Formats printf-style lines and, under one mutex, hands each to the installed sink, or writes it
 * to standard error with a line feed when no sink is set.
 */
#include "platform/stage/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace stage {
namespace {

struct LogState {
    std::mutex mutex;
    LogSink sink;
};

LogState& logState()
{
    static LogState state;
    return state;
}

}  // namespace

void log(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    va_copy(measuring, arguments);
    // The first pass only measures, so it runs on a copy: a va_list read by one vsnprintf cannot
    // be read again. A formatting error (negative) or zero length leaves the line empty, and the
    // empty line is still sent.
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string line;
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
        line.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(arguments);

    LogState& state = logState();
    std::lock_guard lock(state.mutex);
    if (state.sink) {
        state.sink(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

// Swaps in sink and returns the one it replaced, so a caller can put it back later; an empty sink
// sends lines to standard error again.
LogSink setLogSink(LogSink sink)
{
    LogState& state = logState();
    std::lock_guard lock(state.mutex);
    std::swap(state.sink, sink);
    return sink;
}

}  // namespace stage
