// GCC 12 with optimisation reports a false positive in this file: mismatched-new-delete for the
// frame allocator of Asio's coroutines (allocated by its own operator new).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include "filehost/file_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include "platform/os/log.h"

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;

namespace {

// Pause after a failed accept other than the reserve-handle case, so repeated failures do not spin
// the first event loop.
constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(100);

// Views the same characters without copying; the result is valid only while the Beast text it
// views lives.
std::string_view toStd(boost::beast::string_view text)
{
    return {text.data(), text.size()};
}

// Moves the body out of the parsed message and copies everything else; version 11 becomes "1.1"
// and 10 becomes "1.0".
Request toRequest(http::request<http::string_body>&& message, const std::string& remoteAddress,
                  unsigned short remotePort)
{
    Request request;
    request.method = toStd(message.method_string());
    const auto target = toStd(message.target());
    // Without a "?", substr up to npos keeps the whole target as the path, and queryString stays
    // empty.
    const auto question = target.find('?');
    request.path = target.substr(0, question);
    if (question != std::string_view::npos) {
        request.queryString = target.substr(question + 1);
    }
    request.httpVersion =
        std::to_string(message.version() / 10) + "." + std::to_string(message.version() % 10);
    for (const auto& field : message) {
        request.headers.emplace_back(toStd(field.name_string()), toStd(field.value()));
    }
    request.body = std::move(message.body());
    request.remoteAddress = remoteAddress;
    request.remotePort = remotePort;
    return request;
}

// Reads and drops whatever the client still sends until it closes, an error occurs, the time-out
// passes or 16 MiB are read. The timer is set once, so the time-out bounds the whole drain, not
// each read.
asio::awaitable<void> discardUntilEnd(ConnectionStream& stream, std::chrono::seconds timeout)
{
    constexpr std::size_t kDiscardLimit = 16 * 1024 * 1024;
    std::vector<char> sink(64 * 1024);
    boost::system::error_code error;
    stream.expires_after(timeout);
    for (std::size_t discarded = 0; !error && discarded < kDiscardLimit;) {
        discarded += co_await stream.async_read_some(asio::buffer(sink),
                                                     asio::redirect_error(asio::use_awaitable, error));
    }
}

}  // namespace

FileServer::FileServer(FileServerConfig config)
    : config_(std::move(config))
{
}

// With fixed "/match/" and digitsFollow, "/match/42" gives {"/match/42", "42"}, while "/match/"
// and "/match/4a" give nothing. Without digitsFollow, only the exact fixed text matches, and the
// path is the only group.
std::optional<std::vector<std::string>> RoutePattern::match(std::string_view path) const
{
    if (!path.starts_with(fixed)) {
        return std::nullopt;
    }
    const std::string_view rest = path.substr(fixed.size());
    if (!digitsFollow) {
        return rest.empty() ? std::optional(std::vector<std::string>{std::string(path)}) : std::nullopt;
    }
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::vector<std::string>{std::string(path), std::string(rest)};
}

void FileServer::addRoute(std::string method, RoutePattern pattern, Handler handler)
{
    routes_.push_back({std::move(method), std::move(pattern), std::move(handler)});
}

void FileServer::setDefaultGet(Handler handler)
{
    defaultGet_ = std::move(handler);
}

