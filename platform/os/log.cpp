#include "platform/os/log.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace os {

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

void logLine(std::string_view text)
{
    LogState& state = logState();
    const std::lock_guard lock(state.mutex);
    if (state.sink) {
        state.sink(text);
        return;
    }
    const std::string line = std::string(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

LogSink setLogSink(LogSink sink)
{
    LogState& state = logState();
    const std::lock_guard lock(state.mutex);
    return std::exchange(state.sink, std::move(sink));
}

}  // namespace os
