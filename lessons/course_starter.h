// The course starter KV_Lessons: restarts the course-ware browser with the course address it
// was given and waits on the course port until a course page says the course is over; then
// it ends the browser and the file host, brings the game's window to the front and exits.
#pragma once

#include "shell/server_sc.h"

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CourseContext {
public:
    // endCourse runs on the client thread that heard the end message, before the context
    // counts as closed.
    CourseContext(std::wstring browserArgument, std::function<void()> endCourse);

    // Starts the WebSocket server on 127.0.0.1:port with onCourseMessage for each client.
    bool listen(std::uint16_t port);

    ServerSC& server() { return mServer; }
    const std::wstring& browserArgument() const { return mBrowserArgument; }
    void setPollInterval(std::chrono::milliseconds interval) { mPollInterval = interval; }
    std::chrono::milliseconds pollInterval() const { return mPollInterval; }

    // Closing
    void endCourse();  // runs the end action once, then marks the context closed
    bool isClosed() const { return mClosed; }
    void waitUntilClosed();

private:
    std::wstring mBrowserArgument;
    std::function<void()> mEndCourse;
    std::chrono::milliseconds mPollInterval{100};
    std::mutex mMutex;
    std::condition_variable mClosedChanged;
    std::atomic<bool> mClosed = false;
    ServerSC mServer;  // last: it ends, and with it every client thread, first
};

// The program's argument: argv[1] with one leading and one trailing double quote removed;
// empty when there is none.
std::wstring courseArgument(int argc, const char* const* argv);

// Creates the context, listens on the course port (a failure is only logged: the program
// then waits without a server) and restarts the browser.
std::unique_ptr<CourseContext> startCourseServer(std::wstring argument);

// Ends every KV_Filehost.exe and KV_Browser.exe, then starts folder + "KV_Browser.exe" with
// the browser argument as its one parameter and the folder as its working folder.
void restartBrowser(const CourseContext& context, const std::string& folder);

// The client handler: looks at every whole text message of the connection
// (serveWebsocketMessages); the end message ends the course and closes the connection. Text
// that is not JSON ends this connection only.
void onCourseMessage(CourseContext& context, SocketHandle client);

// What the end message does in the program: ends the file host and the browser and shows
// the window titled "KV_Keyplay" maximised in front.
void closeCourse();

// The whole program; returns its exit code.
int runCourseStarter(int argc, const char* const* argv);
