// The messages of one WebSocket connection, read as RFC 6455 has a server read what browsers
// send: text messages joined from their fragments, pings answered, a close answered with a
// close, and every frame a browser would never send (binary, unmasked, reserved bits, unknown
// opcodes, broken fragments, messages beyond the payload buffer) refused with a close frame
// that says why. serveWebsocketMessages runs a course-page connection with it.
#pragma once

#include "shell/server_sc.h"
#include "shell/websocket.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// Status codes of a close frame (RFC 6455 section 7.4.1).
inline constexpr std::uint16_t kCloseNormal = 1000;
inline constexpr std::uint16_t kCloseProtocolError = 1002;
inline constexpr std::uint16_t kCloseUnsupportedData = 1003;
inline constexpr std::uint16_t kClosePolicyViolation = 1008;
inline constexpr std::uint16_t kCloseMessageTooBig = 1009;

// A control frame as the server sends it: final, unmasked, a payload of at most 125 bytes.
std::string serverControlFrame(std::uint8_t opcode, std::span<const std::uint8_t> payload);
std::string closeFrame(std::uint16_t code);

struct WebsocketStep {
    enum class Kind {
        NeedMore,  // no whole frame is left to act on
        Message,   // the request's text is a whole text message (up to its first zero byte)
        Answer,    // send `frame` (a pong) and go on
        Close,     // send `frame` (a close), then end the connection; nothing more is read
    };
    Kind kind = Kind::NeedMore;
    std::string frame;
    std::string reason;  // for Close: why, for the log
};

class WebsocketMessageReader {
public:
    static constexpr std::size_t kMaxMessageSize = Websocket_Request::kPayloadSize - 1;

    void append(std::span<const std::uint8_t> bytes);
    // Acts on the frames at the front of the bytes until one gives a step other than NeedMore;
    // the frames acted on are dropped, an incomplete one stays for the next append.
    WebsocketStep next(Websocket_Request& request);

private:
    WebsocketStep refuse(std::uint16_t code, std::string reason);
    WebsocketStep onControlFrame(const Websocket_Request& frame);
    WebsocketStep onDataFrame(Websocket_Request& frame);

    std::vector<std::uint8_t> bytes_;
    std::string message_;  // the fragments of the message being joined
    bool isInMessage_ = false;
    bool isClosed_ = false;
};

// What a connection's handler wants after a whole text message.
enum class AfterMessage {
    Continue,
    Close,   // the exchange is over: close normally
    Refuse,  // the message is not acceptable here: close with a policy violation
};

// Serves one connection after its opening handshake, on the connection's thread: sleeps
// pollInterval before each read, hands every whole text message to onMessage, answers pings
// and closes, and ends with a close frame when onMessage or the peer's frames ask for it.
// Returns once the connection is over; a failed read sets the server's state back to 0.
void serveWebsocketMessages(ServerSC& server, SocketHandle client, std::chrono::milliseconds pollInterval,
                            const std::function<AfterMessage(const std::string& text)>& onMessage);
