/*
 * Builds the launcher's JSON messages and moves them over the status socket. Every message starts
 * from an object whose name member is true, and other members are added to it; LauncherLink turns
 * each into one line of text to send. A reply is read with one receive, then parsed and kept only
 * when it is an object.
 */
#include "upgrader/launcher_link.h"

#include "platform/os/text_encoding.h"
#include "upgrader/json_text.h"

#include <array>
#include <cstring>

namespace {

// Members added later join this one in the same object, e.g. {"Exit":true}.
Json::Value named(const char* name)
{
    Json::Value message(Json::objectValue);
    message[name] = true;
    return message;
}

}  // namespace

Json::Value softwareInfoMessage()
{
    return named("Software_Info");
}

Json::Value networkAnomaliesMessage()
{
    return named("Network_Anomalies");
}

Json::Value versionInfoMessage(const std::string& localVersion, const std::string& newVersion,
                               VersionOffer offer)
{
    Json::Value message = named("Version_Info");
    message["LocalVersion"] = localVersion;
    message["NewVersion"] = newVersion;
    message["UpdateState"] = offer == VersionOffer::Update;
    return message;
}

Json::Value downloadProgressMessage(const std::string& localVersion, double percent,
                                    const std::string& updateVersion)
{
    Json::Value message = named("Update_Progress");
    message["LocalVersion"] = localVersion;
    message["UpdateProgress"] = percent;
    // A true UpdateState marks a download report; installProgressMessage sends the same name with
    // false.
    message["UpdateState"] = true;
    message["UpdateVersion"] = updateVersion;
    return message;
}

Json::Value installProgressMessage(const std::string& localVersion, double percent,
                                   const std::string& targetVersion)
{
    Json::Value message = named("Update_Progress");
    message["LocalVersion"] = localVersion;
    message["UpdateProgress"] = percent;
    message["UpdateState"] = false;
    message["UpdateVersion"] = targetVersion;
    return message;
}

Json::Value updateSuccessMessage(const std::string& version)
{
    Json::Value message = named("Update_Success");
    message["LocalVersion"] = version;
    message["NewVersion"] = version;
    return message;
}

Json::Value errorMessage(std::string_view utf8Text)
{
    Json::Value message = named("Error");
    message["ErrorString"] = os::utf8ToCp936(utf8Text);
    return message;
}

Json::Value exitMessage()
{
    return named("Exit");
}

bool progressWantsReply(double percent)
{
    // 100 gives exactly 1, so no reply is awaited; 99.999999 gives 0.99999999, which rounds to
    // 1.0F, so it gets no reply either.
    return static_cast<float>(percent / 100.0) < 1.0F;
}

bool LauncherReply::has(const char* member) const
{
    // A failed or non-JSON reply answers false for every member, so callers need not check the
    // status first.
    return status == ReplyStatus::Received && value.isMember(member);
}

LauncherLink::LauncherLink(std::uint16_t port)
    : mSocket(port)
{
}

bool LauncherLink::connect()
{
    return mSocket.connect();
}

bool LauncherLink::send(const Json::Value& message)
{
    const std::string text = writeJsonLine(message);
    // The writer's line already ends in "\n", which separates messages on the stream.
    return mSocket.send(mSocket.socket(), text.data(), text.size());
}

LauncherReply LauncherLink::readReply()
{
    std::array<char, kReplyBufferSize> buffer{};
    LauncherReply reply;
    // One byte is kept back, so the zeroed buffer always ends in a zero and strlen below stops
    // inside it.
    if (!mSocket.recv(mSocket.socket(), buffer.data(), buffer.size() - 1)) {
        return reply;
    }
    auto value = readJsonText(std::string_view(buffer.data(), std::strlen(buffer.data())));
    // A valid JSON text that is not an object, such as a number, is treated like unparsable text.
    if (!value || !value->isObject()) {
        reply.status = ReplyStatus::NotJson;
        return reply;
    }
    reply.status = ReplyStatus::Received;
    reply.value = std::move(*value);
    return reply;
}

void LauncherLink::reportError(std::string_view utf8Text)
{
    send(errorMessage(utf8Text));
}
