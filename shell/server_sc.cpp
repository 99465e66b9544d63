/*
 * Runs the listener described in the header on POSIX sockets. start binds and listens, then a
 * thread runs acceptLoop, which gives each accepted socket a detached thread running clientThread
 * (handshake for the WebSocket kind, then the handler). mClientsMutex guards mClients,
 * mRunningClients and mStopping, which the destructor and these threads share. The destructor sets
 * mStopping, shuts the listener and every open client down, and waits on mClientsEnded until each
 * client thread has counted itself out.
 */
#include "shell/server_sc.h"

#include "platform/os/log.h"
#include "shell/course_page.h"
#include "shell/websocket.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr int kListenBacklog = 5;

// Converts milliseconds for SO_RCVTIMEO: 2500 ms gives 2 s and 500000 us. Zero switches the
// time-out off, so receives block again.
void setReceiveTimeout(SocketHandle socket, std::chrono::milliseconds timeout)
{
    timeval value{};
    value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
}

}  // namespace

ServerSC::ServerSC()
    : mAllowedOrigins(courseOrigins())
{
}

ServerSC::~ServerSC()
{
    {
        const std::lock_guard lock(mClientsMutex);
        // Set under the lock that acceptLoop takes after each accept, so a client accepted from
        // now on is closed there instead of getting a thread.
        mStopping = true;
    }
    if (mListener != kNoSocket) {
        ::shutdown(mListener, SHUT_RDWR);  // wakes the accept thread
    }
    if (mAcceptThread.joinable()) {
        mAcceptThread.join();
    }
    // Closed only after the accept thread has joined, so accept never runs on a closed listener.
    closeSocket(mListener);
    std::unique_lock lock(mClientsMutex);
    for (const SocketHandle client : mClients) {
        ::shutdown(client, SHUT_RDWR);  // ends the handlers' receives
    }
    // Client threads are detached and use this object, so the destructor must not return before
    // each has decremented mRunningClients.
    mClientsEnded.wait(lock, [this] { return mRunningClients == 0; });
}

void ServerSC::setAllowedOrigins(std::vector<std::string> origins)
{
    mAllowedOrigins = std::move(origins);
}

