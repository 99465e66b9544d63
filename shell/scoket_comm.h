// The socket layer under the local course-page and launcher connections: the base class
// ScoketComm with its result code ("state") and the process-wide count of open sockets.
// Sockets are blocking IPv4 TCP sockets; nothing here throws, results are return values and
// the state code.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <optional>
#include <string>

using SocketHandle = int;
inline constexpr SocketHandle kNoSocket = -1;

// Result codes kept in ScoketComm::state(). Codes 1 and 2 (socket library start-up) and 3, 4,
// 7, 8 are never set here: the platform's sockets need no start-up.
enum ScoketState : int {
    kScoketOk = 0,
    kScoketBindFailed = 5,  // binding the listener or accepting a connection failed
    kScoketListenFailed = 6,
    kScoketRecvFailed = 9,  // a receive failed or the peer closed
    kScoketSendFailed = 10,
    kScoketHostNotFound = 11,
};

class ScoketComm {
public:
    ScoketComm() = default;
    virtual ~ScoketComm() = default;
    ScoketComm(const ScoketComm&) = delete;
    ScoketComm& operator=(const ScoketComm&) = delete;

    // Sends all bytes; false (state 10) when the connection fails.
    virtual bool send(SocketHandle socket, const char* data, std::size_t length) = 0;
    // Receives at most size bytes; false (state 9) on failure or when the peer closed. The
    // number of bytes received goes to *received when given (0 or less on failure).
    virtual bool recv(SocketHandle socket, char* buffer, std::size_t size, long* received = nullptr) = 0;

    // The result of the latest operation of any thread on this object.
    int state() const { return mState; }
    void setState(int state) { mState = state; }

    // The process-wide count of sockets opened by this layer and not yet closed, and its value
    // right after this object's latest change to it.
    static int socketCount();
    int instanceNumber() const { return mInstanceNumber; }

protected:
    // The IPv4 address of host and port. Without a host the first address of the local host's
    // name is taken; with resolve the host is looked up by name; otherwise it must be a dotted
    // address. False with state 11 when no address is found.
    bool makeAddress(sockaddr_in& address, std::uint16_t port, const char* host, bool resolve);
    // The first IPv4 address of a host name (the local host's name for null) as dotted text;
    // nullopt with state 11 when there is none.
    std::optional<std::string> resolveHost(const char* host);

    // Opens a socket or takes an accepted one into the count; closes one and counts it down.
    SocketHandle openSocket();
    void adoptSocket(SocketHandle socket);
    void closeSocket(SocketHandle& socket);

    std::atomic<int> mState{kScoketOk};
    std::atomic<int> mInstanceNumber{0};
};
