/*
 * The handshake and frame reading, done on plain byte views. answerHandshake pulls
 * Sec-WebSocket-Key and Origin through headerValue and checks the origin against the list. It then
 * builds the 101 answer, whose accept value is base64(SHA-1(key + GUID)) from the local Sha1 and
 * base64Encode. decodeFrame walks a frame with FrameCursor, which refuses any read past the end,
 * so each length, mask key and payload is bounds-checked before request is reset and filled.
 */
#include "shell/websocket.h"

#include "shell/base64_alphabet.h"

#include <algorithm>
#include <optional>

namespace {

// The fixed GUID that is appended to the client's key before hashing.
constexpr std::string_view kWebsocketGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr std::string_view kHeaderEnd = "\r\n\r\n";

std::uint32_t rotateLeft(std::uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

// One SHA-1 compression: the 64-byte block becomes sixteen big-endian words, is expanded to 80,
// and then runs 80 rounds in four groups of 20. Each group has its own mixing function and
// constant, and the result is added back into state.
void sha1Block(std::array<std::uint32_t, 5>& state, const std::uint8_t* block)
{
    std::array<std::uint32_t, 80> words{};
    for (size_t i = 0; i < 16; ++i) {
        words[i] = (static_cast<std::uint32_t>(block[4 * i]) << 24) |
            (static_cast<std::uint32_t>(block[4 * i + 1]) << 16) |
            (static_cast<std::uint32_t>(block[4 * i + 2]) << 8) |
            static_cast<std::uint32_t>(block[4 * i + 3]);
    }
    for (size_t i = 16; i < 80; ++i) {
        words[i] = rotateLeft(words[i - 3] ^ words[i - 8] ^ words[i - 14] ^ words[i - 16], 1);
    }
    // The rounds work on copies, so state changes only by the additions at the end.
    auto [a, b, c, d, e] = state;
    for (size_t i = 0; i < 80; ++i) {
        std::uint32_t f = 0;
        std::uint32_t k = 0;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const std::uint32_t next = rotateLeft(a, 5) + f + e + k + words[i];
        e = d;
        d = c;
        c = rotateLeft(b, 30);
        b = a;
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsWithoutCase(std::string_view left, std::string_view right)
{
    return left.size() == right.size() &&
        std::equal(left.begin(), left.end(), right.begin(),
                   [](char l, char r) { return lowerAscii(l) == lowerAscii(r); });
}

std::string_view trimmed(std::string_view text)
{
    // Only spaces and tabs are stripped; other white space stays part of the value.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A bodiless answer that also tells the client the connection will be dropped.
std::string plainAnswer(std::string_view status)
{
    return "HTTP/1.1 " + std::string(status) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// Reads big-endian values from the front of a frame; a short read gives nothing.
class FrameCursor {
public:
    explicit FrameCursor(std::span<const std::uint8_t> bytes)
        : mBytes(bytes)
    {
    }
    std::optional<std::uint64_t> readBigEndian(size_t width)
    {
        // mPosition never passes the size, so the subtraction cannot wrap. A failed read leaves
        // the position where it was.
        if (mBytes.size() - mPosition < width) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (size_t i = 0; i < width; ++i) {
            // Example: bytes 0x01 0x02 read with width 2 give 258.
            value = (value << 8) | mBytes[mPosition + i];
        }
        mPosition += width;
        return value;
    }
    size_t position() const { return mPosition; }
    size_t remaining() const { return mBytes.size() - mPosition; }

private:
    std::span<const std::uint8_t> mBytes;
    size_t mPosition = 0;
};

}  // namespace

std::array<std::uint8_t, 20> Sha1(std::string_view bytes)
{
    std::array<std::uint32_t, 5> state{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // whole is the length rounded down to a multiple of 64. For 100 bytes, 64 are hashed here and
    // 36 are left for the tail.
    size_t whole = bytes.size() - bytes.size() % 64;
    for (size_t offset = 0; offset < whole; offset += 64) {
        sha1Block(state, data + offset);
    }
    // The last bytes, the 0x80 marker and the length in bits fill one or two more blocks.
    std::array<std::uint8_t, 128> tail{};
    const size_t rest = bytes.size() - whole;
    std::copy(data + whole, data + bytes.size(), tail.begin());
    tail[rest] = 0x80;
    // With 36 bytes left, the marker goes at index 36 and the length at 56..63, so one block is
    // enough. From 56 bytes left on, the marker would overlap the length, so two blocks are used.
    const size_t tailSize = rest < 56 ? 64 : 128;
    const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
    for (size_t i = 0; i < 8; ++i) {
        // The bit count goes big-endian into the last 8 bytes, with its lowest byte at the very
        // end.
        tail[tailSize - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    for (size_t offset = 0; offset < tailSize; offset += 64) {
        sha1Block(state, tail.data() + offset);
    }
    std::array<std::uint8_t, 20> digest{};
    for (size_t i = 0; i < 20; ++i) {
        // Each state word gives four bytes, high byte first.
        digest[i] = static_cast<std::uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
    }
    return digest;
}

std::string base64Encode(std::span<const std::uint8_t> bytes)
{
    std::string text;
    // Every 3 input bytes become 4 characters, and a partial group is padded to 4.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t count = std::min<size_t>(3, bytes.size() - i);
        std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (count > 1) {
            group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        }
        if (count > 2) {
            group |= bytes[i + 2];
        }
        for (size_t j = 0; j < 4; ++j) {
            // A group of count bytes fills count + 1 characters, and the rest are '='. Example:
            // the single byte 0x4D gives group 0x4D0000, then alphabet indices 19 and 16, then
            // "==".
            text += j <= count ? kBase64Chars[(group >> (18 - 6 * j)) & 0x3F] : '=';
        }
    }
    return text;
}

std::string websocketAcceptValue(std::string_view key)
{
    return base64Encode(Sha1(std::string(key) + std::string(kWebsocketGuid)));
}

bool isCompleteHandshakeRequest(std::string_view request)
{
    // Only the CR LF CR LF ending is looked for; the size of the request is not checked here.
    return request.find(kHeaderEnd) != std::string_view::npos;
}

std::string headerValue(std::string_view request, std::string_view name)
{
    const auto end = request.find(kHeaderEnd);
    // Keeps the CR LF of the last header line so the loop below still finds that line. With no
    // header end, the whole text is searched.
    std::string_view lines = request.substr(0, end == std::string_view::npos ? request.size() : end + 2);
    // The request line comes first; header lines follow, each ending in CR LF.
    auto lineEnd = lines.find("\r\n");
    while (lineEnd != std::string_view::npos) {
        // The first pass skips the request line, so it is never taken for a header even if it
        // holds a colon.
        lines.remove_prefix(lineEnd + 2);
        lineEnd = lines.find("\r\n");
        const std::string_view line = lines.substr(0, lineEnd);
        const auto colon = line.find(':');
        // Names compare ASCII letters without case, and the first matching line wins.
        if (colon != std::string_view::npos && equalsWithoutCase(line.substr(0, colon), name)) {
            return std::string(trimmed(line.substr(colon + 1)));
        }
    }
    return {};
}

HandshakeAnswer answerHandshake(std::string_view request, const std::vector<std::string>& allowedOrigins)
{
    const std::string key = headerValue(request, "Sec-WebSocket-Key");
    if (key.empty()) {
        return {false, plainAnswer("400 Bad Request"), "no Sec-WebSocket-Key"};
    }
    // A missing Origin line gives an empty origin, which passes only if allowedOrigins holds an
    // empty text.
    const std::string origin = headerValue(request, "Origin");
    // The key is checked before the origin, so a request lacking both gets 400.
    if (std::find(allowedOrigins.begin(), allowedOrigins.end(), origin) == allowedOrigins.end()) {
        return {false, plainAnswer("403 Forbidden"), "origin \"" + origin + "\" is not allowed"};
    }
    std::string text = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: WebSocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Accept: " +
        websocketAcceptValue(key) + "\r\n\r\n";
    return {true, std::move(text), {}};
}

void Websocket_Request::reset()
{
    fin = 0;
    opcode = 0;
    mask = 0;
    maskKey.fill(0);
    payloadLength = 0;
    payload.fill(0);
}

FrameResult decodeFrame(std::span<const std::uint8_t> bytes, Websocket_Request& request)
{
    FrameCursor cursor(bytes);
    // The two fixed header bytes: FIN and opcode, then the mask flag and the 7-bit length.
    const auto first = cursor.readBigEndian(1);
    const auto second = cursor.readBigEndian(1);
    if (!first || !second) {
        return {FrameStatus::Incomplete, 0};
    }
    std::optional<std::uint64_t> length = *second & 0x7FU;
    // 126 and 127 mean a 16-bit or 64-bit length follows. For example, 0x7E then 0x01 0x00 gives
    // 256.
    if (*length == 126) {
        length = cursor.readBigEndian(2);
    } else if (*length == 127) {
        length = cursor.readBigEndian(8);
    }
    if (!length) {
        return {FrameStatus::Incomplete, 0};
    }
    // Checked before the mask key and payload arrive, so an oversize frame is reported even while
    // it is still incomplete.
    if (*length >= Websocket_Request::kPayloadSize) {
        return {FrameStatus::TooLarge, 0};
    }
    const bool masked = (*second & 0x80U) != 0;
    std::array<std::uint8_t, 4> maskKey{};
    if (masked) {
        const auto key = cursor.readBigEndian(4);
        if (!key) {
            return {FrameStatus::Incomplete, 0};
        }
        for (size_t i = 0; i < 4; ++i) {
            // The key is unpacked high byte first, in its order on the wire.
            maskKey[i] = static_cast<std::uint8_t>(*key >> (24 - 8 * i));
        }
    }
    const auto payloadSize = static_cast<size_t>(*length);
    // request is touched only once the whole frame is present, so Incomplete and TooLarge leave it
    // as it was.
    if (cursor.remaining() < payloadSize) {
        return {FrameStatus::Incomplete, 0};
    }
    request.reset();
    request.fin = static_cast<std::uint8_t>(*first >> 7);
    request.opcode = static_cast<std::uint8_t>(*first & 0x0FU);
    request.mask = masked ? 1 : 0;
    request.maskKey = maskKey;
    request.payloadLength = *length;
    const std::uint8_t* payload = bytes.data() + cursor.position();
    for (size_t i = 0; i < payloadSize; ++i) {
        // Payload byte i is XORed with key byte i mod 4.
        request.payload[i] = masked ? static_cast<std::uint8_t>(payload[i] ^ maskKey[i % 4]) : payload[i];
    }
    const auto* text = reinterpret_cast<const char*>(request.payload.data());
    // The text stops at the first zero byte, while payloadLength still counts every byte.
    request.setText(std::string(text, std::find(text, text + payloadSize, '\0')));
    // For example, a masked 5-byte payload with a short length gives 2 + 4 + 5 = 11 bytes.
    return {FrameStatus::Complete, cursor.position() + payloadSize};
}
