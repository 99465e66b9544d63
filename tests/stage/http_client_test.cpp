/*
 * Exercises the shared HttpClient against a local TestHttpServer, checking that each POST answer
 * reaches its callback on the test thread, inside a frame, with its status, body, error text and
 * tag. The fixture's post helper builds a JSON request, hands it to the singleton and drops its
 * own reference right after send. It then records each callback in answers_, and tests pump frames
 * with runFramesUntil until the expected answers are there. TearDown destroys the singleton before
 * the base fixture tears down, so each test starts with a new client. Further cases cover
 * transport failures, read time-outs, clients destroyed mid-flight, receivers that died, log
 * contents and certificate checks over HTTPS.
 */
#include "platform/stage/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/os/log.h"
#include "tests/stage/stage_fixture.h"
#include "tests/stage/test_http_server.h"
#include "tests/support/polling/wait_until.h"

namespace stage {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using namespace std::chrono_literals;
using namespace stage::testing;

// Snapshot of one delivered callback, copied out while it ran; thread and inFrame record where and
// when delivery happened, and client records which instance passed itself in.
struct Answer {
    long status = -1;
    std::string body;
    std::string error;
    std::string tag;
    bool succeeded = false;
    std::thread::id thread;
    bool inFrame = false;
    HttpClient* client = nullptr;
};

// A receiver page stand-in whose destructor is counted.
class Receiver : public Ref {
public:
    // Keeps a reference to the caller's counter, so the counter must outlive every Receiver built
    // on it.
    explicit Receiver(int& destroyed)
        : destroyed_(destroyed)
    {
    }
    ~Receiver() override { ++destroyed_; }
    // Target of the member-function form of setResponseCallback; it only counts answers, so a test
    // can see whether a given receiver was called.
    void onHttpResponse(HttpClient*, HttpResponse*) { ++answers; }
    int answers = 0;

private:
    int& destroyed_;
};

class HttpClientTest : public StageTest {
protected:
    // The singleton is destroyed before the base TearDown, so the next test's getInstance gives a
    // new client rather than one carrying this test's time-out or certificate settings.
    void TearDown() override
    {
        HttpClient::destroyInstance();
        StageTest::TearDown();
    }

    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(server_.port()) + path;
    }

    // Sends a POST whose answer is recorded in answers_.
    void post(const std::string& address, const std::string& body, const std::string& tag = "tag")
    {
        // The request is reference counted; the helper releases its own reference right after
        // send, and answers still arrive, so send keeps its own hold on the request.
        auto* request = new HttpRequest();
        request->setUrl(address);
        request->setRequestType(HttpRequest::Type::POST);
        request->setHeaders({"Content-Type: application/json; charset=utf-8"});
        request->setRequestData(body.data(), body.size());
        request->setTag(tag);
        // Every field is copied into an Answer while the callback runs, so tests later read plain
        // values and never hold the response or request.
        request->setResponseCallback([this](HttpClient* client, HttpResponse* response) {
            const auto& data = response->getResponseData();
            answers_.push_back(Answer{response->getResponseCode(), std::string(data.begin(), data.end()),
                                      response->getErrorBuffer(), response->getHttpRequest()->getTag(),
                                      response->isSucceed(), std::this_thread::get_id(),
                                      Director::getInstance()->isInFrame(), client});
        });
        HttpClient::getInstance()->send(request);
        request->release();
    }

    // Gives runFramesUntil a condition that never holds, so frames run for the whole span; tests
    // use this to show that nothing more gets delivered.
    void runFramesFor(std::chrono::milliseconds span)
    {
        runFramesUntil([] { return false; }, span);
    }

    TestHttpServer server_;
    std::vector<Answer> answers_;
};

// The server answers the two requests with 200 and 404 in no fixed order, so the answers are
// sorted by status before checking. A 404 is still a delivered HTTP answer: isSucceed is false,
// yet the error buffer stays empty.
TEST_F(HttpClientTest, DeliversEachAnswerInAFrameWithStatusBodyAndTag)
{
    post(url("/echo"), R"({"name":"Ming"})", "login");
    post(url("/missing"), "{}", "login");
    ASSERT_TRUE(runFramesUntil([&] { return answers_.size() == 2; }));
    std::sort(answers_.begin(), answers_.end(),
              [](const Answer& a, const Answer& b) { return a.status < b.status; });

    EXPECT_EQ(answers_[0].status, 200);
    EXPECT_EQ(answers_[0].body, R"({"name":"Ming"})");
    EXPECT_TRUE(answers_[0].succeeded);
    EXPECT_THAT(answers_[0].error, IsEmpty());
    EXPECT_EQ(answers_[1].status, 404);
    EXPECT_EQ(answers_[1].body, "no such thing");
    EXPECT_FALSE(answers_[1].succeeded);
    EXPECT_THAT(answers_[1].error, IsEmpty()) << "an HTTP answer is not a transport failure";
    for (const Answer& answer : answers_) {
        EXPECT_EQ(answer.tag, "login");
        // Callbacks run on the test's own thread, not a network thread, and only inside a frame.
        EXPECT_EQ(answer.thread, std::this_thread::get_id());
        EXPECT_TRUE(answer.inFrame);
        EXPECT_EQ(answer.client, HttpClient::getInstance());
    }
}

