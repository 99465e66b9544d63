// The engine's shared HTTP client: requests are sent on a worker thread (libcurl) and each
// answer reaches its callback on the main thread in the network step of the director's frame.
// Destroying the shared instance drops every pending answer: their callbacks never run.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/stage/http_request.h"
#include "platform/stage/http_response.h"
#include "platform/stage/ref.h"

namespace stage {

class HttpWorker;

class HttpClient {
public:
    // Instance
    static HttpClient* getInstance();  // created on first use
    // Drops pending requests and answers not yet delivered. Safe inside an answer callback; the
    // next getInstance makes a fresh client with default settings.
    static void destroyInstance();

    // Requests
    // Retains the request until its answer is delivered or dropped. Time-outs and CA file are
    // taken as they are at this call. The body is never logged; a failure logs the address.
    void send(HttpRequest* request);

    // Settings
    // Seconds allowed for connecting; default 30. Clamps to at least 1.
    int getTimeoutForConnect() const { return timeoutForConnect_; }
    void setTimeoutForConnect(int seconds) { timeoutForConnect_ = std::max(seconds, 1); }
    // Seconds the whole exchange may take, connecting included; default 60. Clamps to at least 1.
    int getTimeoutForRead() const { return timeoutForRead_; }
    void setTimeoutForRead(int seconds) { timeoutForRead_ = std::max(seconds, 1); }
    // A PEM file of certificates trusted besides the system's; empty for the system's alone.
    // Certificates and host names are always verified.
    const std::string& getSSLVerification() const { return caFile_; }
    void setSSLVerification(const std::string& caFile) { caFile_ = caFile; }

    // Only getInstance makes clients.
    class Key {
        friend class HttpClient;
        Key() = default;
    };
    explicit HttpClient(Key);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

private:
    // The director's network step: runs the callbacks of the answers that arrived, in arrival order.
    static void dispatchResponses();
    void deliver();
    void abandon();

    std::unique_ptr<HttpWorker> worker_;
    std::map<std::uint64_t, RefPtr<HttpRequest>> pending_;
    std::uint64_t nextNumber_ = 1;
    bool abandoned_ = false;
    int timeoutForConnect_ = 30;
    int timeoutForRead_ = 60;
    std::string caFile_;
};

}  // namespace stage
