/*
 * Sends each log line either to the sink set by setLogSink or to standard error. Both go through
 * one process-wide mutex, so lines from different threads do not interleave. LogCapture installs a
 * sink that appends to its own locked list and restores the replaced sink when destroyed.
 */
#include "platform/os/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/os/text_tools.h"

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
    // The sink runs with the lock held, so a sink that logs would block on this same lock.
    if (state.sink) {
        state.sink(text);
        return;
    }
    const std::string line = std::string(text) + "\n";
    // The text and its newline go out in one fwrite, as one line.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void logFormat(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    logFormatList(format, arguments);
    va_end(arguments);
}

void logFormatList(const char* format, va_list arguments)
{
    logLine(formattedList(format, arguments));
}

LogSink setLogSink(LogSink sink)
{
    LogState& state = logState();
    const std::lock_guard lock(state.mutex);
    return std::exchange(state.sink, std::move(sink));
}

struct LogCapture::Lines {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

LogCapture::LogCapture()
    : lines_(std::make_shared<Lines>())
    , previous_(setLogSink([lines = lines_](std::string_view line) {
        const std::lock_guard lock(lines->mutex);
        lines->lines.emplace_back(line);
    }))
{
}

LogCapture::~LogCapture()
{
    setLogSink(std::move(previous_));
}

std::vector<std::string> LogCapture::lines() const
{
    const std::lock_guard lock(lines_->mutex);
    return lines_->lines;
}

bool LogCapture::contains(std::string_view text) const
{
    const std::lock_guard lock(lines_->mutex);
    return std::any_of(lines_->lines.begin(), lines_->lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

void LogCapture::clear()
{
    const std::lock_guard lock(lines_->mutex);
    lines_->lines.clear();
}

}  // namespace os
