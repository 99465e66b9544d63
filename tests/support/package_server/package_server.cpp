#include "tests/support/package_server/package_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>

namespace {

// Waiting loops recheck mStopping at least this often, which bounds how long the destructor's
// joins wait for them.
constexpr int kPollMilliseconds = 50;
// Once more than 1 MiB has arrived without a full request, the connection is dropped unanswered.
constexpr std::size_t kMaxRequestBytes = 1 << 20;

std::string lowerCase(std::string text)
{
    // The unsigned char cast keeps std::tolower defined for bytes above 0x7F.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Strips spaces and tabs in front and spaces, tabs and CR behind; "  bytes=10- \r" gives
// "bytes=10-", and an all-blank text gives "".
std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Only the statuses the server normally sends are named; any other code gets the generic "Status"
// text.
const char* reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    default:
        return "Status";
    }
}

}  // namespace

PackageServer::PackageServer()
{
    // The zero-initialised address leaves port 0, so bind takes a free port and getsockname reads
    // back which one.
    mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (mListener < 0 || ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(mListener, 16) != 0 ||
        ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("package server cannot listen");
    }
    mPort = ntohs(address.sin_port);
    // The thread starts last, once the listener and mPort are ready.
    mAcceptThread = std::thread([this] { acceptLoop(); });
}

PackageServer::~PackageServer()
{
    // The accept thread is joined first because it is the only code that appends to mConnections;
    // after that the list no longer changes while it is walked.
    mStopping = true;
    mAcceptThread.join();
    for (std::thread& connection : mConnections) {
        connection.join();
    }
    ::close(mListener);
}

std::string PackageServer::base() const
{
    return "http://127.0.0.1:" + std::to_string(mPort);
}

std::string PackageServer::downloadUrl() const
{
    return base() + "/kovaro-app/app/downloadSources";
}

void PackageServer::setPackage(std::string bytes)
{
    const std::lock_guard lock(mMutex);
    mSettings.package = std::move(bytes);
}

void PackageServer::setLengthAnswer(std::string text)
{
    const std::lock_guard lock(mMutex);
    mSettings.lengthAnswer = std::move(text);
    // A separate flag lets even an empty text replace the package size.
    mSettings.lengthAnswerSet = true;
}

void PackageServer::setLengthStatus(int status)
{
    const std::lock_guard lock(mMutex);
    mSettings.lengthStatus = status;
}

void PackageServer::setPackageStatus(int status)
{
    const std::lock_guard lock(mMutex);
    mSettings.packageStatus = status;
}

void PackageServer::setIgnoreRange(bool ignore)
{
    const std::lock_guard lock(mMutex);
    mSettings.ignoreRange = ignore;
}

void PackageServer::setCutAfter(std::size_t bytes)
{
    const std::lock_guard lock(mMutex);
    mSettings.cutAfter = bytes;
}

void PackageServer::setPace(std::size_t chunkBytes, std::chrono::milliseconds pause)
{
    const std::lock_guard lock(mMutex);
    mSettings.chunkBytes = chunkBytes;
    mSettings.pause = pause;
}

void PackageServer::setHoldAt(std::size_t offset)
{
    const std::lock_guard lock(mMutex);
    mSettings.holdAt = offset;
}

std::vector<PackageRequest> PackageServer::requests() const
{
    const std::lock_guard lock(mMutex);
    return mRequests;
}

// Uses the same "ends in Length" test as serve(), so a path shorter than six characters counts as
// a package request. Only requests that reached the recording step are counted, error and 416
// answers included.
std::size_t PackageServer::packageRequestCount() const
{
    const std::lock_guard lock(mMutex);
    return static_cast<std::size_t>(
        std::count_if(mRequests.begin(), mRequests.end(), [](const PackageRequest& r) {
            return r.path.size() < 6 || r.path.compare(r.path.size() - 6, 6, "Length") != 0;
        }));
}

void PackageServer::acceptLoop()
{
    while (!mStopping) {
        pollfd waiting{mListener, POLLIN, 0};
        // A timeout or poll error just loops, so mStopping is rechecked every 50 ms.
        if (::poll(&waiting, 1, kPollMilliseconds) <= 0) {
            continue;
        }
        const int connection = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            // The thread closes its socket whichever way serve() returns.
            mConnections.emplace_back([this, connection] {
                serve(connection);
                ::close(connection);
            });
        }
    }
}

