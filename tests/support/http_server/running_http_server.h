// Runs a cpp-httplib server (HTTP or HTTPS) on its own thread at a free port of 127.0.0.1.
// The constructor returns only once the server's accept loop runs: until then cpp-httplib's
// stop() does nothing, so a test ending early would wait forever for the thread.
#pragma once

#include <httplib.h>

#include <string>
#include <thread>

class RunningHttpServer {
public:
    // Throws std::runtime_error saying what it waited for when the server does not bind or
    // does not start listening in time.
    explicit RunningHttpServer(httplib::Server& server);
    ~RunningHttpServer();  // stops the server and joins its thread
    RunningHttpServer(const RunningHttpServer&) = delete;
    RunningHttpServer& operator=(const RunningHttpServer&) = delete;

    int port() const { return port_; }
    std::string origin(const char* scheme = "http") const;  // "http://127.0.0.1:<port>"

private:
    httplib::Server& server_;
    int port_ = 0;
    std::thread thread_;
};
