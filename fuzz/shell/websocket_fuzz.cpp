// What a course page's peer sends is outside input: the handshake request and the frame
// bytes, in any split. Decoding must stay inside its buffers, and the reader must hand out
// the same frames whether the bytes come at once or in pieces.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "shell/websocket.h"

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

    std::vector<std::string> whole;
    WebsocketFrameReader atOnce;
    atOnce.append(bytes);
    while (atOnce.next(request) == FrameStatus::Complete) {
        whole.push_back(request.getText());
    }
    std::vector<std::string> pieces;
    WebsocketFrameReader piecewise;
    const std::size_t step = size == 0 ? 1 : 1 + data[0] % 13;
    for (std::size_t at = 0; at < size; at += step) {
        piecewise.append(bytes.subspan(at, std::min(step, size - at)));
        while (piecewise.next(request) == FrameStatus::Complete) {
            pieces.push_back(request.getText());
        }
    }
    if (whole != pieces) {
        std::abort();
    }
    return 0;
}
