/*
 * Turns one HTTP response into a ServerAnswer by checking, in order, for a response, a transport
 * failure (status 0), a status other than 200 and a body that is no JSON object, stopping at the
 * first with an error text; only a 200 object gets its members read.
 */
#include "shell/server_answer.h"

ServerAnswer readServerAnswer(const stage::HttpResponse* response)
{
    ServerAnswer answer;
    if (response == nullptr) {
        answer.error = "no answer";
        return answer;
    }
    if (const stage::HttpRequest* request = response->getHttpRequest(); request != nullptr) {
        answer.tag = request->getTag();
    }
    answer.status = response->getResponseCode();
    if (answer.status == 0) {
        answer.error = "no answer from the server: " + response->getErrorBuffer();
        return answer;
    }
    if (answer.status != 200) {
        answer.error = "the server answered with HTTP status " + std::to_string(answer.status);
        return answer;
    }
    const std::vector<char>& body = response->getResponseData();
    answer.document = parseJson(std::string_view(body.data(), body.size()));
    if (!answer.document.isParsed() || !answer.document.document.IsObject()) {
        answer.error = "the server's answer is not a JSON object";
        return answer;
    }
    answer.code = jsonGetInt(answer.document, "code");
    answer.message = jsonGetString(answer.document, "message");
    answer.tokenId = jsonGetString(answer.document, "tokenId");
    answer.returnData = jsonGetObject(answer.document, "returnData");
    // The type of "code" is checked on the document itself: an absent or non-integer "code" sets
    // the error after the other members were already read, so they stay available.
    const auto codeMember = answer.document.document.FindMember("code");
    if (codeMember == answer.document.document.MemberEnd() || !codeMember->value.IsInt()) {
        answer.error = "the server's answer has no integer \"code\"";
    }
    return answer;
}
