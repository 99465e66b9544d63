// The one log of every layer: one line a call, to standard error unless a sink is set. The
// engine's printf-style log, the MIDI ports and the download code all write here. Things the
// original platform showed or did visibly (message boxes, raised windows) are traced here, so
// that tests and headless runs can see them; tests read it through LogCapture.
#pragma once

#include <cstdarg>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace os {

void logLine(std::string_view text);
// printf-style, one line a call.
void logFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logFormatList(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

// Replaces where lines go; an empty sink restores standard error. Returns the previous sink.
// The sink is called under the log's lock, from whichever thread logs.
using LogSink = std::function<void(std::string_view)>;
LogSink setLogSink(LogSink sink);

// Collects every line logged while it lives, from any thread, then puts back the sink it
// replaced. Captures nest like scopes.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    // True when a line holds the text.
    bool contains(std::string_view text) const;
    void clear();

private:
    struct Lines;
    std::shared_ptr<Lines> lines_;
    LogSink previous_;
};

}  // namespace os
