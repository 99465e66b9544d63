// ServerSC: a TCP server on one IPv4 address that accepts on a thread of its own and runs a
// handler for each client on a further thread. Kind 1 (WebSocket) first performs the opening
// handshake on the client's thread, so a silent client never holds up the others, and
// accepts only course pages from allowed origins.
#pragma once

#include "shell/scoket_comm.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

enum ScoketType : int {
    kScoketTypeTcp = 0,
    kScoketTypeWebSocket = 1,  // any other value counts as plain TCP
};

// Runs on the client's thread and owns the connection while it runs; the server closes the
// socket when it returns.
using ClientHandler = std::function<void(SocketHandle client)>;

class ServerSC : public ScoketComm {
public:
    ServerSC();
    // Stops accepting, shuts every open connection down and waits for the client threads.
    ~ServerSC() override;

    // Listens on host:port (port 0 picks a free port, see port()) and starts accepting.
    // False with state 5 (bind), 6 (listen) or 11 (address), and for a server that is
    // already listening.
    bool start(ClientHandler handler, std::uint16_t port, const char* host, bool resolve, ScoketType type);

    // A failed send or receive shuts that connection down (the peer sees it closed); the
    // socket itself is closed once, when its handler returns. A failure on one connection
    // does not affect another.
    bool send(SocketHandle socket, const char* data, std::size_t length) override;
    bool recv(SocketHandle socket, char* buffer, std::size_t size, long* received = nullptr) override;

    // Ends a connection after its last bytes were sent: sending stops, and what the peer still
    // sends is read and dropped until it closes or the time-out passes, so closing with unread
    // bytes cannot reset the connection and destroy what was sent before the peer read it.
    void finishConnection(SocketHandle socket, std::chrono::milliseconds timeout);

    // The port the server listens on; 0 before a successful start.
    std::uint16_t port() const { return mPort; }

    // WebSocket kind: the Origin values the handshake accepts (exact match); starts as
    // courseOrigins() (shell/course_page.h). Others get 403.
    void setAllowedOrigins(std::vector<std::string> origins);
    // WebSocket kind: how long a new connection may take to send its handshake request.
    void setHandshakeTimeout(std::chrono::milliseconds timeout) { mHandshakeTimeout = timeout; }

    // Performs the server side of the opening handshake on a new connection: true when the
    // 101 answer was sent.
    bool handshake(SocketHandle client);

private:
    void acceptLoop();
    void clientThread(SocketHandle client, ClientHandler handler);

    SocketHandle mListener = kNoSocket;
    std::uint16_t mPort = 0;
    ScoketType mType = kScoketTypeTcp;
    ClientHandler mHandler;
    std::vector<std::string> mAllowedOrigins;
    std::chrono::milliseconds mHandshakeTimeout{10000};
    std::thread mAcceptThread;

    std::mutex mClientsMutex;
    std::condition_variable mClientsEnded;
    std::set<SocketHandle> mClients;  // open client connections
    int mRunningClients = 0;
    bool mStopping = false;
};
