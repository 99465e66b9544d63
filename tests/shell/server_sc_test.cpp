/*
 * Runs ServerSC on loopback against real client sockets from SocketPeer. start takes a
 * per-connection handler, a port (0 lets the system choose), an address, a flag that allows a name
 * lookup, and a socket type. It reports failure both in its return value and in state(). Each
 * accepted connection runs its handler on its own thread and is closed when the handler returns or
 * the server is destroyed. recv and send leave their failures in state(). In WebSocket mode, the
 * handshake must pass the allowed origins and a timeout before the handler runs.
 */
#include "shell/server_sc.h"

#include "tests/support/polling/wait_until.h"
#include "tests/support/socket_peer/socket_peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <set>

using namespace std::chrono_literals;

namespace {

constexpr const char* kLoopback = "127.0.0.1";
const std::vector<std::string> kAllowed{"http://127.0.0.1:8124"};

// Collects what handlers report from their threads.
struct HandlerLog {
    // Guards lines, because handlers call add from the server's threads while the test reads and
    // waits.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;

    void add(std::string line)
    {
        const std::lock_guard lock(mutex);
        lines.push_back(std::move(line));
        changed.notify_all();
    }
    // Returns false if fewer than count lines arrive within the timeout. The predicate also
    // catches lines added before the wait started.
    bool waitFor(size_t count, std::chrono::milliseconds timeout = 3s)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return lines.size() >= count; });
    }
    size_t size()
    {
        const std::lock_guard lock(mutex);
        return lines.size();
    }
};

}  // namespace

TEST(ServerSC, ReportsBindAndAddressFailuresInItsState)
{
    ServerSC first;
    // Port 0 lets the system pick, so port() must report the port actually bound.
    ASSERT_TRUE(first.start([](SocketHandle) {}, 0, kLoopback, false, kScoketTypeTcp));
    EXPECT_EQ(first.state(), kScoketOk);
    EXPECT_NE(first.port(), 0);
    // A server that is already started refuses a second start.
    EXPECT_FALSE(first.start([](SocketHandle) {}, 0, kLoopback, false, kScoketTypeTcp));

    ServerSC second;
    // Binding a port the first server already holds fails with kScoketBindFailed.
    EXPECT_FALSE(second.start([](SocketHandle) {}, first.port(), kLoopback, false, kScoketTypeTcp));
    EXPECT_EQ(second.state(), kScoketBindFailed);

    ServerSC third;
    EXPECT_FALSE(third.start([](SocketHandle) {}, 0, "localhost", false,
                             kScoketTypeTcp));  // no lookup: not an address
    EXPECT_EQ(third.state(), kScoketHostNotFound);
    EXPECT_FALSE(third.start([](SocketHandle) {}, 0, "no-such-host.invalid", true, kScoketTypeTcp));
    EXPECT_EQ(third.state(), kScoketHostNotFound);
    // With the lookup allowed, the same name resolves and the start succeeds.
    EXPECT_TRUE(third.start([](SocketHandle) {}, 0, "localhost", true, kScoketTypeTcp));
}

TEST(ServerSC, RunsEachClientOnItsOwnThread)
{
    HandlerLog log;
    // Released once both handlers have received data. A shared_future lets both handlers wait on
    // the same release.
    std::promise<void> bothArrived;
    std::shared_future<void> release = bothArrived.get_future().share();
    std::atomic<int> arrived = 0;
    ServerSC server;
    ASSERT_TRUE(server.start(
        [&](SocketHandle client) {
            std::array<char, 16> buffer{};
            long received = 0;
            ASSERT_TRUE(server.recv(client, buffer.data(), buffer.size(), &received));
            // The second handler to arrive opens the gate for both.
            if (++arrived == 2) {
                bothArrived.set_value();
            }
            // Each handler waits for the other: they can only both get here on two threads.
            const bool together = release.wait_for(3s) == std::future_status::ready;
            const std::string reply = together ? "together" : "alone";
            server.send(client, reply.data(), reply.size());
            log.add(std::string(buffer.data(), static_cast<size_t>(received)));
        },
        0, kLoopback, false, kScoketTypeTcp));

    SocketPeer one(server.port());
    SocketPeer two(server.port());
    ASSERT_TRUE(one.send("one"));
    ASSERT_TRUE(two.send("two"));
    // If the two handlers ran one after the other, the first would wait out its 3 s and reply
    // "alone".
    EXPECT_EQ(one.receive(3s, "together"), "together");
    EXPECT_EQ(two.receive(3s, "together"), "together");
    ASSERT_TRUE(log.waitFor(2));
    EXPECT_EQ(std::set<std::string>(log.lines.begin(), log.lines.end()),
              (std::set<std::string>{"one", "two"}));
    // The server closes each connection once its handler returns.
    EXPECT_TRUE(one.waitForClose(3s));
    EXPECT_TRUE(two.waitForClose(3s));
}

