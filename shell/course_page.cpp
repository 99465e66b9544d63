#include "shell/course_page.h"

#include "platform/os/log.h"
#include "shell/app_names.h"
#include "shell/deployment_settings.h"
#include "shell/json_helpers.h"
#include "shell/websocket.h"

#include <array>
#include <thread>

namespace {

constexpr std::size_t kReadSize = 4096;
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
    // One request a connection, owned by this thread.
    Websocket_Request request;
    std::array<std::uint8_t, kReadSize> buffer{};
    while (true) {
        std::this_thread::sleep_for(mPollInterval);
        long received = 0;
        if (!server.recv(client, reinterpret_cast<char*>(buffer.data()), buffer.size(), &received)) {
            server.setState(kScoketOk);
            return;
        }
        const auto bytes = std::span(buffer).first(static_cast<std::size_t>(received));
        const FrameResult frame = decodeFrame(bytes, request);
        if (frame.status != FrameStatus::Complete) {
            os::logLine("course page: a frame that does not fit one read was dropped");
            continue;
        }
        if (readCoursePageMessage(request.getText()) == CoursePageMessage::CourseEnded) {
            mPost([this] { onCourseWareClosed(); });
        }
        request.reset();
    }
}

void CoursePageListener::onCourseWareClosed()
{
    mCloseCourse();
}
