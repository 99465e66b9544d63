// The answer shape that the sign-in server and the application server share: HTTP status 200
// and one JSON object with an integer "code" (0 success), "message", "tokenId" and the payload
// in "returnData". Reading never fails: an answer of another shape carries an error text.
#pragma once

#include <string>

#include "platform/stage/http_response.h"
#include "shell/json_helpers.h"

// Result code of an expired sign-in ("Timeout, please login again."); the menus then go back
// to the login page through GameManager::backToLogin.
inline constexpr int kAnswerCodeSignInExpired = 4;

struct ServerAnswer {
    std::string tag;          // the request's tag; empty without a request
    long status = 0;          // HTTP status; 0 when no answer came
    int code = -1;            // -1 when the body has no integer "code"
    std::string message;      // "" when absent
    std::string tokenId;      // "" when absent
    JsonDocument document;    // the whole body, parsed
    JsonDocument returnData;  // the member "returnData"; a failed document when absent
    std::string error;        // why the answer does not have the common shape; empty when it does

    bool hasCommonShape() const { return error.empty(); }
    // The answer of the operation with this tag succeeded: only then is the payload read.
    bool isSuccessOf(const std::string& operationTag) const
    {
        return hasCommonShape() && tag == operationTag && code == 0;
    }
    bool isSignInExpired() const { return hasCommonShape() && code == kAnswerCodeSignInExpired; }
};

// Reads the response handed to an answer callback; null counts as no answer.
ServerAnswer readServerAnswer(const stage::HttpResponse* response);
