/*
 * Tests the course page link: readCoursePageMessage sorting page texts, the allowed origins, and
 * CoursePageListener serving WebSocket connections accepted by a ServerSC. The fixture starts the
 * server on a free loopback port and hands each browser connection to the listener. Each
 * end-of-course message makes the listener post its closing function, which runs only when the
 * test drains FakeMainThread and records the thread it ran on. The socket tests send real frames,
 * split, joined, fragmented and control ones, and check the replies and how many closings were
 * posted.
 */
#include "shell/course_page.h"

#include "tests/support/socket_peer/socket_peer.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// Stands in for the engine's scheduler: functions posted from the socket threads queue up
// and run when the test, as the main thread, drains them.
class FakeMainThread {
public:
    // The returned function captures this, so the FakeMainThread must outlive every poster it
    // hands out.
    MainThreadPoster poster()
    {
        return [this](std::function<void()> function) {
            const std::lock_guard lock(mMutex);
            mQueue.push_back(std::move(function));
            // Wakes a drain that is waiting for the queue to reach its count.
            mPosted.notify_all();
        };
    }
    // Runs what was posted, waiting up to the time-out for at least `count` functions.
    size_t drain(size_t count, std::chrono::milliseconds timeout)
    {
        std::deque<std::function<void()>> queue;
        {
            std::unique_lock lock(mMutex);
            // Returns on the time-out even if fewer functions came; whatever is queued by then is
            // run.
            mPosted.wait_for(lock, timeout, [&] { return mQueue.size() >= count; });
            // The functions are taken out under the lock and run after it is released, so a
            // function that posts again cannot block on the mutex.
            queue.swap(mQueue);
        }
        for (auto& function : queue) {
            function();
        }
        // This can be more than count, or fewer when the time-out ran out.
        return queue.size();
    }

private:
    std::mutex mMutex;
    std::condition_variable mPosted;
    std::deque<std::function<void()>> mQueue;
};

class CoursePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Shorter than the 80 ms pause in sendReads, so each sent chunk is handled as a read of
        // its own.
        listener.setPollInterval(20ms);
        server.setAllowedOrigins({"http://127.0.0.1:8124"});
        ASSERT_TRUE(
            server.start([this](SocketHandle client) { listener.onBrowserConnection(server, client); }, 0,
                         "127.0.0.1", false, kScoketTypeWebSocket));
    }

    std::unique_ptr<SocketPeer> connectPage()
    {
        auto page = std::make_unique<SocketPeer>(server.port());
        // The handshake carries the origin allowed in SetUp; reading up to the blank line consumes
        // the whole 101 response before any frame is sent.
        EXPECT_TRUE(page->send(handshakeRequest("http://127.0.0.1:8124")));
        EXPECT_TRUE(page->receive(3s, "\r\n\r\n").starts_with("HTTP/1.1 101"));
        return page;
    }

    // Sends each chunk as its own read (with a pause longer than the poll interval).
    void sendReads(SocketPeer& page, const std::vector<std::string>& reads)
    {
        for (const std::string& read : reads) {
            ASSERT_TRUE(page.send(read));
            std::this_thread::sleep_for(80ms);
        }
    }

    FakeMainThread mainThread;
    std::thread::id mainThreadId = std::this_thread::get_id();
    std::vector<std::thread::id> closedOn;
    // The closing function appends the id of the thread it runs on, which the tests compare with
    // mainThreadId.
    CoursePageListener listener{mainThread.poster(),
                                [this] { closedOn.push_back(std::this_thread::get_id()); }};
    ServerSC server;  // last: it ends, and with it every handler, before the listener goes
};

}  // namespace

TEST(CoursePageMessages, OnlyTheStringFourEndsTheCourse)
{
    struct Case {
        const char* text;
        CoursePageMessage expected;
    };
    // Only the exact string "4" under the case-sensitive key state at the top level of an object
    // ends the course; a number, an array, padded text or a non-object gives Other, and only
    // malformed text gives NotJson.
    for (const Case& c :
         {Case{R"({"state":"4"})", CoursePageMessage::CourseEnded},
          Case{R"({"other":1,"state":"4"})", CoursePageMessage::CourseEnded},
          Case{R"({"state":4})", CoursePageMessage::Other},
          Case{R"({"state":["4"]})", CoursePageMessage::Other},
          Case{R"({"state":"04"})", CoursePageMessage::Other},
          Case{R"({"state":" 4"})", CoursePageMessage::Other},
          Case{R"({"State":"4"})", CoursePageMessage::Other},
          Case{R"(["state","4"])", CoursePageMessage::Other},
          Case{R"({"state":"4")", CoursePageMessage::NotJson}, Case{"", CoursePageMessage::NotJson}}) {
        EXPECT_EQ(readCoursePageMessage(c.text), c.expected) << c.text;
    }
}