// The body mixes escaped and raw UTF-8 bytes, an embedded NUL and 200 KiB of filler, so cutting at
// a NUL, re-encoding or truncating would change the echoed text.
TEST_F(HttpClientTest, SendsLargeBodiesByteForByte)
{
    std::string body = "{\"realName\":\"\u5c0f\u660e \xE5\xB0\x8F\xE6\x98\x8E\",\"ico\":\"";
    // The NUL is built as a one-character std::string because appending a "\0" literal would stop
    // at the NUL and add nothing.
    body += std::string(1, '\0') + std::string(200 * 1024, 'A') + "\"}";
    post(url("/echo"), body);
    ASSERT_TRUE(runFramesUntil([&] { return !answers_.empty(); }));
    EXPECT_EQ(answers_[0].body, body);
}

// Each address fails before any HTTP answer: a port that the scoped server took and then freed on
// leaving its block, an empty URL, and a path with no scheme or host. Each must still call back
// with status 0, isSucceed false and a non-empty error.
TEST_F(HttpClientTest, DeliversTransportFailuresWithStatusZeroAndTheirError)
{
    std::string refusedUrl;
    {
        TestHttpServer closed;
        refusedUrl = "http://127.0.0.1:" + std::to_string(closed.port()) + "/echo";
    }
    for (const std::string& address :
         {refusedUrl, std::string(), std::string("/kovaro-app/app/musicLibrary")}) {
        answers_.clear();
        post(address, "{}");
        ASSERT_TRUE(runFramesUntil([&] { return !answers_.empty(); })) << address;
        EXPECT_EQ(answers_[0].status, 0) << address;
        EXPECT_FALSE(answers_[0].succeeded) << address;
        EXPECT_THAT(answers_[0].error, Not(IsEmpty())) << address;
    }
}

