// The other end of the sockets under test: a blocking TCP client on 127.0.0.1 with time-outs,
// the opening request a browser sends, and WebSocket frames built byte by byte.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

class SocketPeer {
public:
    // Connects at once; isConnected() tells whether it worked.
    explicit SocketPeer(std::uint16_t port);
    ~SocketPeer();
    SocketPeer(const SocketPeer&) = delete;
    SocketPeer& operator=(const SocketPeer&) = delete;

    bool isConnected() const { return mSocket >= 0; }
    bool send(std::string_view bytes);
    // What arrives within the time-out (stops early once the peer closes or `until` arrived).
    std::string receive(std::chrono::milliseconds timeout, std::string_view until = {});
    // True when the peer closes the connection within the time-out.
    bool waitForClose(std::chrono::milliseconds timeout);
    void close();

private:
    int mSocket = -1;
};

// An opening request as browsers send it.
std::string handshakeRequest(std::string_view origin, std::string_view key = "dGhlIHNhbXBsZSBub25jZQ==");

enum class LengthForm { Short, Medium16, Long64 };
// A frame carrying the payload, masked with a fixed key when asked, its length in the given
// form (Short needs a payload under 126 bytes); by default a final text frame.
std::string websocketFrame(std::string_view payload, bool masked, LengthForm form = LengthForm::Short,
                           std::uint8_t firstByte = 0x81);
