/*
 * Builds the list of origins allowed on the course port and reads the course page's messages.
 * courseOrigins starts from a default list (the three application servers' origins plus the local
 * file host) that the deployment setting can replace. CoursePageListener serves each browser
 * connection on a client thread. When a message says the course ended, it posts the close to the
 * main thread, where mCloseCourse runs.
 */
#include "shell/course_page.h"

#include "platform/os/log.h"
#include "shell/app_names.h"
#include "shell/deployment_settings.h"
#include "shell/json_helpers.h"
#include "shell/websocket_messages.h"

namespace {

constexpr std::string_view kFileHostOrigin = "http://127.0.0.1:8124";

}  // namespace

std::string originOf(std::string_view address)
{
    const auto scheme = address.find("://");
    if (scheme == std::string_view::npos) {
        return std::string(address);
    }
    const auto pathStart = address.find_first_of("/?#", scheme + 3);
    return std::string(address.substr(0, pathStart));
}

std::vector<std::string> courseOrigins()
{
    std::string fallback;
    for (const std::string* base : {&kAppBaseChina(), &kAppBaseAus(), &kAppBaseMy()}) {
        fallback += originOf(*base) + ",";
    }
    fallback += kFileHostOrigin;
    const std::string setting =
        DeploymentSettings::installed().value("courseOrigins", "KV_COURSE_ORIGINS", fallback);
    std::vector<std::string> origins;
    std::string_view rest = setting;
    // Spaces are removed and empty pieces are dropped, so "a, ,b," yields "a" and "b".
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        std::string origin(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        std::erase(origin, ' ');
        if (!origin.empty()) {
            origins.push_back(std::move(origin));
        }
    }
    return origins;
}

CoursePageMessage readCoursePageMessage(std::string_view text)
{
    const JsonDocument document = parseJson(text);
    if (!document.isParsed()) {
        return CoursePageMessage::NotJson;
    }
    return jsonGetString(document, "state") == "4" ? CoursePageMessage::CourseEnded
                                                   : CoursePageMessage::Other;
}

CoursePageListener::CoursePageListener(MainThreadPoster post, std::function<void()> closeCourse)
    : mPost(std::move(post))
    , mCloseCourse(std::move(closeCourse))
{
}

void CoursePageListener::onBrowserConnection(ServerSC& server, SocketHandle client)
{
    // The handler always returns Continue, so one connection may report several endings. The
    // lambda captures this, so the listener must outlive every connection it serves.
    serveWebsocketMessages(server, client, mPollInterval, [this](const std::string& text) {
        if (readCoursePageMessage(text) == CoursePageMessage::CourseEnded) {
            // The message arrives on the client thread, so the close is posted rather than run
            // here.
            mPost([this] { onCourseWareClosed(); });
        }
        return AfterMessage::Continue;
    });
}

void CoursePageListener::onCourseWareClosed()
{
    mCloseCourse();
}
