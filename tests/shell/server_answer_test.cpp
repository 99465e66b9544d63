/*
 * Tests readServerAnswer, which turns an HTTP response into a ServerAnswer. answerOf builds a
 * response whose request is tagged "login", so each case goes through the same reading path a real
 * request takes. An answer has the common shape only when the status is not a failure and the body
 * is a JSON object with an integer "code". Otherwise code is -1 and error says why. Success needs
 * the common shape, code 0 and a tag that matches.
 */
#include "shell/server_answer.h"

#include <gtest/gtest.h>

#include "platform/stage/http_request.h"

namespace {

ServerAnswer answerOf(long status, const std::string& body, const std::string& error = {})
{
    // The request's tag becomes answer.tag, which isSuccessOf compares against.
    const auto request = stage::makeRef<stage::HttpRequest>();
    request->setTag("login");
    const auto response = stage::makeRef<stage::HttpResponse>(
        request.get(), status, std::vector<char>(body.begin(), body.end()), error);
    return readServerAnswer(response.get());
}

TEST(ServerAnswer, ReadsTheCommonMembersOfAnAnswer)
{
    const ServerAnswer answer = answerOf(
        200, R"({"code":0,"message":"ok","tokenId":"tk","returnData":{"data":{"id":"u1"}},"extra":1})");
    EXPECT_TRUE(answer.hasCommonShape());
    EXPECT_TRUE(answer.isSuccessOf("login"));
    // Same answer with another tag: a success counts only for the request that asked.
    EXPECT_FALSE(answer.isSuccessOf("ChildrenList"));
    EXPECT_EQ(answer.tag, "login");
    EXPECT_EQ(answer.message, "ok");
    EXPECT_EQ(answer.tokenId, "tk");
    EXPECT_EQ(jsonGetString(jsonGetObject(answer.returnData, "data"), "id"), "u1");
    // Members outside the common ones stay readable through the whole parsed document.
    EXPECT_EQ(jsonGetInt(answer.document, "extra"), 1);
}

TEST(ServerAnswer, KeepsResultCodesApartFromAnswersOfAnotherShape)
{
    // Each row gives the code read, whether the shape is common, and whether the answer means the
    // sign-in expired. Code 4 is the only expired one. A -1 in the body is a real code, so -1
    // means "no code" only together with commonShape false. A string or fractional code, an array,
    // HTML, empty or cut-off text, a 500 or 404 status and a transport error all miss the shape.
    const struct {
        long status;
        std::string body;
        std::string transportError;
        int code;
        bool commonShape;
        bool expired;
    } cases[] = {
        {200, R"({"code":4,"message":"Timeout, please login again."})", "", 4, true, true},
        {200, R"({"code":-1,"message":"bad field"})", "", -1, true, false},  // a real result code
        {200, R"({"code":1000})", "", 1000, true, false},
        {200, R"({"message":"no code"})", "", -1, false, false},
        {200, R"({"code":"0"})", "", -1, false, false},
        {200, R"({"code":0.5})", "", -1, false, false},
        {200, R"([{"code":0}])", "", -1, false, false},
        {200, "<html>gateway</html>", "", -1, false, false},
        {200, "", "", -1, false, false},
        {200, R"({"code":0)", "", -1, false, false},
        {500, R"({"code":0})", "", -1, false, false},
        {404, "", "", -1, false, false},
        {0, "", "Could not connect", -1, false, false},
    };
    for (const auto& item : cases) {
        const ServerAnswer answer = answerOf(item.status, item.body, item.transportError);
        SCOPED_TRACE(item.body + " " + std::to_string(item.status));
        EXPECT_EQ(answer.code, item.code);
        EXPECT_EQ(answer.hasCommonShape(), item.commonShape) << answer.error;
        EXPECT_EQ(answer.isSignInExpired(), item.expired);
        // No row has code 0 with the common shape, so no row is a success.
        EXPECT_FALSE(answer.isSuccessOf("login"));
        // error is filled exactly when the common shape is missing.
        EXPECT_EQ(answer.error.empty(), item.commonShape);
    }
}

TEST(ServerAnswer, NamesTheReasonWhenThereIsNoUsableAnswer)
{
    EXPECT_EQ(readServerAnswer(nullptr).error, "no answer");
    EXPECT_EQ(answerOf(0, "", "Could not connect").error, "no answer from the server: Could not connect");
    EXPECT_EQ(answerOf(502, "").error, "the server answered with HTTP status 502");
    EXPECT_EQ(answerOf(200, "[]").error, "the server's answer is not a JSON object");
    // An empty object passes the object check and fails on the missing code.
    EXPECT_EQ(answerOf(200, "{}").error, "the server's answer has no integer \"code\"");
}

}  // namespace
