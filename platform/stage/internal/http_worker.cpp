/*
 * Carries out HTTP transfers with libcurl on one background thread. submit queues a transfer and
 * wakes the thread, which starts each queued transfer as an easy handle under one multi handle,
 * drives them all and files each finished one as a result for takeResults. mutex_ guards the
 * queue, the results and stopping_; the destructor sets stopping_, wakes the thread and joins it
 * before tearing libcurl down.
 */
#include "platform/stage/internal/http_worker.h"

#include <curl/curl.h>

#include <map>
#include <memory>
#include <utility>

namespace stage {
namespace {

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// One transfer on the worker thread, from its start to its result.
struct Running {
    CURL* easy = nullptr;
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    char errorText[CURL_ERROR_SIZE] = {};
    HttpTransferResult result;
};

// libcurl's write callback; returning size × count accepts every byte, and any other count would
// make libcurl abort the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* target)
{
    auto* body = static_cast<std::vector<char>*>(target);
    body->insert(body->end(), data, data + size * count);
    return size * count;
}

std::unique_ptr<Running> start(const HttpTransfer& transfer)
{
    auto running = std::make_unique<Running>();
    running->result.number = transfer.number;
    CURL* easy = curl_easy_init();
    running->easy = easy;
    if (easy == nullptr)
        return running;
    for (const auto& line : transfer.headers) {
        curl_slist* grown = curl_slist_append(running->headers.get(), line.c_str());
        if (grown == nullptr)
            break;                         // out of memory: the lines so far go
        (void)running->headers.release();  // grown is the same list, now one line longer
        running->headers.reset(grown);
    }
    curl_easy_setopt(easy, CURLOPT_URL, transfer.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, running->errorText);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, running->headers.get());
    if (transfer.post) {
        // The size goes in first so a binary body is taken whole; COPYPOSTFIELDS copies the bytes,
        // so the transfer may go away after start returns.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer.body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, transfer.body.data());
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &running->result.body);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, transfer.connectTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, transfer.readTimeoutSeconds);
    // Certificate and host name are always checked; a CA file adds to the system's roots.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!transfer.caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, transfer.caFile.c_str());
    return running;
}

}  // namespace

HttpWorker::HttpWorker()
{
    // Global set-up comes before every other libcurl call, and the destructor undoes it last.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    thread_ = std::thread([this] { run(); });
}

HttpWorker::~HttpWorker()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Wakes curl_multi_poll at once, so the thread notices stopping_ instead of waiting out its
    // one-second timeout.
    curl_multi_wakeup(multi_);
    thread_.join();
    curl_multi_cleanup(multi_);
    curl_global_cleanup();
}

void HttpWorker::submit(HttpTransfer transfer)
{
    {
        std::lock_guard lock(mutex_);
        queued_.push_back(std::move(transfer));
    }
    curl_multi_wakeup(multi_);
}

std::vector<HttpTransferResult> HttpWorker::takeResults()
{
    std::lock_guard lock(mutex_);
    // Each result is handed over once; results_ is left empty.
    return std::exchange(results_, {});
}

void HttpWorker::run()
{
    CURLM* multi = multi_;
    std::map<CURL*, std::unique_ptr<Running>> running;
    auto finish = [&](std::unique_ptr<Running> done) {
        std::lock_guard lock(mutex_);
        results_.push_back(std::move(done->result));
    };
    for (;;) {
        std::deque<HttpTransfer> starting;
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                break;
            // The whole queue is taken at once and started outside the lock, so submit never waits
            // on transfer set-up.
            starting.swap(queued_);
        }
        for (auto& transfer : starting) {
            auto next = start(transfer);
            if (next->easy == nullptr) {
                next->result.error = "cannot start a transfer";
                finish(std::move(next));
                continue;
            }
            curl_multi_add_handle(multi, next->easy);
            running.emplace(next->easy, std::move(next));
        }
        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            auto found = running.find(message->easy_handle);
            std::unique_ptr<Running> done = std::move(found->second);
            running.erase(found);
            CURLcode code = message->data.result;
            // Only a completed transfer reads its status; a failed one drops any partial body and
            // reports libcurl's detailed message when the error buffer holds one, else the code's
            // generic text.
            if (code == CURLE_OK) {
                curl_easy_getinfo(done->easy, CURLINFO_RESPONSE_CODE, &done->result.status);
            } else {
                done->result.error = done->errorText[0] != '\0' ? done->errorText : curl_easy_strerror(code);
                done->result.body.clear();
            }
            // The handle leaves the multi handle before it is freed.
            curl_multi_remove_handle(multi, done->easy);
            curl_easy_cleanup(done->easy);
            finish(std::move(done));
        }
        // Sleeps until socket activity, a wakeup from submit or the destructor, or one second.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Transfers still running at shutdown are dropped without a result.
    for (auto& [easy, transfer] : running) {
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
    }
}

}  // namespace stage
