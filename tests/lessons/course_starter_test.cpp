/*
 * Tests the course starter. courseArgument turns the first program argument into a wide string
 * without its outer quotes. CourseContext listens for WebSocket pages from one allowed origin and
 * ends the course, calling its callback, when a text message's JSON "state" is the string "4". The
 * fixture notes the socket count once listening, so a test can wait until every connection thread
 * has ended before checking that nothing happened. connectPage performs the handshake and checks
 * for 101 or 403 by origin.
 */
#include "lessons/course_starter.h"

#include "tests/support/polling/wait_until.h"
#include "tests/support/socket_peer/socket_peer.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

constexpr const char* kFileHostOrigin = "http://127.0.0.1:8124";

class CourseServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        context.setPollInterval(10ms);
        // Only this origin is accepted: connectPage expects 101 for it and 403 for any other.
        context.server().setAllowedOrigins({kFileHostOrigin});
        // Port 0 takes a free port, which is later read through server().port().
        ASSERT_TRUE(context.listen(0));
        // The baseline count once listening: everyConnectionDone waits for the count to fall back
        // to it.
        listening = ScoketComm::socketCount();
    }

    std::unique_ptr<SocketPeer> connectPage(std::string_view origin = kFileHostOrigin)
    {
        auto page = std::make_unique<SocketPeer>(context.server().port());
        EXPECT_TRUE(page->send(handshakeRequest(origin)));
        EXPECT_TRUE(page->receive(3s, "\r\n\r\n")
                        .starts_with(origin == kFileHostOrigin ? "HTTP/1.1 101" : "HTTP/1.1 403"));
        return page;
    }

    ::testing::AssertionResult endsWithin(std::chrono::milliseconds timeout)
    {
        return waitUntil(
            "the end of the course", [this] { return context.isClosed(); }, timeout);
    }

    // Every connection's thread has ended (a client's socket closes only then): whatever its
    // frames were going to do is done.
    ::testing::AssertionResult everyConnectionDone()
    {
        return waitUntil("every course connection to end",
                         [this] { return ScoketComm::socketCount() == listening; });
    }

    int listening = 0;
    std::atomic<int> ended = 0;
    // The callback counts ends. The count is atomic so the test thread can read what the course's
    // thread raised.
    CourseContext context{L"http://127.0.0.1:8124/course", [this] { ++ended; }};
};

}  // namespace

TEST(CourseArgument, IsTheFirstArgumentWithoutItsOuterQuotes)
{
    struct Case {
        std::vector<const char*> argv;
        std::wstring expected;
    };
    // Cases: no argument and a quoted empty argument give empty text, outer quotes are removed, a
    // lone leading quote is removed, inner quotes stay, later arguments are ignored, and UTF-8
    // bytes become a single wide character.
    for (const Case& c :
         {Case{{"KV_Lessons.exe"}, L""}, Case{{"KV_Lessons.exe", "\"\""}, L""},
          Case{{"KV_Lessons.exe", "\"a b\""}, L"a b"}, Case{{"KV_Lessons.exe", "\"a"}, L"a"},
          Case{{"KV_Lessons.exe", "a\" \"b", "ignored"}, L"a\" \"b"},
          Case{{"KV_Lessons.exe", "http://x/\xe8\xaf\xbe?a=1&b=2"}, L"http://x/\x8bfe?a=1&b=2"}}) {
        EXPECT_EQ(courseArgument(static_cast<int>(c.argv.size()), c.argv.data()), c.expected);
    }
}

TEST_F(CourseServer, JoinsFramesSplitOverReadsAndLooksAtEveryFrameOfARead)
{
    auto page = connectPage();
    const std::string end = websocketFrame(R"({"state":"4"})", true);
    // "4" appears only under another key, which must not end the course.
    const std::string other = websocketFrame(R"({"state":"3","extra":"4"})", true);
    // The end frame is cut after 3 bytes, so the first read holds one whole frame and a fragment.
    ASSERT_TRUE(page->send(other + end.substr(0, 3)));
    // Not a synchronisation: a window in which a half frame taken for whole would end the course.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(context.isClosed());
    ASSERT_TRUE(page->send(end.substr(3)));
    EXPECT_TRUE(endsWithin(3s));
    // The joined frame ends the course exactly once.
    EXPECT_EQ(ended, 1);
}

