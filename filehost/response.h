// The response stream a handler writes its whole answer to, status line and headers
// included. Text is queued by write() and sent by flush(); the server flushes whatever a
// handler leaves queued.
#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <utility>  // before Asio: its awaitable.hpp uses std::exchange unincluded
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/core/tcp_stream.hpp>

// A client connection with its time-outs, its socket in non-blocking mode. Its executor is its
// thread's event loop by type, not a polymorphic one: every read and write would otherwise copy
// and call through one.
using ConnectionStream =
    boost::beast::basic_stream<boost::asio::ip::tcp, boost::asio::io_context::executor_type>;

class Response {
public:
    // contentBuffer belongs to the connection and outlives its responses.
    Response(ConnectionStream& stream, std::chrono::seconds timeoutContent, std::vector<char>& contentBuffer);

    void write(std::string_view text);  // queued until the next flush

    // For a HEAD request: from here on only the status line and headers are sent, whatever
    // the handler writes after them.
    void omitBody() { isBodyOmitted_ = true; }
    bool isBodyOmitted() const { return isBodyOmitted_; }
    // Queues a whole answer whose only header is Content-Length.
    void writeAnswer(std::string_view statusLine, std::string_view body);

    // Sends the queued text followed by chunk, within the content time-out. False when the
    // client is gone or too slow; the connection is then closed.
    [[nodiscard]] boost::asio::awaitable<bool> flush(std::string_view chunk = {});

    // size bytes to fill with content before flushing them; reused by every answer on the
    // connection, so a large file costs one buffer and a small one no allocation.
    std::span<char> contentBuffer(std::size_t size);

    // For an answer that sends fewer bytes than it announced: the client must see the
    // connection end instead of waiting for them.
    void closeConnection() { isKeepingConnection_ = false; }
    bool isKeepingConnection() const { return isKeepingConnection_; }

private:
    ConnectionStream& stream_;
    std::chrono::seconds timeoutContent_;
    std::string queued_;
    std::vector<char>& contentBuffer_;
    bool isKeepingConnection_ = true;
    bool isBodyOmitted_ = false;
    bool isHeaderSent_ = false;  // with the body omitted: the blank line after the headers was queued
};
