/*
 * Runs the shared HTTP client. send gives each request a number, keeps the request in pending_ and
 * hands a plain transfer description to the worker. Each frame, the director's network service
 * calls dispatchResponses, which has the current client pass finished results to their callbacks.
 * Instances lets destroyInstance run inside a callback: the client being delivered is parked in
 * retiring and freed only after its delivery returns. abandon stops the worker and drops pending
 * requests, and deliver returns as soon as its client is abandoned.
 */
#include "platform/stage/http_client.h"

#include "platform/stage/director.h"
#include "platform/stage/internal/http_worker.h"
#include "platform/stage/log.h"

namespace stage {
namespace {

// The shared instance, and the one whose answers are being delivered: a callback may destroy
// the shared instance (a page going back to its sign-in), which must then outlive the delivery.
struct Instances {
    // This is set once, so the frame service is registered only on the first getInstance, even
    // across destroy and recreate; the lambda always reaches whichever client is current then.
    bool hasFrameService = false;
    std::unique_ptr<HttpClient> current;
    std::unique_ptr<HttpClient> retiring;
    HttpClient* delivering = nullptr;
};

Instances& instances()
{
    static Instances slots;
    return slots;
}

}  // namespace

HttpClient::HttpClient(Key)
    : worker_(std::make_unique<HttpWorker>())
{
}

HttpClient::~HttpClient()
{
    abandon();
}

HttpClient* HttpClient::getInstance()
{
    Instances& slots = instances();
    if (!slots.current)
        slots.current = std::make_unique<HttpClient>(Key{});
    if (!slots.hasFrameService) {
        Director::getInstance()->addFrameService(FramePhase::Network, [](float) { dispatchResponses(); });
        slots.hasFrameService = true;
    }
    return slots.current.get();
}

void HttpClient::destroyInstance()
{
    Instances& slots = instances();
    if (!slots.current)
        return;
    slots.current->abandon();
    // Freeing the client here would destroy it while its deliver() is still on the stack, so it
    // stays alive in retiring until dispatchResponses resets it.
    if (slots.current.get() == slots.delivering)
        slots.retiring = std::move(slots.current);
    else
        slots.current.reset();
}

void HttpClient::dispatchResponses()
{
    Instances& slots = instances();
    // Returns while a delivery pass is under way, so passes never nest.
    if (!slots.current || slots.delivering)
        return;
    slots.delivering = slots.current.get();
    slots.delivering->deliver();
    slots.delivering = nullptr;
    // This frees a client destroyed during the pass; a new current client made by a callback's
    // getInstance is untouched.
    slots.retiring.reset();
}

void HttpClient::send(HttpRequest* request)
{
    if (request == nullptr) {
        log("HttpClient: send without a request");
        return;
    }
    // Numbers start at 1 and only grow, so each result maps back to one pending request.
    const std::uint64_t number = nextNumber_++;
    HttpTransfer transfer;
    transfer.number = number;
    transfer.url = request->getUrl();
    transfer.post = request->getRequestType() == HttpRequest::Type::POST;
    transfer.headers = request->getHeaders();
    transfer.body = request->getRequestData();
    transfer.connectTimeoutSeconds = timeoutForConnect_;
    transfer.readTimeoutSeconds = timeoutForRead_;
    transfer.caFile = caFile_;
    pending_.emplace(number, request);
    worker_->submit(std::move(transfer));
}

void HttpClient::deliver()
{
    for (HttpTransferResult& result : worker_->takeResults()) {
        auto found = pending_.find(result.number);
        if (found == pending_.end())
            continue;
        RefPtr<HttpRequest> request = std::move(found->second);
        // The entry is taken out before its callback runs, so a callback that sends again or
        // destroys the client never finds it still pending.
        pending_.erase(found);
        if (!result.error.empty())
            log("HttpClient: %s failed: %s", request->getUrl().c_str(), result.error.c_str());

        if (request->isTargetDeleted()) {
            log("HttpClient: answer from %s dropped, its receiver is gone", request->getUrl().c_str());
            continue;
        }
        if (!request->getResponseCallback())
            continue;
        RefPtr<Ref> target(request->getTarget());  // whole while its own callback runs
        RefPtr<HttpResponse> response = makeRef<HttpResponse>(
            request.get(), result.status, std::move(result.body), std::move(result.error));
        request->getResponseCallback()(this, response.get());
        if (abandoned_)
            return;  // the callback destroyed this client
    }
}

void HttpClient::abandon()
{
    if (abandoned_)
        return;
    abandoned_ = true;
    worker_.reset();  // stops the transfers before anything they answer goes away
    pending_.clear();
}

}  // namespace stage
