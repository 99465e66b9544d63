// The HTTP/1.1 server KV_Filehost configures: listening, worker threads, request reading
// with time-outs and a body limit, routing by path and the response stream.
// Handlers write their answers themselves; the server adds nothing to them.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>  // before Asio: its awaitable.hpp uses std::exchange unincluded
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "filehost/request.h"
#include "filehost/response.h"

struct FileServerConfig {
    unsigned short port = 8080;
    std::size_t threadPoolSize = 1;
    std::string address;  // empty: every IPv4 address of the machine
    bool reuseAddress = true;
    std::chrono::seconds timeoutRequest{5};    // to read a request, header and body
    std::chrono::seconds timeoutContent{300};  // to send each flushed chunk of an answer
    std::size_t maxRequestBody = 1024 * 1024;  // larger bodies are answered 413 unread
};

// A route's path: fixed text, then, when `digitsFollow`, one group of one or more digits that
// runs to the end of the path. Matched by a plain scan: no path length makes it recurse.
struct RoutePattern {
    std::string fixed;
    bool digitsFollow = false;

    // The groups of a match, [0] the whole path, as a pattern's groups read; nothing otherwise.
    std::optional<std::vector<std::string>> match(std::string_view path) const;
};

class FileServer {
public:
    using Handler = std::function<boost::asio::awaitable<void>(Response&, const Request&)>;

    explicit FileServer(FileServerConfig config);

    // Routes are tried in the order they were added; a pattern must match the whole path.
    void addRoute(std::string method, RoutePattern pattern, Handler handler);
    // Answers every GET that no route matches.
    void setDefaultGet(Handler handler);

    // Listens and serves on the configured number of threads (the calling one included);
    // blocks while the server runs. Returns the reason when it cannot listen.
    [[nodiscard]] std::optional<std::string> start();

private:
    struct Route {
        std::string method;
        RoutePattern pattern;
        Handler handler;
    };

    using EventLoops = std::vector<std::unique_ptr<boost::asio::io_context>>;

    boost::asio::awaitable<void> acceptConnections(boost::asio::ip::tcp::acceptor& acceptor,
                                                   const EventLoops& loops) const;
    boost::asio::awaitable<void> serveConnection(ConnectionStream stream) const;
    // The handler for request, with its pathMatch filled in; null when none answers it.
    const Handler* findHandler(Request& request) const;

    FileServerConfig config_;
    std::vector<Route> routes_;
    Handler defaultGet_;
};