// With the read time-out set to 1 and a server that waits 4000 ms, the client must give up well
// before 3500 ms, reporting status 0 and a timed-out error.
TEST_F(HttpClientTest, GivesUpOnAnAnswerSlowerThanTheReadTimeOut)
{
    HttpClient::getInstance()->setTimeoutForRead(1);
    const auto start = std::chrono::steady_clock::now();
    post(url("/slow?ms=4000"), "{}");
    ASSERT_TRUE(runFramesUntil([&] { return !answers_.empty(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3500ms) << "given up before the answer came";
    EXPECT_EQ(answers_[0].status, 0);
    EXPECT_THAT(answers_[0].error, HasSubstr("timed out"));
}

// When the singleton is destroyed, one request is still waiting on the server and one has been
// answered but not delivered. waitUntil polls the server's counters without running frames, so
// both answers reach the old client before any frame could deliver them.
TEST_F(HttpClientTest, DestroyedClientNeverCallsBack)
{
    post(url("/slow?ms=300"), "{}");  // still running when the client goes
    post(url("/echo"), "{}");         // answered, not yet delivered
    ASSERT_TRUE(waitUntil("the answer to /echo", [&] { return server_.answered("/echo") == 1; }));
    HttpClient::destroyInstance();
    ASSERT_TRUE(waitUntil("the answer to /slow", [&] { return server_.answered("/slow") == 1; }));

    // The fresh client's answer comes after both old ones reached the old client.
    post(url("/echo"), "again");
    ASSERT_TRUE(runFramesUntil([&] { return !answers_.empty(); })) << "a fresh client works";
    // After the new client's answer, 50 ms more of frames gives any late callback from the old
    // client a chance to show up.
    runFramesFor(50ms);
    ASSERT_EQ(answers_.size(), 1u) << "only the fresh client's answer";
    EXPECT_EQ(answers_[0].body, "again");
}

// Each callback destroys the singleton from inside delivery; the second answer, queued behind the
// first, must then be dropped, so calls ends at 1.
TEST_F(HttpClientTest, ClientDestroyedByAnAnswerDropsTheAnswersAfterIt)
{
    int calls = 0;
    for (int index = 0; index < 2; ++index) {
        auto* request = new HttpRequest();
        request->setUrl(url("/echo"));
        request->setRequestType(HttpRequest::Type::POST);
        request->setResponseCallback([&calls](HttpClient*, HttpResponse*) {
            ++calls;
            HttpClient::destroyInstance();
        });
        HttpClient::getInstance()->send(request);
        request->release();
    }
    // Both answers are written out before the next frame, so one frame holds both.
    ASSERT_TRUE(waitUntil("both answers to /echo", [&] { return server_.answered("/echo") == 2; }));
    ASSERT_TRUE(runFramesUntil([&] { return calls > 0; }));
    runFramesFor(50ms);
    EXPECT_EQ(calls, 1);
}

// Two receivers each wait on a 100 ms answer. Releasing one before its answer arrives must destroy
// it at once. Its answer is then dropped with a single log line, while the other receiver still
// gets its own answer.
TEST_F(HttpClientTest, DropsTheAnswerOfAReceiverThatDied)
{
    int destroyed = 0;
    auto* alive = new Receiver(destroyed);
    auto* dead = new Receiver(destroyed);
    for (Receiver* receiver : {alive, dead}) {
        auto* request = new HttpRequest();
        request->setUrl(url("/slow?ms=100"));
        request->setRequestType(HttpRequest::Type::POST);
        // The request keeps the receiver only as a plain target; the destroyed count checked below
        // shows it does not retain it.
        request->setResponseCallback(receiver, &Receiver::onHttpResponse);
        HttpClient::getInstance()->send(request);
        request->release();
    }
    // Capture starts after both sends, so the one line the test waits for is the drop message.
    const os::LogCapture log;
    dead->release();  // the page goes before its answer arrives
    EXPECT_EQ(destroyed, 1) << "a pending request does not keep its receiver";
    const bool answered = runFramesUntil([&] { return alive->answers == 1 && log.lines().size() == 1; });
    ASSERT_TRUE(answered);
    EXPECT_THAT(log.lines()[0], HasSubstr("dropped, its receiver is gone"));
    alive->release();
}

// A request to port 1, where no server is started, fails, but it is still logged; the URL must
// appear in the log and neither secret value from the body may.
TEST_F(HttpClientTest, NeverLogsARequestBody)
{
    const os::LogCapture log;
    post("http://127.0.0.1:1/kovaro-passport/user/login", R"({"password":"s3cret","tokenId":"t0ken"})");
    ASSERT_TRUE(runFramesUntil([&] { return !answers_.empty(); }));
    std::string all;
    for (const auto& line : log.lines())
        all += line + "\n";
    EXPECT_THAT(all, HasSubstr("http://127.0.0.1:1/kovaro-passport/user/login"));
    EXPECT_THAT(all, Not(HasSubstr("s3cret")));
    EXPECT_THAT(all, Not(HasSubstr("t0ken")));
}

// The certificates are made once per suite and shared by its tests through the static pointer;
// TearDownTestSuite frees them.
class HttpsClientTest : public HttpClientTest {
protected:
    static void SetUpTestSuite() { certificates_ = std::make_unique<TestCertificates>(); }
    static void TearDownTestSuite() { certificates_.reset(); }

    static std::unique_ptr<TestCertificates> certificates_;
};
std::unique_ptr<TestCertificates> HttpsClientTest::certificates_;

// One TLS server is checked three ways: the test authority with the certified address succeeds,
// the same authority under the name localhost fails host checking, and an empty CA file leaves
// only system authorities. Failures give status 0 and an empty body.
TEST_F(HttpsClientTest, TrustsTheConfiguredAuthorityForTheRightHostOnly)
{
    ASSERT_TRUE(certificates_->isMade()) << "openssl could not make the test certificates";
    TestHttpServer tls(certificates_->certificate(), certificates_->key());
    const std::string port = std::to_string(tls.port());
    struct Case {
        const char* what;
        std::string address;
        std::string caFile;
        long status;
    };
    const Case cases[] = {
        {"test authority, certified address", "https://127.0.0.1:" + port + "/echo",
         certificates_->authority(), 200},
        {"test authority, wrong host name", "https://localhost:" + port + "/echo", certificates_->authority(),
         0},
        {"system authorities only", "https://127.0.0.1:" + port + "/echo", "", 0},
    };
    for (const Case& item : cases) {
        answers_.clear();
        // Set before each post, so each case runs with the CA file of its own row, and a row's
        // setting never carries into the next.
        HttpClient::getInstance()->setSSLVerification(item.caFile);
        post(item.address, "secure");
        ASSERT_TRUE(runFramesUntil([&] { return !answers_.empty(); })) << item.what;
        EXPECT_EQ(answers_[0].status, item.status) << item.what << ": " << answers_[0].error;
        EXPECT_EQ(answers_[0].body, item.status == 200 ? "secure" : "") << item.what;
    }
}

}  // namespace
}  // namespace stage