TEST(CourseOrigins, AreTheServersOriginsAndTheFileHostByDefault)
{
    // The origin keeps scheme, host and port and drops the path and query.
    EXPECT_EQ(originOf("https://app.example:8443/piano/x?y"), "https://app.example:8443");
    EXPECT_EQ(originOf("http://127.0.0.1:8480"), "http://127.0.0.1:8480");
    const auto origins = courseOrigins();
    // The page host allowed in SetUp must be among the course origins.
    EXPECT_NE(std::find(origins.begin(), origins.end(), "http://127.0.0.1:8124"), origins.end());
    for (const std::string& origin : origins) {
        EXPECT_EQ(origin, originOf(origin)) << "no paths in origins";
    }
}

TEST_F(CoursePage, TheEndMessageRunsTheClosingOnTheMainThread)
{
    auto page = connectPage();
    sendReads(*page, {websocketFrame(R"({"state":"4"})", true)});
    EXPECT_EQ(mainThread.drain(1, 3s), 1U);
    // The same message sent with the 64-bit length form must be read the same way.
    sendReads(*page, {websocketFrame(R"({"state":"4"})", true, LengthForm::Long64)});
    EXPECT_EQ(mainThread.drain(1, 3s), 1U);
    ASSERT_EQ(closedOn.size(), 2U);
    EXPECT_EQ(closedOn[0], mainThreadId);
    EXPECT_EQ(closedOn[1], mainThreadId);
}

TEST_F(CoursePage, OtherMessagesChangeNothing)
{
    auto page = connectPage();
    const std::string end = websocketFrame(R"({"state":"4"})", true);
    sendReads(*page,
              {websocketFrame(R"({"state":4})", true), websocketFrame(R"({"state":"04"})", true),
               websocketFrame("not json", true)});
    // None of these three frames ends the course, so nothing is posted within 300 ms.
    EXPECT_EQ(mainThread.drain(1, 300ms), 0U);
    // The connection still serves, and a frame split over reads is read once it is whole.
    sendReads(*page, {end.substr(0, 5), end.substr(5)});
    EXPECT_EQ(mainThread.drain(1, 3s), 1U);
    EXPECT_EQ(closedOn.size(), 1U);
}

TEST_F(CoursePage, SeesEveryFrameOfARead)
{
    auto page = connectPage();
    // The end message is the second frame of the first read and the first frame of the second, so
    // neither position in a read may be missed.
    sendReads(*page, {websocketFrame(R"({"state":"3"})", true) + websocketFrame(R"({"state":"4"})", true)});
    EXPECT_EQ(mainThread.drain(1, 3s), 1U);
    sendReads(*page, {websocketFrame(R"({"state":"4"})", true) + websocketFrame(R"({"state":"3"})", true)});
    EXPECT_EQ(mainThread.drain(1, 3s), 1U);
}

TEST_F(CoursePage, AnswersPingsAndClosesAndRefusesWhatBrowsersNeverSend)
{
    const auto frame = [](std::uint8_t firstByte, std::string_view payload) {
        // The first byte sets the final bit and opcode directly, giving frames a browser would not
        // build by default.
        return websocketFrame(payload, true, LengthForm::Short, firstByte);
    };
    struct Case {
        const char* what;
        std::string sent;
        std::string answer;
        bool isClosed;
        std::size_t endMessages;
    };
    for (const Case& c :
         {Case{"an end message in fragments with a ping between them",
               frame(0x01, R"({"sta)") + frame(0x89, "hi") + frame(0x80, R"(te":"4"})"), "\x8a\x02hi", false,
               1},
          Case{"a close", frame(0x88, "\x03\xe8"), "\x88\x02\x03\xe8", true, 0},
          Case{"a binary frame", frame(0x82, R"({"state":"4"})"), "\x88\x02\x03\xeb", true, 0},
          Case{"an unmasked frame", websocketFrame(R"({"state":"4"})", false), "\x88\x02\x03\xea", true,
               0}}) {
        auto page = connectPage();
        ASSERT_TRUE(page->send(c.sent));
        EXPECT_EQ(page->receive(3s, c.answer), c.answer) << c.what;
        if (c.isClosed) {
            EXPECT_TRUE(page->waitForClose(3s)) << c.what;
        }
        // When no end message is expected, a short 100 ms wait is enough to show that nothing was
        // posted.
        EXPECT_EQ(mainThread.drain(c.endMessages, c.endMessages == 0 ? 100ms : 3s), c.endMessages) << c.what;
    }
}

TEST_F(CoursePage, EachConnectionHasItsOwnRequestAndEndsWhenThePeerCloses)
{
    auto first = connectPage();
    auto second = connectPage();
    sendReads(*first,
              {websocketFrame(std::string(R"({"state":"3"})") + std::string(200, ' '), true,
                              LengthForm::Medium16)});
    sendReads(*second, {websocketFrame(R"({"state":"4"})", true)});
    EXPECT_EQ(mainThread.drain(1, 3s), 1U);
    // Closing the first connection must not stop the listener from serving the second.
    first->close();
    sendReads(*second, {websocketFrame(R"({"state":"4"})", true)});
    EXPECT_EQ(mainThread.drain(1, 3s), 1U);
    EXPECT_EQ(closedOn.size(), 2U);
}
