/*
 * A loopback TCP client built on the ScoketComm base. The constructor opens the socket and fixes
 * the address, and connect moves the state between 0 and 7. send and recv set 9 or 8 on failure,
 * and after that both refuse at once.
 */
#include "upgrader/scoket_client_comm.h"

#include <arpa/inet.h>
#include <cerrno>
#include <sys/socket.h>

ScoketClientComm::ScoketClientComm(std::uint16_t port)
{
    mSocket = openSocket();
    mAddress.sin_family = AF_INET;
    mAddress.sin_port = htons(port);
    mAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
}

ScoketClientComm::~ScoketClientComm()
{
    closeSocket(mSocket);
}

bool ScoketClientComm::connect()
{
    // States 8 and 9 are final: connect cannot revive a link that failed during a transfer.
    if (mState != kScoketOk && mState != kClientConnectFailed) {
        return false;
    }
    int result = -1;
    if (mSocket != kNoSocket) {
        do {
            result = ::connect(mSocket, reinterpret_cast<const sockaddr*>(&mAddress), sizeof mAddress);
        } while (result != 0 && errno == EINTR);
    }
    mState = result == 0 ? static_cast<int>(kScoketOk) : static_cast<int>(kClientConnectFailed);
    return result == 0;
}

bool ScoketClientComm::send(SocketHandle socket, const char* data, std::size_t length)
{
    if (mState != kScoketOk) {
        return false;
    }
    std::size_t done = 0;
    while (done < length) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE. A result of
        // 0 counts as failure, so the loop cannot spin.
        const ssize_t sent = ::send(socket, data + done, length - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            mState = kClientSendFailed;
            return false;
        }
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

bool ScoketClientComm::recv(SocketHandle socket, char* buffer, std::size_t size, long* received)
{
    if (received != nullptr) {
        *received = 0;
    }
    if (mState != kScoketOk) {
        return false;
    }
    ssize_t got = -1;
    do {
        got = ::recv(socket, buffer, size, 0);
    } while (got < 0 && errno == EINTR);
    // received gets the raw result: 0 when the launcher closed the link, -1 on error.
    if (received != nullptr) {
        *received = static_cast<long>(got);
    }
    if (got <= 0) {
        mState = kClientRecvFailed;
        return false;
    }
    return true;
}