std::optional<std::string> FileServer::start()
{
    // One event loop per thread: a connection stays on the loop that got it, so its reads,
    // writes and time-out never need a lock or a strand, and the threads never wake each other.
    EventLoops loops;
    // At least one loop even when the configured size is 0; the hint 1 tells each context that a
    // single thread runs it.
    for (std::size_t i = 0; i < std::max<std::size_t>(config_.threadPoolSize, 1); ++i) {
        loops.push_back(std::make_unique<asio::io_context>(1));
    }
    // The acceptor belongs to the first loop, which the calling thread runs below.
    tcp::acceptor acceptor(*loops.front());
    // Each step runs only when every step before it succeeded, so error holds the first failure,
    // including an address that does not parse.
    boost::system::error_code error;
    const auto address = config_.address.empty() ? asio::ip::address(asio::ip::address_v4::any())
                                                 : asio::ip::make_address(config_.address, error);
    const tcp::endpoint endpoint(address, config_.port);
    if (!error) {
        acceptor.open(endpoint.protocol(), error);
    }
    if (!error) {
        acceptor.set_option(tcp::acceptor::reuse_address(config_.reuseAddress), error);
    }
    if (!error) {
        acceptor.bind(endpoint, error);
    }
    if (!error) {
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    if (error) {
        // With an empty address and port 8124, this reads "cannot listen on port 8124: " followed
        // by the system's reason.
        return "cannot listen on " +
            (config_.address.empty() ? std::string("port") : config_.address + " port") + " " +
            std::to_string(config_.port) + ": " + error.message();
    }
    asio::co_spawn(*loops.front(), acceptConnections(acceptor, loops), asio::detached);

    // Declared after loops, so each jthread is joined before the loop it runs is destroyed.
    std::vector<std::jthread> workers;
    for (std::size_t i = 1; i < loops.size(); ++i) {
        workers.emplace_back([&loop = *loops[i]] {
            // Without a connection yet, the loop would have nothing to wait for and end at once.
            const auto idle = asio::make_work_guard(loop);
            loop.run();
        });
    }
    // The first loop already has the accept coroutine queued, so it needs no work guard.
    loops.front()->run();
    return std::nullopt;
}

asio::awaitable<void> FileServer::acceptConnections(tcp::acceptor& acceptor, const EventLoops& loops) const
{
    // One file handle held in reserve: when every other is taken, giving it back makes room to
    // take the waiting client, tell it "503" and close, instead of leaving it to wait.
    int reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Round robin: each accepted socket is bound to loops[next], so its connection coroutine runs
    // on that loop's thread.
    for (std::size_t next = 0;; next = (next + 1) % loops.size()) {
        boost::system::error_code error;
        auto socket =
            co_await acceptor.async_accept(*loops[next], asio::redirect_error(asio::use_awaitable, error));
        // Taken only while a reserve handle is held; if reopening it fails, later errors take the
        // pause path below.
        if (error == asio::error::no_descriptors && reserve >= 0) {
            ::close(reserve);
            tcp::socket refused(*loops[next]);
            // The refused socket stays in blocking mode, so write sends the whole 503 before the
            // socket is closed.
            acceptor.accept(refused, error);
            if (!error) {
                constexpr std::string_view kBusy =
                    "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                asio::write(refused, asio::buffer(kBusy), error);
                refused.close(error);
            }
            // Taken back at once, ready for the next time handles run out.
            reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            continue;
        }
        if (error) {
            // Usually out of file handles: give the open connections time to end.
            os::logLine("Cannot accept a connection: " + error.message());
            // The timer runs on the acceptor's loop; next has already advanced, so the retry goes
            // to the following loop.
            asio::steady_timer pause(acceptor.get_executor(), kAcceptRetryDelay);
            co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, error));
            continue;
        }
        // Errors from these options are not checked; the connection is served either way.
        socket.set_option(tcp::no_delay(true), error);
        socket.non_blocking(true, error);  // Response writes at once what fits and waits only for the rest
        auto executor = socket.get_executor();
        // The stream is moved into the new coroutine, which owns it until the connection ends; the
        // accept loop does not wait for it.
        asio::co_spawn(executor, serveConnection(ConnectionStream(std::move(socket))), asio::detached);
    }
}

