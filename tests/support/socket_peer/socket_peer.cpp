#include "tests/support/socket_peer/socket_peer.h"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

SocketPeer::SocketPeer(std::uint16_t port)
{
    mSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (mSocket >= 0 &&
        ::connect(mSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // A failed connect closes the socket so isConnected() reports false; a failed socket()
        // already leaves mSocket at -1.
        close();
    }
}

SocketPeer::~SocketPeer()
{
    close();
}

void SocketPeer::close()
{
    if (mSocket >= 0) {
        ::close(mSocket);
        mSocket = -1;
    }
}

bool SocketPeer::send(std::string_view bytes)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL stops a write to a closed peer from raising SIGPIPE in the test process, so
        // send returns false instead; partial writes loop until every byte is gone.
        const ssize_t sent = ::send(mSocket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

std::string SocketPeer::receive(std::chrono::milliseconds timeout, std::string_view until)
{
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (mSocket >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The search runs over everything received so far, so a marker split across two reads is
        // still found; an empty until never ends the loop early.
        if (left.count() <= 0 || (!until.empty() && received.find(until) != std::string::npos)) {
            break;
        }
        pollfd waiting{mSocket, POLLIN, 0};
        // A poll time-out (0) or error ends the call and returns what has arrived.
        if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        std::array<char, 4096> buffer{};
        const ssize_t got = ::recv(mSocket, buffer.data(), buffer.size(), 0);
        // 0 means the peer closed; the bytes already gathered are still returned.
        if (got <= 0) {
            break;
        }
        received.append(buffer.data(), static_cast<size_t>(got));
    }
    return received;
}

bool SocketPeer::waitForClose(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (mSocket >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd waiting{mSocket, POLLIN, 0};
        // A time-out or poll error means the peer did not close in time.
        if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        std::array<char, 4096> buffer{};
        const ssize_t got = ::recv(mSocket, buffer.data(), buffer.size(), 0);
        // recv of 0 (orderly close) or an error counts as closed; data that arrives is read,
        // discarded, and the loop waits again.
        if (got <= 0) {
            return true;
        }
    }
    // Reached only when there was no socket to begin with, which counts as closed.
    return true;
}

std::string handshakeRequest(std::string_view origin, std::string_view key)
{
    std::string request = "GET /course HTTP/1.1\r\nHost: 127.0.0.1:55560\r\nUpgrade: websocket\r\n"
                          "Connection: Upgrade\r\nSec-WebSocket-Key: " +
        std::string(key) + "\r\nSec-WebSocket-Version: 13\r\n";
    // An empty origin leaves the Origin header out.
    if (!origin.empty()) {
        request += "Origin: " + std::string(origin) + "\r\n";
    }
    return request + "\r\n";
}

std::string websocketFrame(std::string_view payload, bool masked, LengthForm form, std::uint8_t firstByte)
{
    constexpr std::array<unsigned char, 4> kMaskKey{0x37, 0xFA, 0x21, 0x3D};
    std::string frame;
    frame += static_cast<char>(firstByte);
    const char maskBit = masked ? static_cast<char>(0x80) : 0;
    const std::uint64_t length = payload.size();
    switch (form) {
    case LengthForm::Short:
        // Short puts the length in the low 7 bits of the second byte; a length of 126 or more
        // would run into the mask bit and the length codes.
        frame += static_cast<char>(maskBit | static_cast<char>(length));
        break;
    case LengthForm::Medium16:
        frame += static_cast<char>(maskBit | 126);
        // Medium16 writes the code 126, then the length big-endian in two bytes; for example, 300
        // gives 0x01 0x2C.
        frame += static_cast<char>(length >> 8);
        frame += static_cast<char>(length);
        break;
    case LengthForm::Long64:
        frame += static_cast<char>(maskBit | 127);
        // Long64 writes the code 127, then the length in eight bytes, most significant first.
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame += static_cast<char>(length >> shift);
        }
        break;
    }
    if (masked) {
        frame.append(reinterpret_cast<const char*>(kMaskKey.data()), kMaskKey.size());
    }
    for (size_t i = 0; i < payload.size(); ++i) {
        // Each payload byte is XORed with key byte i % 4; for example, payload byte 5 uses the
        // second key byte.
        frame += masked ? static_cast<char>(payload[i] ^ static_cast<char>(kMaskKey[i % 4])) : payload[i];
    }
    return frame;
}
