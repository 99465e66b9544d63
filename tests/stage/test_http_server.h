// A local HTTP(S) server for the HTTP client's tests, on 127.0.0.1 at a free port, and a test
// certificate authority with a server certificate for 127.0.0.1 made by openssl at test time.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tests/stage/sound_files.h"
#include "tests/support/http_server/running_http_server.h"

namespace stage::testing {

// Routes: POST /echo answers 200 with the body and the request's Content-Type in "X-Seen-Type";
// /missing answers 404 "no such thing"; /slow?ms=N answers "late" after N milliseconds.
// answered(path) counts the answers written out, so tests can wait on them.
class TestHttpServer {
public:
    // Plain HTTP, or HTTPS with the given certificate and key files.
    explicit TestHttpServer(const std::string& certificate = {}, const std::string& key = {})
    {
        if (certificate.empty())
            server_ = std::make_unique<httplib::Server>();
        else
            server_ = std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str());
        server_->set_keep_alive_max_count(1);  // no idle connection holds up the server's end
        server_->Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_header("X-Seen-Type", request.get_header_value("Content-Type"));
            response.set_content(request.body, "application/octet-stream");
        });
        auto missing = [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("no such thing", "text/plain");
        };
        server_->Get("/missing", missing);
        server_->Post("/missing", missing);
        server_->Post("/slow", [this](const httplib::Request& request, httplib::Response& response) {
            const auto until = std::chrono::steady_clock::now() +
                std::chrono::milliseconds(std::stoi(request.get_param_value("ms")));
            while (std::chrono::steady_clock::now() < until && !stopping_)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            response.set_content("late", "text/plain");
        });
        // cpp-httplib logs a request once its answer is written.
        server_->set_logger([this](const httplib::Request& request, const httplib::Response&) {
            const std::lock_guard lock(mutex_);
            ++answered_[request.path];
        });
        running_.emplace(*server_);
    }
    ~TestHttpServer()
    {
        stopping_ = true;
        running_.reset();
    }
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return running_->port(); }
    int answered(const std::string& path) const
    {
        const std::lock_guard lock(mutex_);
        const auto found = answered_.find(path);
        return found == answered_.end() ? 0 : found->second;
    }

private:
    std::unique_ptr<httplib::Server> server_;
    std::optional<RunningHttpServer> running_;
    std::atomic<bool> stopping_ = false;
    mutable std::mutex mutex_;
    std::map<std::string, int> answered_;
};

// A certificate authority and a server certificate it signed, valid for the address 127.0.0.1
// only (so "localhost" is the wrong host name).
class TestCertificates {
public:
    TestCertificates()
    {
        const std::string folder = folder_.path().string();
        const std::string ecKey = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        writeFile(folder_ / "ext.cnf", "subjectAltName=IP:127.0.0.1\n");
        const std::string commands = "cd '" + folder + "' && openssl req -x509" + ecKey +
            " -keyout ca.key -out ca.crt -days 2 -subj '/CN=KV Test CA'" + " && openssl req" + ecKey +
            " -keyout server.key -out server.csr -subj '/CN=127.0.0.1'" +
            " && openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key" +
            " -CAcreateserial -out server.crt -days 2 -extfile ext.cnf";
        made_ = std::system(("(" + commands + ") >/dev/null 2>&1").c_str()) == 0;
    }

    bool isMade() const { return made_; }
    std::string authority() const { return (folder_ / "ca.crt").string(); }
    std::string certificate() const { return (folder_ / "server.crt").string(); }
    std::string key() const { return (folder_ / "server.key").string(); }

private:
    ScratchFolder folder_;
    bool made_ = false;
};

}  // namespace stage::testing
