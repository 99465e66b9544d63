// The answer to one HttpRequest, handed to the request's callback: the HTTP status (0 when no
// answer came), the body bytes and, for a failed transfer, the error text.
#pragma once

#include <string>
#include <vector>

#include "platform/stage/http_request.h"
#include "platform/stage/ref.h"

namespace stage {

class HttpResponse : public Ref {
public:
    HttpResponse(HttpRequest* request, long responseCode, std::vector<char> data, std::string error)
        : request_(request)
        , responseCode_(responseCode)
        , data_(std::move(data))
        , error_(std::move(error))
    {
    }

    HttpRequest* getHttpRequest() const { return request_.get(); }
    long getResponseCode() const { return responseCode_; }
    const std::vector<char>& getResponseData() const { return data_; }
    // Transport failure (no connection, time-out, certificate refused); empty when an answer came.
    const std::string& getErrorBuffer() const { return error_; }
    // An answer came and its status is 2xx.
    bool isSucceed() const { return error_.empty() && responseCode_ >= 200 && responseCode_ < 300; }

private:
    RefPtr<HttpRequest> request_;
    long responseCode_;
    std::vector<char> data_;
    std::string error_;
};

}  // namespace stage
