/*
 * WebsocketMessageReader buffers the bytes that serveWebsocketMessages reads and checks each
 * frame's first two bytes against the rules a server keeps. It decodes whole frames with
 * decodeFrame and turns them into steps: a pong for a ping, joined text for a finished message,
 * and a close frame for a peer's close or for any refused frame. After it returns a close, the
 * reader drops appends and next returns NeedMore. The serving loop sends each step's frame, hands
 * messages to its callback, and after a close passes the socket to finishConnection with
 * kClosingTime.
 */
#include "shell/websocket_messages.h"

#include "platform/os/log.h"

#include <algorithm>
#include <array>
#include <thread>
#include <utility>

namespace {

constexpr std::size_t kReadSize = 4096;
constexpr std::size_t kMaxControlPayload = 125;
// After the last close frame: how long the peer may take to close its side.
constexpr std::chrono::milliseconds kClosingTime{1000};

constexpr std::uint8_t kOpContinuation = 0x0;
constexpr std::uint8_t kOpText = 0x1;
constexpr std::uint8_t kOpBinary = 0x2;
constexpr std::uint8_t kOpClose = 0x8;
constexpr std::uint8_t kOpPing = 0x9;
constexpr std::uint8_t kOpPong = 0xA;

constexpr std::uint8_t kFinBit = 0x80;
constexpr std::uint8_t kReservedBits = 0x70;
constexpr std::uint8_t kMaskBit = 0x80;

// Codes a peer may send in a close frame: the defined ones that may go on the wire, and
// those of libraries and applications.
bool isSendableCloseCode(std::uint16_t code)
{
    // 1004 to 1006 and 1015 are left out, so for example a peer's close with 1005 is refused.
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

}  // namespace

std::string serverControlFrame(std::uint8_t opcode, std::span<const std::uint8_t> payload)
{
    // Longer payloads are cut to 125 bytes so the size fits the single length byte.
    payload = payload.first(std::min(payload.size(), kMaxControlPayload));
    std::string frame;
    frame += static_cast<char>(kFinBit | opcode);
    // With the mask bit clear, this byte is the payload size itself.
    frame += static_cast<char>(payload.size());
    frame.append(payload.begin(), payload.end());
    return frame;
}

std::string closeFrame(std::uint16_t code)
{
    // The code goes big-endian: 1002 becomes 0x03 0xEA.
    const std::array<std::uint8_t, 2> payload{static_cast<std::uint8_t>(code >> 8),
                                              static_cast<std::uint8_t>(code & 0xFF)};
    return serverControlFrame(kOpClose, payload);
}

void WebsocketMessageReader::append(std::span<const std::uint8_t> bytes)
{
    // After a close, new bytes are dropped, so next has nothing to act on.
    if (!isClosed_) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }
}

WebsocketStep WebsocketMessageReader::next(Websocket_Request& request)
{
    while (!isClosed_ && bytes_.size() >= 2) {
        // What the first two bytes say is checked before the rest of the frame arrives.
        const std::uint8_t first = bytes_[0];
        const std::uint8_t second = bytes_[1];
        const std::uint8_t opcode = first & 0x0F;
        const bool isControl = (opcode & 0x08) != 0;
        if ((first & kReservedBits) != 0) {
            return refuse(kCloseProtocolError, "a frame with reserved bits set");
        }
        if ((second & kMaskBit) == 0) {
            return refuse(kCloseProtocolError, "an unmasked frame");
        }
        if (opcode == kOpBinary) {
            return refuse(kCloseUnsupportedData, "a binary frame");
        }
        // Opcodes 3 to 7 and 0xB to 0xF are reserved.
        if (opcode > kOpPong || (opcode > kOpBinary && opcode < kOpClose)) {
            return refuse(kCloseProtocolError, "a frame with opcode " + std::to_string(opcode));
        }
        // A length byte of 126 or 127 also fails here, so control payloads stay at 125 bytes or
        // fewer.
        if (isControl && ((first & kFinBit) == 0 || (second & 0x7F) > kMaxControlPayload)) {
            return refuse(kCloseProtocolError, "a fragmented or long control frame");
        }
        // Any bytes after this frame stay in the buffer for the next pass of the loop.
        const FrameResult result = decodeFrame(bytes_, request);
        if (result.status == FrameStatus::Incomplete) {
            break;
        }
        if (result.status == FrameStatus::TooLarge) {
            return refuse(kCloseMessageTooBig, "a frame larger than the payload buffer");
        }
        // Only this frame's bytes are dropped, and this happens before the frame is acted on.
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(result.frameSize));
        // A pong or an unfinished fragment gives NeedMore, so the loop goes on to the next
        // buffered frame.
        WebsocketStep step = isControl ? onControlFrame(request) : onDataFrame(request);
        if (step.kind != WebsocketStep::Kind::NeedMore) {
            return step;
        }
    }
    return {};
}

