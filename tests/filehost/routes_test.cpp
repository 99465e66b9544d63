// The fixed routes: /string, /json, /info, /match/<digits>, the body limit and requests no
// route answers.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/filehost/http_client.h"
#include "tests/filehost/running_filehost.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// Routes inherits FilehostSuite, so one program serves every test of the suite, while gtest builds
// a new fixture, and so a new client with its own kept connections, for each test.
class Routes : public FilehostSuite {
protected:
    HttpClient client;
};

// Checks the transfer succeeded, the exact status line, that Content-Length is the only header
// line and matches the body size, and the body itself; for "hello" the one header line must be
// "Content-Length: 5".
void expectAnswer(const HttpAnswer& answer, const std::string& statusLine, const std::string& body)
{
    EXPECT_EQ(answer.result, CURLE_OK);
    EXPECT_EQ(answer.statusLine, statusLine);
    EXPECT_THAT(answer.headerLines, ElementsAre("Content-Length: " + std::to_string(body.size())));
    EXPECT_EQ(answer.body, body);
}

TEST_F(Routes, StringPostEchoesTheBody)
{
    // The third body is built with an explicit length of 8 so its NUL survives; with its embedded
    // "\r\n\r\n" it must come back byte for byte, so the server has to go by the length and not by
    // line ends.
    for (const auto& body : {std::string(), std::string("hello"), std::string("a\0b\r\n\r\nc", 8)}) {
        expectAnswer(client.post("/string", body), "HTTP/1.1 200 OK", body);
    }
}

TEST_F(Routes, JsonPostJoinsTheNamesAsText)
{
    expectAnswer(client.post("/json", R"({"firstName": "A", "lastName": "B"})"), "HTTP/1.1 200 OK", "A B");
    // Values of any JSON type are joined as text, and key order does not matter: lastName 2.5 and
    // firstName 1 give "1 2.5".
    expectAnswer(client.post("/json", R"({"lastName": 2.5, "firstName": 1})"), "HTTP/1.1 200 OK", "1 2.5");
}

TEST_F(Routes, JsonPostAnswersReaderFailuresWith400AndTheMessage)
{
    expectAnswer(client.post("/json", R"({"firstName": "A"})"), "HTTP/1.1 400 Bad Request",
                 "No such node (lastName)");
    // Each case pairs a body with a substring the message must contain; an empty substring asks
    // only for some message, which the non-empty check below enforces.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not json", ""},
        {"", ""},
        {std::string(200000, '['), "nested deeper"},
        {std::string(100, '{'), ""},
    };
    for (const auto& [body, message] : cases) {
        const auto answer = client.post("/json", body);
        // Only the first 20 characters label a failure, so the 200000-byte case does not flood the
        // output.
        EXPECT_EQ(answer.statusLine, "HTTP/1.1 400 Bad Request") << body.substr(0, 20);
        EXPECT_THAT(answer.body, HasSubstr(message));
        EXPECT_FALSE(answer.body.empty());
    }
}

TEST_F(Routes, MatchGetAnswersTheDigitsAndLeavesOtherPathsToFiles)
{
    expectAnswer(client.get("/match/123"), "HTTP/1.1 200 OK", "123");
    // A path that is not one run of digits after "/match/" falls through to the file handler,
    // which answers 400 naming the path.
    for (const std::string path : {"/match/abc", "/match/12/3", "/match/"}) {
        expectAnswer(client.get(path), "HTTP/1.1 400 Bad Request", "Could not open path " + path);
    }
}

TEST_F(Routes, MatchGetTakesPathsOfAnyLengthUpToTheHeaderLimit)
{
    // A pattern matcher that recursed once a character ran out of stack at this length.
    const std::string digits(8000, '7');
    // The echo of all 8000 digits shows the whole path was taken, not a prefix.
    expectAnswer(client.get("/match/" + digits), "HTTP/1.1 200 OK", digits);
}

