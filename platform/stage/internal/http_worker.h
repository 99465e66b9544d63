// The HTTP client's worker: one thread running every transfer at once through libcurl's multi
// interface. Transfers go in and results come out as plain values tagged with the caller's
// number; the worker never calls back into the caller. Destroying it abandons all transfers.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace stage {

struct HttpTransfer {
    uint64_t number = 0;
    std::string url;
    bool post = false;
    std::vector<std::string> headers;
    std::string body;
    long connectTimeoutSeconds = 30;
    long readTimeoutSeconds = 60;  // the whole exchange, connecting included
    std::string caFile;            // extra trusted certificates; empty for the system's alone
};

struct HttpTransferResult {
    uint64_t number = 0;
    long status = 0;  // 0 when no HTTP answer came
    std::vector<char> body;
    std::string error;  // transport failure; empty when an HTTP answer came
};

class HttpWorker {
public:
    HttpWorker();
    ~HttpWorker();  // abandons queued and running transfers and joins the thread
    HttpWorker(const HttpWorker&) = delete;
    HttpWorker& operator=(const HttpWorker&) = delete;

    void submit(HttpTransfer transfer);
    std::vector<HttpTransferResult> takeResults();  // finished since the last call, in finishing order

private:
    void run();

    void* multi_ = nullptr;  // CURLM, owned
    std::mutex mutex_;
    std::deque<HttpTransfer> queued_;
    std::vector<HttpTransferResult> results_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace stage