WebsocketStep WebsocketMessageReader::refuse(std::uint16_t code, std::string reason)
{
    // With the buffer cleared and isClosed_ set, later calls to next return NeedMore.
    isClosed_ = true;
    bytes_.clear();
    return {WebsocketStep::Kind::Close, closeFrame(code), std::move(reason)};
}

WebsocketStep WebsocketMessageReader::onControlFrame(const Websocket_Request& frame)
{
    // payloadLength is at most 125 here, as checked in next.
    const auto payload = std::span(frame.payload).first(static_cast<std::size_t>(frame.payloadLength));
    switch (frame.opcode) {
    case kOpPing:
        return {WebsocketStep::Kind::Answer, serverControlFrame(kOpPong, payload), {}};
    case kOpClose: {
        if (payload.empty()) {
            isClosed_ = true;
            return {WebsocketStep::Kind::Close, serverControlFrame(kOpClose, {}), {}};
        }
        // A one-byte payload reads as code 0 and is refused as a protocol error.
        const auto code = static_cast<std::uint16_t>(payload.size() < 2 ? 0 : (payload[0] << 8) | payload[1]);
        if (!isSendableCloseCode(code)) {
            return refuse(kCloseProtocolError, "a close frame with status " + std::to_string(code));
        }
        isClosed_ = true;
        // The peer's own code is sent back in the answering close.
        return {WebsocketStep::Kind::Close, closeFrame(code), {}};
    }
    default:  // a pong answers nothing
        return {};
    }
}

WebsocketStep WebsocketMessageReader::onDataFrame(Websocket_Request& frame)
{
    // A continuation needs an open message, and a new text frame needs none to be open.
    if (frame.opcode == kOpContinuation && !isInMessage_) {
        return refuse(kCloseProtocolError, "a continuation frame outside a message");
    }
    if (frame.opcode == kOpText && isInMessage_) {
        return refuse(kCloseProtocolError, "a new message before the last fragment of another");
    }
    // Example: fragments of 1500 and 600 bytes total 2100, which is over 2047, so the connection
    // closes with 1009.
    if (message_.size() + frame.payloadLength > kMaxMessageSize) {
        return refuse(kCloseMessageTooBig,
                      "a message larger than " + std::to_string(kMaxMessageSize) + " bytes");
    }
    const auto* payload = reinterpret_cast<const char*>(frame.payload.data());
    message_.append(payload, static_cast<std::size_t>(frame.payloadLength));
    // fin 0 keeps the message open; a final frame ends it, whether that frame is a text frame or a
    // continuation.
    isInMessage_ = frame.fin == 0;
    if (isInMessage_) {
        return {};
    }
    std::string text = std::exchange(message_, {});
    // Cut at the first zero byte. When there is none, find gives npos, and min turns that into the
    // full size.
    text.resize(std::min(text.find('\0'), text.size()));
    frame.setText(std::move(text));
    return {WebsocketStep::Kind::Message, {}, {}};
}

void serveWebsocketMessages(ServerSC& server, SocketHandle client, std::chrono::milliseconds pollInterval,
                            const std::function<AfterMessage(const std::string& text)>& onMessage)
{
    WebsocketMessageReader reader;
    Websocket_Request request;
    std::array<std::uint8_t, kReadSize> buffer{};
    while (true) {
        // The sleep comes before every read, including the first.
        std::this_thread::sleep_for(pollInterval);
        long received = 0;
        // A failed receive ends the connection without sending a close frame.
        if (!server.recv(client, reinterpret_cast<char*>(buffer.data()), buffer.size(), &received)) {
            server.setState(kScoketOk);
            return;
        }
        reader.append(std::span(buffer).first(static_cast<std::size_t>(received)));
        for (WebsocketStep step = reader.next(request); step.kind != WebsocketStep::Kind::NeedMore;
             step = reader.next(request)) {
            if (step.kind == WebsocketStep::Kind::Message) {
                const AfterMessage after = onMessage(request.getText());
                // Continue goes back to next for more steps from the bytes already buffered.
                if (after == AfterMessage::Continue) {
                    continue;
                }
                step.kind = WebsocketStep::Kind::Close;
                // Close gives code 1000 and Refuse gives 1008. The function returns after sending
                // this frame.
                step.frame = closeFrame(after == AfterMessage::Close ? kCloseNormal : kClosePolicyViolation);
            }
            // Only refused frames carry a reason, so a peer's own close is not logged.
            if (!step.reason.empty()) {
                os::logLine("WebSocket: the peer sent " + step.reason + "; closing the connection");
            }
            if (!server.send(client, step.frame.data(), step.frame.size())) {
                server.setState(kScoketOk);
                return;
            }
            // Answer steps (pongs) fall through to the next step.
            if (step.kind == WebsocketStep::Kind::Close) {
                server.finishConnection(client, kClosingTime);
                return;
            }
        }
    }
}
