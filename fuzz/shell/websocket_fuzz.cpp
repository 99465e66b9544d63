// What a course page's peer sends is outside input: the handshake request and the frame
// bytes, in any split. Decoding must stay inside its buffers, and the message reader must act
// the same whether the bytes come at once or in pieces, and on nothing after a close.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "shell/websocket.h"
#include "shell/websocket_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const std::string text(reinterpret_cast<const char*>(data), size);
    answerHandshake(text, {"http://127.0.0.1:8124"});

    Websocket_Request request;
    const FrameResult first = decodeFrame(bytes, request);
    if (first.status == FrameStatus::Complete && first.frameSize > size) {
        std::abort();
    }

    // Steps as the server acts on them; nothing may follow a close.
    const auto stepsOf = [&](std::size_t step) {
        std::vector<std::string> steps;
        WebsocketMessageReader reader;
        for (std::size_t at = 0; at < size; at += step) {
            reader.append(bytes.subspan(at, std::min(step, size - at)));
            for (WebsocketStep next = reader.next(request); next.kind != WebsocketStep::Kind::NeedMore;
                 next = reader.next(request)) {
                if (!steps.empty() && steps.back().starts_with("close")) {
                    std::abort();
                }
                switch (next.kind) {
                case WebsocketStep::Kind::Message:
                    if (request.getText().size() > WebsocketMessageReader::kMaxMessageSize) {
                        std::abort();
                    }
                    steps.push_back("message " + request.getText());
                    break;
                case WebsocketStep::Kind::Answer:
                    steps.push_back("answer " + next.frame);
                    break;
                default:
                    steps.push_back("close " + next.frame);
                }
            }
        }
        return steps;
    };
    if (stepsOf(std::max<std::size_t>(size, 1)) != stepsOf(size == 0 ? 1 : 1 + data[0] % 13)) {
        std::abort();
    }
    return 0;
}