asio::awaitable<void> FileServer::serveConnection(ConnectionStream stream) const
{
    boost::system::error_code error;
    // A peer that has already gone has no endpoint; the connection is then dropped without
    // reading.
    const auto remote = stream.socket().remote_endpoint(error);
    if (error) {
        co_return;
    }
    const std::string remoteAddress = remote.address().to_string();
    // buffer and contentBuffer outlive each request: buffer keeps any bytes sent past one request
    // for the next parse.
    boost::beast::flat_buffer buffer;
    std::vector<char> contentBuffer;
    bool isKeepingConnection = true;
    bool isPeerSending = false;
    while (isKeepingConnection) {
        // A fresh parser for every request, since a parser reads only one message.
        http::request_parser<http::string_body> parser;
        parser.body_limit(config_.maxRequestBody);
        // One deadline covers header and body together, unless a 100 Continue is sent between
        // them.
        stream.expires_after(config_.timeoutRequest);
        co_await http::async_read_header(stream, buffer, parser,
                                         asio::redirect_error(asio::use_awaitable, error));
        // Only a request whose body has not yet arrived can be waiting for 100 Continue.
        if (!error && !parser.is_done()) {
            if (const auto expect = parser.get()[http::field::expect];
                boost::beast::iequals(expect, "100-continue")) {
                Response interim(stream, config_.timeoutContent, contentBuffer);
                interim.write("HTTP/1.1 100 Continue\r\n\r\n");
                if (!co_await interim.flush()) {
                    break;
                }
                // Sending the interim answer used part of the deadline, so the body gets a full
                // one again.
                stream.expires_after(config_.timeoutRequest);
            }
            co_await http::async_read(stream, buffer, parser,
                                      asio::redirect_error(asio::use_awaitable, error));
        }
        Response response(stream, config_.timeoutContent, contentBuffer);
        // The body was left unread, so no next request can be parsed on this connection; it is
        // closed after the 413.
        if (error == http::error::body_limit) {
            const auto limit = std::to_string(config_.maxRequestBody);
            response.writeAnswer("HTTP/1.1 413 Payload Too Large",
                                 "Request body larger than " + limit + " bytes");
            response.closeConnection();
        } else if (error == http::error::end_of_stream || error == boost::beast::error::timeout ||
                   error == asio::error::eof || error == asio::error::connection_reset) {
            // The client ended or stalled: there is nobody to answer, so the loop ends without a
            // response.
            break;
        } else if (error) {
            response.writeAnswer("HTTP/1.1 400 Bad Request", "Malformed request: " + error.message());
            response.closeConnection();
        } else {
            // Read before release, which moves the message out of the parser.
            const bool isKeepAlive = parser.keep_alive();
            auto request = toRequest(parser.release(), remoteAddress, remote.port());
            // HEAD is answered as the GET it stands for, headers only.
            if (request.method == "HEAD") {
                request.method = "GET";
                response.omitBody();
            }
            // findHandler fills request.pathMatch before the handler sees the request.
            if (const Handler* handler = findHandler(request)) {
                try {
                    co_await (*handler)(response, request);
                } catch (const std::exception& failure) {
                    // The answer may be half written: ending the connection is the only clear signal left.
                    os::logLine("Answering " + request.method + " " + request.path +
                                " failed: " + failure.what());
                    response.closeConnection();
                }
            } else {
                response.writeAnswer("HTTP/1.1 404 Not Found",
                                     "No handler for " + request.method + " " + request.path);
            }
            if (!isKeepAlive) {
                response.closeConnection();
            }
        }
        // Sends whatever the handler left queued; its result also decides whether the connection
        // is kept.
        const bool isSent = co_await response.flush();
        isKeepingConnection = isSent && response.isKeepingConnection();
        // A connection that ends while its socket still works may have client bytes still coming,
        // such as an unread body after a 413.
        isPeerSending = isSent && !isKeepingConnection;
    }
    // Half-close: the client sees the end of the answer while reads remain possible.
    stream.socket().shutdown(tcp::socket::shutdown_send, error);
    if (!error && isPeerSending) {
        // Closing with unread bytes would reset the connection and could destroy the answer
        // before the client has read it; take (and drop) what the client still sends.
        co_await discardUntilEnd(stream, config_.timeoutRequest);
    }
}

// Routes are tried in order, and the method must match exactly. Because HEAD was already turned
// into GET, HEAD requests reach GET routes and the default.
const FileServer::Handler* FileServer::findHandler(Request& request) const
{
    for (const auto& route : routes_) {
        if (route.method != request.method) {
            continue;
        }
        if (auto groups = route.pattern.match(request.path)) {
            request.pathMatch = std::move(*groups);
            return &route.handler;
        }
    }
    if (request.method == "GET" && defaultGet_) {
        // The default handler sees the whole path as its only group.
        request.pathMatch = {request.path};
        return &defaultGet_;
    }
    return nullptr;
}