bool PackageServer::sendAll(int connection, const char* data, std::size_t size) const
{
    while (size > 0) {
        if (mStopping) {
            return false;
        }
        // send may take only part of the data, hence the loop; MSG_NOSIGNAL makes a closed peer
        // give an error instead of a SIGPIPE to the test process.
        const ssize_t sent = ::send(connection, data, size, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

void PackageServer::serve(int connection)
{
    // Read the head, then as much body as Content-Length says.
    std::string received;
    std::size_t headEnd = std::string::npos;
    PackageRequest request;
    std::size_t bodyLength = 0;
    for (;;) {
        // Done once the head is found and its four-byte blank line plus bodyLength bytes have
        // arrived.
        if (headEnd != std::string::npos && received.size() >= headEnd + 4 + bodyLength) {
            break;
        }
        pollfd waiting{connection, POLLIN, 0};
        if (mStopping || received.size() > kMaxRequestBytes) {
            return;
        }
        if (::poll(&waiting, 1, kPollMilliseconds) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        // A closed or failed peer ends the connection without an answer and without a record.
        if (got <= 0) {
            return;
        }
        received.append(buffer, static_cast<std::size_t>(got));
        // The head is parsed once, when the blank line first appears; the method ends at the first
        // space and the path at the next. Lines without a colon are skipped, and a repeated header
        // name keeps its last value.
        if (headEnd == std::string::npos && (headEnd = received.find("\r\n\r\n")) != std::string::npos) {
            std::size_t lineStart = received.find("\r\n") + 2;
            const std::string requestLine = received.substr(0, lineStart - 2);
            request.method = requestLine.substr(0, requestLine.find(' '));
            const auto pathStart = requestLine.find(' ') + 1;
            request.path = requestLine.substr(pathStart, requestLine.find(' ', pathStart) - pathStart);
            while (lineStart < headEnd) {
                const std::size_t lineEnd = received.find("\r\n", lineStart);
                const std::string line = received.substr(lineStart, lineEnd - lineStart);
                const auto colon = line.find(':');
                if (colon != std::string::npos) {
                    request.headers[lowerCase(line.substr(0, colon))] = trim(line.substr(colon + 1));
                }
                lineStart = lineEnd + 2;
            }
            if (const auto length = request.headers.find("content-length"); length != request.headers.end()) {
                // Without Content-Length the body length stays 0.
                bodyLength = std::stoul(length->second);
            }
        }
    }
    // Bytes past the declared body are ignored; each connection serves one request.
    request.body = received.substr(headEnd + 4, bodyLength);

    Settings settings;
    {
        const std::lock_guard lock(mMutex);
        // The copy gives the whole answer one consistent set of settings, even if the test changes
        // them meanwhile; only the hold is read live.
        settings = mSettings;
    }
    // Any method counts, as long as the path ends in "Length".
    const bool lengthQuery =
        request.path.size() >= 6 && request.path.compare(request.path.size() - 6, 6, "Length") == 0;
    int status = 200;
    std::string extraHeaders;
    std::string body;
    std::size_t declaredLength = 0;
    std::size_t offset = 0;  // of the body in the package
    if (lengthQuery) {
        status = settings.lengthStatus;
        body = settings.lengthAnswerSet ? settings.lengthAnswer : std::to_string(settings.package.size());
    } else if (settings.packageStatus != 0) {
        status = settings.packageStatus;
        body = "<html>error " + std::to_string(status) + "</html>";
    } else {
        body = settings.package;
        const auto range = request.headers.find("range");
        // Only the form "bytes=N-" is used; anything else, or ignoreRange, answers 200 with the
        // whole package and offset 0. "bytes=10-20" still matches and sends from 10 to the end.
        if (range != request.headers.end() && !settings.ignoreRange &&
            std::sscanf(range->second.c_str(), "bytes=%zu-", &offset) == 1) {
            if (offset >= body.size()) {
                status = 416;
                extraHeaders = "Content-Range: bytes */" + std::to_string(body.size()) + "\r\n";
                body.clear();
            } else {
                status = 206;
                extraHeaders = "Content-Range: bytes " + std::to_string(offset) + "-" +
                    std::to_string(body.size() - 1) + "/" + std::to_string(body.size()) + "\r\n";
                body.erase(0, offset);
            }
        }
    }
    // Taken before the cut, so Content-Length still promises the full body: with a 700-byte body
    // and cutAfter 100, the head says 700 and 100 bytes are sent.
    declaredLength = body.size();
    if (!lengthQuery && settings.cutAfter > 0 && body.size() > settings.cutAfter) {
        body.resize(settings.cutAfter);
    }
    // Recorded before sending, so requests() shows the answer even when sending fails or is held.
    request.status = status;
    {
        const std::lock_guard lock(mMutex);
        mRequests.push_back(request);
    }

    const std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
        "\r\nContent-Length: " + std::to_string(declaredLength) +
        "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n" + extraHeaders + "\r\n";
    if (!sendAll(connection, head.data(), head.size())) {
        return;
    }
    const bool holdable = !lengthQuery && settings.packageStatus == 0;
    // Without a pace, and always for the length answer, the body goes as one piece.
    const std::size_t chunk = settings.chunkBytes == 0 || lengthQuery ? body.size() : settings.chunkBytes;
    for (std::size_t sent = 0; sent < body.size();) {
        std::size_t piece = std::min(chunk, body.size() - sent);
        if (holdable) {
            // The hold is checked against the absolute package position. With offset 300 and
            // holdAt 500 the first piece is trimmed to 200 bytes; the next loop is then at 500 and
            // waits in holdPast until the hold is lifted or moved past it.
            const std::optional<std::size_t> hold = holdPast(offset + sent);
            if (!hold) {
                return;
            }
            if (*hold > 0) {
                piece = std::min(piece, *hold - (offset + sent));
            }
        }
        // The pause falls only between pieces, never before the first.
        if (sent > 0) {
            std::this_thread::sleep_for(settings.pause);
        }
        if (!sendAll(connection, body.data() + sent, piece)) {
            return;
        }
        sent += piece;
    }
}

std::optional<std::size_t> PackageServer::holdPast(std::size_t position) const
{
    // Reads holdAt live instead of the copy, so a test can lift or move the hold during an answer
    // that is already being sent; it polls every 50 ms.
    for (;;) {
        std::size_t hold = 0;
        {
            const std::lock_guard lock(mMutex);
            hold = mSettings.holdAt;
        }
        if (hold == 0 || hold > position) {
            return hold;
        }
        if (mStopping) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    }
}