bool ServerSC::start(ClientHandler handler, std::uint16_t port, const char* host, bool resolve,
                     ScoketType type)
{
    if (mListener != kNoSocket) {
        return false;
    }
    mListener = openSocket();
    sockaddr_in address{};
    if (!makeAddress(address, port, host, resolve)) {
        closeSocket(mListener);
        return false;
    }
    // SO_REUSEADDR lets the port be bound again while earlier connections on it are still in
    // TIME_WAIT.
    const int reuse = 1;
    ::setsockopt(mListener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (::bind(mListener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        closeSocket(mListener);
        mState = kScoketBindFailed;
        return false;
    }
    if (::listen(mListener, kListenBacklog) != 0) {
        closeSocket(mListener);
        mState = kScoketListenFailed;
        return false;
    }
    // Reads the bound address back so that port() reports the port the system chose when 0 was
    // asked for.
    socklen_t length = sizeof address;
    ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length);
    mPort = ntohs(address.sin_port);
    mType = type == kScoketTypeWebSocket ? kScoketTypeWebSocket : kScoketTypeTcp;
    mHandler = std::move(handler);
    // The thread starts only after mType and mHandler, which it reads, are set.
    mAcceptThread = std::thread([this] { acceptLoop(); });
    mState = kScoketOk;
    return true;
}

void ServerSC::acceptLoop()
{
    while (true) {
        // Blocks until a client connects or the destructor shuts the listener down, which makes
        // accept fail.
        const SocketHandle client = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        const std::lock_guard lock(mClientsMutex);
        if (mStopping) {
            if (client != kNoSocket) {
                ::close(client);
            }
            return;
        }
        if (client == kNoSocket) {
            // EINTR and ECONNABORTED are passing failures and the loop accepts again; any other
            // failure ends accepting with kScoketBindFailed.
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            mState = kScoketBindFailed;
            return;
        }
        adoptSocket(client);
        mClients.insert(client);
        // Counted under the lock before the thread exists, so the destructor's wait always
        // includes it.
        ++mRunningClients;
        std::thread([this, client, handler = mHandler] { clientThread(client, handler); }).detach();
    }
}

void ServerSC::clientThread(SocketHandle client, ClientHandler handler)
{
    // Plain TCP clients go straight to the handler; a WebSocket client whose handshake fails is
    // only closed.
    if (mType != kScoketTypeWebSocket || handshake(client)) {
        handler(client);
    }
    const std::lock_guard lock(mClientsMutex);
    // Erased under the lock before closing, so the destructor never shuts down a descriptor number
    // already closed and perhaps reused.
    mClients.erase(client);
    closeSocket(client);
    --mRunningClients;
    mClientsEnded.notify_all();  // the destructor may go on once this lock is released
}

bool ServerSC::send(SocketHandle socket, const char* data, std::size_t length)
{
    mState = kScoketOk;
    // Loops because send may take only part of the buffer, e.g. 1000 bytes as 600 then 400;
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
    while (length > 0) {
        const ssize_t sent = ::send(socket, data, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            ::shutdown(socket, SHUT_RDWR);
            mState = kScoketSendFailed;
            return false;
        }
        data += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool ServerSC::recv(SocketHandle socket, char* buffer, std::size_t size, long* received)
{
    mState = kScoketOk;
    ssize_t got = 0;
    // One receive: it returns what has arrived, at most size bytes, not necessarily a full buffer.
    do {
        got = ::recv(socket, buffer, size, 0);
    } while (got < 0 && errno == EINTR);
    if (received != nullptr) {
        *received = static_cast<long>(got);
    }
    // Zero means the peer closed; that, an error or a receive time-out all shut the connection
    // down.
    if (got <= 0) {
        ::shutdown(socket, SHUT_RDWR);
        mState = kScoketRecvFailed;
        return false;
    }
    return true;
}

void ServerSC::finishConnection(SocketHandle socket, std::chrono::milliseconds timeout)
{
    ::shutdown(socket, SHUT_WR);
    // The deadline is fixed once and each pass waits only for what remains of it, so reading and
    // dropping never goes on much past timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::array<char, 512> sink{};
    for (auto now = std::chrono::steady_clock::now(); now < deadline;
         now = std::chrono::steady_clock::now()) {
        // At least a millisecond: a time-out of zero would wait for ever.
        setReceiveTimeout(socket,
                          std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
                                   std::chrono::milliseconds(1)));
        const ssize_t got = ::recv(socket, sink.data(), sink.size(), 0);
        // Stops when the peer closed (0) or on an error such as the time-out; bytes read are
        // dropped.
        if (got == 0 || (got < 0 && errno != EINTR)) {
            break;
        }
    }
    ::shutdown(socket, SHUT_RDWR);
}

bool ServerSC::handshake(SocketHandle client)
{
    // Each receive of the request waits at most mHandshakeTimeout, so a silent client fails recv
    // and is dropped.
    setReceiveTimeout(client, mHandshakeTimeout);
    std::string request;
    std::array<char, 512> chunk{};
    // The size check refuses further reading once at least kMaxHandshakeRequest bytes were
    // gathered, so an endless header cannot grow the request without bound.
    while (!isCompleteHandshakeRequest(request)) {
        long got = 0;
        if (request.size() >= kMaxHandshakeRequest || !recv(client, chunk.data(), chunk.size(), &got)) {
            os::logLine("ServerSC: handshake request incomplete, connection dropped");
            return false;
        }
        request.append(chunk.data(), static_cast<std::size_t>(got));
    }
    // Clears the time-out so the handler's receives block without limit.
    setReceiveTimeout(client, std::chrono::milliseconds(0));
    const HandshakeAnswer answer = answerHandshake(request, mAllowedOrigins);
    if (!answer.accepted) {
        os::logLine("ServerSC: handshake refused: " + answer.reason);
    }
    // The answer is sent even when refused (e.g. 403 for an unlisted origin), but then false keeps
    // the handler from running.
    return send(client, answer.text.data(), answer.text.size()) && answer.accepted;
}