TEST_F(Routes, HeadAnswersTheHeadersOfItsGetAndNoBody)
{
    writeFile(web() / "head.txt", "twelve bytes");
    for (const std::string path : {"/head.txt", "/missing.txt", "/match/42", "/info"}) {
        // Raw requests with "Connection: close" return every byte the server sent, headers
        // included, ending when it closes.
        const auto get = rawExchange("GET " + path + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n",
                                     std::chrono::seconds(10));
        const auto head = rawExchange("HEAD " + path + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n",
                                      std::chrono::seconds(10));
        const auto headerEnd = get.received.find("\r\n\r\n");
        ASSERT_NE(headerEnd, std::string::npos) << path;
        // The HEAD answer must equal the GET answer cut just after the blank line (headerEnd + 4
        // skips "\r\n\r\n"): the same headers, Content-Length included, and no body.
        EXPECT_EQ(head.received, get.received.substr(0, headerEnd + 4)) << path;
        EXPECT_TRUE(head.isClosedByServer) << path;
    }
}

TEST_F(Routes, InfoGetDescribesTheRequestWithHeadersEscaped)
{
    // The query "?<b>=1" must not reach the echoed request line, which shows only "/info"; the
    // header value carries the five characters the page escapes.
    const auto answer = client.get("/info?<b>=1", {"X-Probe: <script>alert('x')</script> & \"q\""});
    EXPECT_EQ(answer.statusLine, "HTTP/1.1 200 OK");
    EXPECT_THAT(answer.headerLines, ElementsAre("Content-Length: " + std::to_string(answer.body.size())));
    EXPECT_THAT(answer.body, StartsWith("<h1>Request from 127.0.0.1 ("));
    EXPECT_THAT(answer.body, HasSubstr(")</h1>GET /info HTTP/1.1<br>Host: 127.0.0.1:8124<br>"));
    EXPECT_THAT(
        answer.body,
        HasSubstr("X-Probe: &lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;<br>"));
    EXPECT_THAT(answer.body, Not(HasSubstr("<script>")));
}

TEST_F(Routes, RefusesRequestBodiesLargerThanOneMebibyte)
{
    // Exactly 1048576 bytes are accepted and echoed; one byte more gives 413 with the limit in the
    // message.
    const std::string limit(1024 * 1024, 'x');
    EXPECT_EQ(client.post("/string", limit).body.size(), limit.size());
    const auto refused = client.post("/string", limit + "y");
    EXPECT_EQ(refused.statusLine, "HTTP/1.1 413 Payload Too Large");
    EXPECT_EQ(refused.body, "Request body larger than 1048576 bytes");

    // Without waiting for "100 Continue" the body is already on its way; the answer must still arrive.
    const auto raw = rawExchange("POST /json HTTP/1.1\r\nHost: a\r\nContent-Length: 3000000\r\n\r\n" +
                                     std::string(3000000, ' '),
                                 std::chrono::seconds(10));
    // The 3000000 bytes go out in one write on a plain socket; the 413 must still arrive, the
    // server must close, and a following request must be served.
    EXPECT_THAT(raw.received, StartsWith("HTTP/1.1 413 Payload Too Large\r\n"));
    EXPECT_TRUE(raw.isClosedByServer);
    expectAnswer(client.post("/string", "after"), "HTTP/1.1 200 OK", "after");
}

TEST_F(Routes, AnswersRequestsWithoutAHandlerWith404)
{
    // A path no route knows, or a known path with another method, gets 404 naming both method and
    // path.
    expectAnswer(client.post("/elsewhere", "x"), "HTTP/1.1 404 Not Found", "No handler for POST /elsewhere");
    HttpRequest put;
    put.method = "PUT";
    put.path = "/string";
    put.body = "x";
    expectAnswer(client.send(put), "HTTP/1.1 404 Not Found", "No handler for PUT /string");
}

}  // namespace
