#include "tests/support/http_server/running_http_server.h"

#include "tests/support/polling/wait_until.h"

#include <chrono>
#include <stdexcept>

RunningHttpServer::RunningHttpServer(httplib::Server& server)
    : server_(server)
{
    // A result that is not positive means no port was bound.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("the test HTTP server could not bind a free port on 127.0.0.1");
    }
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    if (!waitUntil("the server to listen", [this] { return server_.is_running(); })) {
        server_.stop();
        thread_.detach();  // its loop never started; there is nothing left to stop
        throw std::runtime_error("waited 30 s for the test HTTP server on port " + std::to_string(port_) +
                                 " to start listening");
    }
}

RunningHttpServer::~RunningHttpServer()
{
    // stop comes first because listen_after_bind blocks until it is called, so join would
    // otherwise never return.
    server_.stop();
    thread_.join();
}

std::string RunningHttpServer::origin(const char* scheme) const
{
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
}
