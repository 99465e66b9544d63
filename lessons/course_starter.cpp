/*
 * Runs the course starter: a WebSocket server on the course port whose client threads read course
 * page messages, while the main thread restarts the browser and then blocks until the course is
 * closed. CourseContext is the state these threads share; its mutex and condition variable make
 * endCourse run the end action once and release waitUntilClosed.
 */
#include "lessons/course_starter.h"

#include "platform/os/log.h"
#include "platform/os/process.h"
#include "platform/os/process_tools.h"
#include "platform/os/program_path.h"
#include "platform/os/text_encoding.h"
#include "platform/os/windows.h"
#include "shell/course_page.h"
#include "shell/engine_argument.h"
#include "shell/websocket_messages.h"

namespace {

constexpr const char* kBrowserProgram = "KV_Browser.exe";
constexpr const char* kFileHostProgram = "KV_Filehost.exe";
constexpr const char* kGameWindowTitle = "KV_Keyplay";

}  // namespace

CourseContext::CourseContext(std::wstring browserArgument, std::function<void()> endCourse)
    : mBrowserArgument(std::move(browserArgument))
    , mEndCourse(std::move(endCourse))
{
}

bool CourseContext::listen(std::uint16_t port)
{
    return mServer.start([this](SocketHandle client) { onCourseMessage(*this, client); }, port, "127.0.0.1",
                         false, kScoketTypeWebSocket);
}

void CourseContext::endCourse()
{
    // The end action runs under the lock, so a second end message waits for the first to finish
    // and then returns without running it again.
    const std::lock_guard lock(mMutex);
    if (mClosed) {
        return;
    }
    mEndCourse();
    mClosed = true;
    // mClosed is set before the notification, so a waiter woken by it finds the predicate true and
    // returns.
    mClosedChanged.notify_all();
}

void CourseContext::waitUntilClosed()
{
    std::unique_lock lock(mMutex);
    mClosedChanged.wait(lock, [this] { return mClosed.load(); });
}

std::wstring courseArgument(int argc, const char* const* argv)
{
    return os::utf8ToWide(os::firstArgument(argc, argv));
}

void restartBrowser(const CourseContext& context, const std::string& folder)
{
    killProcessByName(kFileHostProgram);
    killProcessByName(kBrowserProgram);
    const std::string browser = folder + kBrowserProgram;
    if (!os::startDetached(browser, {os::wideToUtf8(context.browserArgument())}, folder)) {
        os::logLine("KV_Lessons: could not start " + browser);
    }
}

void onCourseMessage(CourseContext& context, SocketHandle client)
{
    serveWebsocketMessages(
        context.server(), client, context.pollInterval(), [&context](const std::string& text) {
            // Empty text keeps the connection open, and so does any JSON other than the end
            // message.
            if (text.empty()) {
                return AfterMessage::Continue;
            }
            switch (readCoursePageMessage(text)) {
            case CoursePageMessage::NotJson:
                os::logLine("KV_Lessons: a course page sent no JSON; its connection is served no longer");
                // Refuse stops serving only this client; the server and other connections go on.
                return AfterMessage::Refuse;
            case CoursePageMessage::CourseEnded:
                context.endCourse();
                return AfterMessage::Close;
            case CoursePageMessage::Other:
                break;
            }
            return AfterMessage::Continue;
        });
}

void closeCourse()
{
    killProcessByName(kFileHostProgram);
    killProcessByName(kBrowserProgram);
    os::showWindow(kGameWindowTitle, os::WindowShow::Maximized, os::WindowFront::Bring);
}

std::unique_ptr<CourseContext> startCourseServer(std::wstring argument)
{
    auto context = std::make_unique<CourseContext>(std::move(argument), closeCourse);
    if (!context->listen(kCoursePagePort)) {
        os::logLine("KV_Lessons: cannot listen on 127.0.0.1:" + std::to_string(kCoursePagePort) + " (state " +
                    std::to_string(context->server().state()) + ")");
    }
    // The browser is restarted even when listening failed, so the course opens but its end message
    // is never heard.
    restartBrowser(*context, exeFolder());
    return context;
}

int runCourseStarter(int argc, const char* const* argv)
{
    std::wstring argument = courseArgument(argc, argv);
    // Without an argument the program exits with 0 and starts neither server nor browser.
    if (argument.empty()) {
        return 0;
    }
    const std::unique_ptr<CourseContext> context = startCourseServer(std::move(argument));
    context->waitUntilClosed();
    return 0;
}
