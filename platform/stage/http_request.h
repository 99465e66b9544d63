// One HTTP request of the engine's HTTP client: address, method, header lines, body, a tag that
// comes back with the answer, and the answer's callback. Made with new (count 1), handed to
// HttpClient::send, then released by its maker.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/stage/ref.h"

namespace stage {

class HttpClient;
class HttpResponse;

using HttpResponseCallback = std::function<void(HttpClient* client, HttpResponse* response)>;

class HttpRequest : public Ref {
public:
    enum class Type { GET, POST };

    HttpRequest() = default;

    // Request
    Type getRequestType() const { return type_; }
    void setRequestType(Type type) { type_ = type; }
    const std::string& getUrl() const { return url_; }
    void setUrl(const std::string& url) { url_ = url; }
    // Whole header lines, "Name: value".
    const std::vector<std::string>& getHeaders() const { return headers_; }
    void setHeaders(const std::vector<std::string>& headers) { headers_ = headers; }
    const std::string& getRequestData() const { return data_; }
    void setRequestData(const char* data, std::size_t size) { data_.assign(data, size); }
    const std::string& getTag() const { return tag_; }
    void setTag(const std::string& tag) { tag_ = tag; }

    // Answer
    // The callback runs on the main thread during a frame. With a target, the answer is dropped
    // when the target has been deleted by then (the page is gone).
    void setResponseCallback(const HttpResponseCallback& callback) { setResponseCallback(nullptr, callback); }
    void setResponseCallback(Ref* target, const HttpResponseCallback& callback)
    {
        target_ = target;
        targetAlive_ = target != nullptr ? target->getAliveToken() : std::weak_ptr<const void>();
        callback_ = callback;
    }
    // handler is a member function of target: setResponseCallback(this, &LoginPage::onHttpResponse).
    template <typename T> void setResponseCallback(T* target, void (T::*handler)(HttpClient*, HttpResponse*))
    {
        setResponseCallback(target, [target, handler](HttpClient* client, HttpResponse* response) {
            (target->*handler)(client, response);
        });
    }
    const HttpResponseCallback& getResponseCallback() const { return callback_; }
    bool isTargetDeleted() const { return target_ != nullptr && targetAlive_.expired(); }
    Ref* getTarget() const { return isTargetDeleted() ? nullptr : target_; }

private:
    Type type_ = Type::GET;
    std::string url_;
    std::vector<std::string> headers_;
    std::string data_;
    std::string tag_;
    Ref* target_ = nullptr;
    std::weak_ptr<const void> targetAlive_;
    HttpResponseCallback callback_;
};

}  // namespace stage