TEST(ServerSC, AReceiveFailsWithState9WhenThePeerCloses)
{
    HandlerLog log;
    ServerSC server;
    ASSERT_TRUE(server.start(
        [&](SocketHandle client) {
            std::array<char, 16> buffer{};
            // Preset to 7, so the test can see recv reset it to 0 when it fails.
            long received = 7;
            const bool receivedOk = server.recv(client, buffer.data(), buffer.size(), &received);
            log.add(std::to_string(receivedOk) + " " + std::to_string(server.state()) + " " +
                    std::to_string(received));
            // A send on the failed connection fails too.
            const bool sent = server.send(client, "x", 1);
            log.add(std::to_string(sent) + " " + std::to_string(server.state()));
        },
        0, kLoopback, false, kScoketTypeTcp));
    {
        // The peer connects and closes at the end of this block without sending, so the handler's
        // recv sees a closed connection.
        SocketPeer peer(server.port());
        ASSERT_TRUE(peer.isConnected());
    }
    ASSERT_TRUE(log.waitFor(2));
    // recv returned false, state() read 9, and received was reset to 0.
    EXPECT_EQ(log.lines[0], "0 9 0");
    // The send returned false and left state() at 10.
    EXPECT_EQ(log.lines[1], "0 10");
}

TEST(ServerSC, CountsOpenSocketsAndClosesEveryOneWhenItEnds)
{
    // Counts are compared with the value at the start, not with an absolute number.
    const int before = ScoketComm::socketCount();
    std::unique_ptr<SocketPeer> peer;
    {
        HandlerLog log;
        ServerSC server;
        ASSERT_TRUE(server.start(
            [&](SocketHandle client) {
                log.add("connected");
                std::array<char, 16> buffer{};
                while (server.recv(client, buffer.data(), buffer.size())) {
                }
            },
            0, kLoopback, false, kScoketTypeTcp));
        // The listening socket adds one.
        EXPECT_EQ(ScoketComm::socketCount(), before + 1);
        peer = std::make_unique<SocketPeer>(server.port());
        ASSERT_TRUE(log.waitFor(1));
        // The accepted connection adds a second, and instanceNumber reports the same running
        // count.
        EXPECT_EQ(ScoketComm::socketCount(), before + 2);
        EXPECT_EQ(server.instanceNumber(), before + 2);
    }  // the handler still waits for data: ending the server must end it
    // Destroying the server closed the listening and client sockets and ended the handler blocked
    // in recv. The peer outlives the server so it can watch its own connection close.
    EXPECT_EQ(ScoketComm::socketCount(), before);
    EXPECT_TRUE(peer->waitForClose(3s));
}

TEST(ServerSC, ASilentClientDoesNotHoldUpLaterCoursePages)
{
    HandlerLog log;
    ServerSC server;
    server.setAllowedOrigins(kAllowed);
    // A client that sends no handshake within 300 ms is dropped.
    server.setHandshakeTimeout(300ms);
    ASSERT_TRUE(
        server.start([&](SocketHandle) { log.add("handler"); }, 0, kLoopback, false, kScoketTypeWebSocket));

    // The silent client connects first. The page waits only 250 ms, less than the silent client's
    // 300 ms timeout, so its answer arrives in time only if the silent client does not hold up
    // later connections.
    SocketPeer silent(server.port());
    ASSERT_TRUE(silent.isConnected());
    SocketPeer page(server.port());
    ASSERT_TRUE(page.send(handshakeRequest(kAllowed[0])));
    const std::string answer = page.receive(250ms, "\r\n\r\n");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 101 Switching Protocols\r\n")) << answer;
    // The whole 101 response, from the status line through the blank line, is 129 bytes.
    EXPECT_EQ(answer.size(), 129U);
    EXPECT_TRUE(log.waitFor(1));
    // The silent one is dropped once its time is up, and its handler never runs.
    EXPECT_TRUE(silent.waitForClose(3s));
    // Only the page's handler ran.
    EXPECT_EQ(log.size(), 1U);
}

TEST(ServerSC, RefusesAPageFromAnotherOriginAndRunsNoHandlerForIt)
{
    HandlerLog log;
    ServerSC server;
    server.setAllowedOrigins(kAllowed);
    ASSERT_TRUE(
        server.start([&](SocketHandle) { log.add("handler"); }, 0, kLoopback, false, kScoketTypeWebSocket));
    // Only the listening socket is open now. Every connection made below must be closed before the
    // count comes back to this value.
    const int listening = ScoketComm::socketCount();

    SocketPeer evil(server.port());
    ASSERT_TRUE(evil.send(handshakeRequest("http://evil.example")));
    // An Origin outside the allowed list gets a 403 answer and the connection is closed.
    EXPECT_TRUE(evil.receive(3s, "\r\n\r\n").starts_with("HTTP/1.1 403 Forbidden\r\n"));
    EXPECT_TRUE(evil.waitForClose(3s));
    {
        SocketPeer quitter(server.port());  // connects and closes at once
    }
    // A handshake split over several packets still counts.
    SocketPeer slow(server.port());
    const std::string request = handshakeRequest(kAllowed[0]);
    // The server has to join the two parts before it can check the handshake.
    ASSERT_TRUE(slow.send(request.substr(0, 40)));
    std::this_thread::sleep_for(50ms);  // pacing, so the parts likely arrive as two reads
    ASSERT_TRUE(slow.send(request.substr(40)));
    EXPECT_TRUE(slow.receive(3s, "\r\n\r\n").starts_with("HTTP/1.1 101"));
    ASSERT_TRUE(log.waitFor(1));
    // Connections are accepted in order and closed only after their thread is done: once all
    // three are closed, no handler can run any more.
    ASSERT_TRUE(waitUntil("the server to close every connection",
                          [&] { return ScoketComm::socketCount() == listening; }));
    // Of the three connections, only the slow but allowed one ran its handler.
    EXPECT_EQ(log.size(), 1U);
}
