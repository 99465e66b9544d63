// Switches with which tests make the stand-in misbehave: answer a path with another HTTP
// status, with a body that is not JSON, with another result code, after a delay, or cut a
// download off after a number of bytes. A switch matches every request whose path ends with
// its path text, for a number of requests or until cleared. Thread-safe.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct Fault {
    std::string path;         // matches request paths that end with it
    int status = 0;           // 0: the normal status
    bool notJson = false;     // answer a body that does not parse as JSON
    std::optional<int> code;  // answer this result code instead of doing the request
    std::chrono::milliseconds delay{0};
    long long cutAfterBytes = -1;  // downloads: close after this many body bytes
    int times = -1;                // requests it applies to; -1 for all
};

class FaultSwitches {
public:
    void add(Fault fault);
    void clear();

    // The first switch that matches, used up by one request.
    std::optional<Fault> take(const std::string& path);

    // A switch from its JSON form {"path", "status", "notJson", "code", "delayMs",
    // "cutAfterBytes", "times"}; nothing when the text is no object with a "path".
    static std::optional<Fault> fromJson(const std::string& text);

private:
    std::mutex mutex_;
    std::vector<Fault> faults_;
};
