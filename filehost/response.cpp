#include "filehost/response.h"

#include <algorithm>
#include <array>
#include <string>

#include <boost/asio/buffer.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

Response::Response(ConnectionStream& stream, std::chrono::seconds timeoutContent,
                   std::vector<char>& contentBuffer)
    : stream_(stream)
    , timeoutContent_(timeoutContent)
    , contentBuffer_(contentBuffer)
{
}

std::span<char> Response::contentBuffer(std::size_t size)
{
    if (contentBuffer_.size() < size) {
        contentBuffer_.resize(size);
    }
    return {contentBuffer_.data(), size};
}

void Response::write(std::string_view text)
{
    if (isBodyOmitted_ && isHeaderSent_) {
        return;
    }
    queued_ += text;
    if (isBodyOmitted_) {
        if (const auto end = queued_.find("\r\n\r\n"); end != std::string::npos) {
            queued_.resize(end + 4);
            isHeaderSent_ = true;
        }
    }
}

void Response::writeAnswer(std::string_view statusLine, std::string_view body)
{
    write(statusLine);
    write("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
    write(body);
}

boost::asio::awaitable<bool> Response::flush(std::string_view chunk)
{
    // One gathered write keeps a header and the first chunk of a body in one packet.
    if (isBodyOmitted_) {
        chunk = {};
    }
    std::string_view head = queued_;
    boost::system::error_code error;
    // Most answers fit in the socket's send buffer: written at once (the socket does not block),
    // they need no wait, no timer and no trip through the event loop.
    std::size_t written =
        stream_.socket().write_some(std::array{boost::asio::buffer(head), boost::asio::buffer(chunk)}, error);
    if (error == boost::asio::error::would_block || error == boost::asio::error::try_again) {
        error = {};
        written = 0;
    }
    if (!error && written < head.size() + chunk.size()) {
        const std::size_t fromHead = std::min(written, head.size());
        head.remove_prefix(fromHead);
        chunk.remove_prefix(written - fromHead);
        stream_.expires_after(timeoutContent_);
        co_await boost::asio::async_write(stream_,
                                          std::array{boost::asio::buffer(head), boost::asio::buffer(chunk)},
                                          boost::asio::redirect_error(boost::asio::use_awaitable, error));
    }
    queued_.clear();
    if (error) {
        isKeepingConnection_ = false;
    }
    co_return !error;
}