TEST_F(CourseServer, ReadsFullBuffersByTheirLength)
{
    auto page = connectPage();
    // Far more than one 4096-byte read, so reads end inside frames wherever they fall.
    std::string stream;
    for (int i = 0; i < 120; ++i) {
        // Each text is 22 + i characters, from 22 to 141. Those under 126 (i up to 103) use the
        // short length form and the rest the 16-bit form, giving about 9,800 bytes of text.
        const std::string text =
            R"({"state":"3","pad":")" + std::string(static_cast<size_t>(i), 'p') + R"("})";
        stream += websocketFrame(text, true, text.size() < 126 ? LengthForm::Short : LengthForm::Medium16);
    }
    // The final end frame uses the 64-bit length form, so all three length encodings are read.
    stream += websocketFrame(R"({"state":"4"})", true, LengthForm::Long64);
    ASSERT_TRUE(page->send(stream));
    EXPECT_TRUE(endsWithin(3s));
}

TEST_F(CourseServer, IgnoresAStateOfAnotherTypeOrValue)
{
    auto page = connectPage();
    for (const char* text :
         {R"({"state":4})", R"({"state":"3"})", R"({"State":"4"})", R"({"state":null})", ""}) {
        ASSERT_TRUE(page->send(websocketFrame(text, true)));
    }
    // Frames are read in order and text that is not JSON ends the connection: once it is closed,
    // every frame before has been looked at.
    ASSERT_TRUE(page->send(websocketFrame("not json", true)));
    ASSERT_TRUE(page->waitForClose(3s));
    ASSERT_TRUE(everyConnectionDone());
    EXPECT_FALSE(context.isClosed());
    // Browsers mask every frame: an unmasked one is refused with a protocol error (1002).
    auto unmasked = connectPage();
    ASSERT_TRUE(unmasked->send(websocketFrame(R"({"state":"4"})", false)));
    EXPECT_EQ(unmasked->receive(3s, "\x88\x02\x03\xea"), "\x88\x02\x03\xea");
    EXPECT_TRUE(unmasked->waitForClose(3s));
    ASSERT_TRUE(everyConnectionDone());
    EXPECT_FALSE(context.isClosed());
}

TEST_F(CourseServer, AnEndMessageInFragmentsEndsTheCourseAndClosesNormally)
{
    auto page = connectPage();
    // The first frame is a text frame without its final bit and the second is a continuation
    // without it. The text is incomplete until the third frame.
    ASSERT_TRUE(page->send(websocketFrame(R"({"sta)", true, LengthForm::Short, 0x01) +
                           websocketFrame(R"(te":)", true, LengthForm::Short, 0x00)));
    // The final continuation completes {"state":"4"}.
    ASSERT_TRUE(page->send(websocketFrame(R"("4"})", true, LengthForm::Short, 0x80)));
    EXPECT_TRUE(endsWithin(3s));
    EXPECT_EQ(page->receive(3s, "\x88\x02\x03\xe8"), "\x88\x02\x03\xe8");
    EXPECT_TRUE(page->waitForClose(3s));
    EXPECT_EQ(ended, 1);
}

TEST_F(CourseServer, TextThatIsNotJsonEndsOnlyThatConnection)
{
    auto broken = connectPage();
    auto good = connectPage();
    ASSERT_TRUE(broken->send(websocketFrame("not json", true)));
    // The broken connection gets a close frame and is closed, while the course stays open.
    EXPECT_EQ(broken->receive(3s, "\x88\x02\x03\xf0"), "\x88\x02\x03\xf0");  // policy violation, 1008
    EXPECT_TRUE(broken->waitForClose(3s));
    EXPECT_FALSE(context.isClosed());
    // The other connection still works and can end the course.
    ASSERT_TRUE(good->send(websocketFrame(R"({"state":"4"})", true)));
    EXPECT_TRUE(endsWithin(3s));
}

TEST_F(CourseServer, APageFromAnotherOriginEndsNothing)
{
    auto evil = connectPage("http://evil.example");
    // The result is not checked: the refused connection may already be closed.
    evil->send(websocketFrame(R"({"state":"4"})", true));
    EXPECT_TRUE(evil->waitForClose(3s));
    ASSERT_TRUE(everyConnectionDone());
    EXPECT_FALSE(context.isClosed());
    EXPECT_EQ(ended, 0);
}
