/*
 * Plays the launcher's side of the update engine's line protocol for tests. The constructor binds
 * a loopback listener and starts a thread that accepts one connection. That thread splits the
 * incoming bytes into newline-ended lines, records each one under mMutex, and sends back whatever
 * the Answer gives for lines that parse as JSON. When the peer closes, or accept fails, the thread
 * marks the launcher closed and wakes waitForClose. standard() builds the Answer of a launcher
 * that lets each step through.
 */
#include "tests/support/update_bench/fake_launcher.h"

#include "upgrader/json_text.h"
#include "upgrader/launcher_link.h"

#include <arpa/inet.h>
#include <array>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

// The names are checked in this order, so a message with several of them set to true gets the
// first one listed.
constexpr std::array<const char*, 7> kMessageNames = {
    "Software_Info", "Network_Anomalies", "Version_Info", "Update_Progress", "Update_Success", "Error",
    "Exit"};

}  // namespace

std::string messageName(const Json::Value& message)
{
    for (const char* name : kMessageNames) {
        // Only a member equal to the boolean true counts; a string "true" or the number 1 does
        // not. A value that is not an object always gives "?".
        if (message.isObject() && message.isMember(name) && message[name] == Json::Value(true)) {
            return name;
        }
    }
    return "?";
}

FakeLauncher::FakeLauncher(Answer answer, std::uint16_t port)
    : mAnswer(std::move(answer))
{
    // SOCK_CLOEXEC keeps the listener out of programs this process starts. SO_REUSEADDR allows
    // rebinding a fixed port that was in use recently.
    mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(mListener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // If bind or listen fails, the port stays 0 and no thread starts, so mIsClosed is never set
    // and waitForClose times out.
    if (::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(mListener, 1) != 0) {
        ::close(mListener);
        mListener = -1;
        return;
    }
    socklen_t length = sizeof address;
    ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length);
    // Port 0 lets the system pick a free port, which getsockname then reads back.
    mPort = ntohs(address.sin_port);
    // The thread starts last, so serve() sees the listener and the Answer already set.
    mThread = std::thread([this] { serve(); });
}

FakeLauncher::~FakeLauncher()
{
    // Shutting the listener down makes an accept that is still waiting return, so the join below
    // also ends when no engine ever connected.
    if (mListener >= 0) {
        ::shutdown(mListener, SHUT_RDWR);
        ::close(mListener);
    }
    if (mThread.joinable()) {
        mThread.join();
    }
}

void FakeLauncher::serve()
{
    const int connection = ::accept(mListener, nullptr, nullptr);
    if (connection >= 0) {
        std::string pending;
        std::array<char, 4096> buffer{};
        while (true) {
            // Bytes may arrive split across lines or joined together, so they collect in pending
            // and only whole lines are taken out. A trailing piece without "\n" is dropped when
            // the connection ends.
            const ssize_t got = ::recv(connection, buffer.data(), buffer.size(), 0);
            if (got <= 0) {
                break;
            }
            pending.append(buffer.data(), static_cast<std::size_t>(got));
            std::size_t end = 0;
            while ((end = pending.find('\n')) != std::string::npos) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                {
                    const std::lock_guard lock(mMutex);
                    // Every line is recorded, including ones that are not JSON, so lines() shows
                    // exactly what the engine sent.
                    mLines.push_back(line);
                }
                const auto message = readJsonText(line);
                if (!message) {
                    continue;
                }
                // A nullopt answer sends nothing. A reply is sent exactly as given, with no line
                // end added. MSG_NOSIGNAL makes a send to a peer that has already closed return an
                // error instead of raising SIGPIPE.
                if (const auto reply = mAnswer(*message)) {
                    ::send(connection, reply->data(), reply->size(), MSG_NOSIGNAL);
                }
            }
        }
        ::close(connection);
    }
    // Also reached when accept fails, so the closed flag is set even when no connection was ever
    // made.
    const std::lock_guard lock(mMutex);
    mIsClosed = true;
    mClosed.notify_all();
}

std::vector<std::string> FakeLauncher::lines() const
{
    const std::lock_guard lock(mMutex);
    return mLines;
}

std::vector<std::string> FakeLauncher::names() const
{
    std::vector<std::string> result;
    for (const std::string& line : lines()) {
        // A line that is not JSON becomes a null value and so gets the name "?".
        result.push_back(messageName(readJsonText(line).value_or(Json::Value())));
    }
    return result;
}

bool FakeLauncher::waitForClose(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mMutex);
    // The predicate covers a close that happened before the wait began, as well as spurious
    // wakeups.
    return mClosed.wait_for(lock, timeout, [this] { return mIsClosed; });
}

FakeLauncher::Answer FakeLauncher::standard(const std::string& softwareName,
                                            std::optional<std::string> versionInfoReply)
{
    // Held in a shared_ptr so every copy of the returned function shares one flag. Only the first
    // Update_Success gets OpenSoftware; later ones get no reply.
    auto successAnswered = std::make_shared<bool>(false);
    return [softwareName, versionInfoReply,
            successAnswered](const Json::Value& message) -> std::optional<std::string> {
        const std::string name = messageName(message);
        if (name == "Software_Info") {
            return "{\"SoftwareName\":\"" + softwareName + "\",\"UpdateTag\":3}";
        }
        if (name == "Network_Anomalies") {
            return std::string("{\"OpenSoftware\":true}");
        }
        if (name == "Version_Info") {
            // A nullopt versionInfoReply leaves Version_Info unanswered.
            return versionInfoReply;
        }
        // Only download progress, where UpdateState is true, is answered, and only for values
        // progressWantsReply accepts. For example, 37.5 gets {"DownloadPause":false}, while 100.0,
        // or any install progress, gets nothing.
        if (name == "Update_Progress" && message["UpdateState"].asBool() &&
            progressWantsReply(message["UpdateProgress"].asDouble())) {
            return std::string("{\"DownloadPause\":false}");
        }
        if (name == "Update_Success" && !*successAnswered) {
            *successAnswered = true;
            return std::string("{\"OpenSoftware\":true}");
        }
        return std::nullopt;
    };
}
