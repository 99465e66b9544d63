// The course-page connection: a course page shown by the course-ware browser opens a
// WebSocket to 127.0.0.1:55560 and sends {"state":"4"} when the course is over. The game
// hears it on a client thread and hands the closing of the course to its main thread.
#pragma once

#include "shell/server_sc.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint16_t kCoursePagePort = 55560;

// The origins whose pages may talk to the course port: the deployment setting
// "courseOrigins" (environment KV_COURSE_ORIGINS), origins separated by commas; by default
// the origins of the three application servers and of the local file host,
// http://127.0.0.1:8124.
std::vector<std::string> courseOrigins();

// "scheme://host[:port]" of an address, as browsers send it in Origin.
std::string originOf(std::string_view address);

enum class CoursePageMessage {
    NotJson,
    CourseEnded,  // an object whose member "state" is the string "4"
    Other,        // any other JSON, a "state" of another type included
};
CoursePageMessage readCoursePageMessage(std::string_view text);

// Runs a function on the main thread (the engine scheduler's job in the game).
using MainThreadPoster = std::function<void(std::function<void()>)>;

class CoursePageListener {
public:
    // closeCourse runs on the main thread for every end message: in the game it ends the
    // course-ware browser and shows the game's window.
    CoursePageListener(MainThreadPoster post, std::function<void()> closeCourse);

    // The client handler of the course port: reads every poll interval and looks at every
    // whole text message until the connection ends (serveWebsocketMessages).
    void onBrowserConnection(ServerSC& server, SocketHandle client);

    // Main thread.
    void onCourseWareClosed();

    void setPollInterval(std::chrono::milliseconds interval) { mPollInterval = interval; }

private:
    MainThreadPoster mPost;
    std::function<void()> mCloseCourse;
    std::chrono::milliseconds mPollInterval{200};
};
