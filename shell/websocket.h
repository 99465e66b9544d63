// The server side of RFC 6455 as the course pages use it: the opening handshake with its
// accept value (SHA-1 of FIPS 180-1, base64 of RFC 4648), and frames decoded into a
// Websocket_Request. Bytes from the peer are read only through bounds checks: a frame that
// is cut off or larger than the payload buffer is never copied.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Digests and encodings

std::array<std::uint8_t, 20> Sha1(std::string_view bytes);
std::string base64Encode(std::span<const std::uint8_t> bytes);
// base64 of the SHA-1 of key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11": 28 characters.
std::string websocketAcceptValue(std::string_view key);

// Opening handshake

inline constexpr std::size_t kMaxHandshakeRequest = 4096;

// True once the request's header block has ended (a blank line).
bool isCompleteHandshakeRequest(std::string_view request);

// The value of a header line of the request: names without letter case, white space around
// the value dropped; empty when there is no such line.
std::string headerValue(std::string_view request, std::string_view name);

struct HandshakeAnswer {
    bool accepted = false;
    std::string text;    // the bytes to send: the 129-byte 101 answer, or a 400 or 403 answer
    std::string reason;  // why a request was refused
};

// Accepts a request with a Sec-WebSocket-Key whose Origin is one of allowedOrigins (exact
// text); a missing key gets 400, a missing or other origin 403.
HandshakeAnswer answerHandshake(std::string_view request, const std::vector<std::string>& allowedOrigins);

// Frames

class Websocket_Request {
public:
    static constexpr std::size_t kPayloadSize = 2048;

    virtual ~Websocket_Request() = default;
    Websocket_Request() = default;
    Websocket_Request(const Websocket_Request&) = default;
    Websocket_Request& operator=(const Websocket_Request&) = default;

    virtual std::string getText() const { return mText; }
    virtual void setText(std::string text) { mText = std::move(text); }

    // Every number field 0, the payload cleared (the text stays).
    void reset();

    std::uint8_t fin = 0;
    std::uint8_t opcode = 0;
    std::uint8_t mask = 0;
    std::array<std::uint8_t, 4> maskKey{};
    std::uint64_t payloadLength = 0;
    std::array<std::uint8_t, kPayloadSize> payload{};

private:
    std::string mText;
};

enum class FrameStatus {
    Complete,    // decoded; the text is the payload up to its first zero byte
    Incomplete,  // the bytes end inside the frame
    TooLarge,    // the payload does not fit the payload buffer with a zero after it
};

struct FrameResult {
    FrameStatus status = FrameStatus::Incomplete;
    std::size_t frameSize = 0;  // bytes of the whole frame, when Complete
};

// Decodes the frame at the front of bytes into request (header, unmasked payload, text).
FrameResult decodeFrame(std::span<const std::uint8_t> bytes, Websocket_Request& request);
