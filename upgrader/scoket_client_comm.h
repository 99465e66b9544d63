// ScoketClientComm: the update engines' client socket to the launcher's status server on
// 127.0.0.1. Once its state is not 0 every later send and receive fails at once, so that
// messages after a broken link are dropped without a system call.
#pragma once

#include "shell/scoket_comm.h"

#include <cstdint>

// The launcher's status port.
inline constexpr std::uint16_t kLauncherStatusPort = 6003;

// The client's own result codes in ScoketComm::state().
enum ScoketClientState : int {
    kClientConnectFailed = 7,
    kClientRecvFailed = 8,
    kClientSendFailed = 9,
};

class ScoketClientComm : public ScoketComm {
public:
    // Opens the socket; the port is the launcher's unless a test gives another.
    explicit ScoketClientComm(std::uint16_t port = kLauncherStatusPort);
    ~ScoketClientComm() override;

    // Connects to 127.0.0.1 when the state is 0 or 7: 0 on success, 7 on failure.
    bool connect();

    // Sends all bytes; false at once when the state is not 0, else state 9 on failure.
    bool send(SocketHandle socket, const char* data, std::size_t length) override;
    // One receive of at most size bytes; false at once when the state is not 0, else state 8
    // on failure or when the launcher closed the link.
    bool recv(SocketHandle socket, char* buffer, std::size_t size, long* received = nullptr) override;

    SocketHandle socket() const { return mSocket; }

private:
    SocketHandle mSocket = kNoSocket;
    sockaddr_in mAddress{};
};
