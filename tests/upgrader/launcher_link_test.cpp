/*
 * Checks the launcher messages and LauncherLink against their exact wire text. The message
 * builders are checked through writeJsonLine, which must give sorted members and a final newline,
 * and error texts must reach the wire as the given bytes. ScriptedPeer is a one-connection
 * loopback server on a free port. It answers the link's first message with a scripted text, so the
 * test can tell readReply's outcomes apart and check that a broken link's state does not change
 * afterwards.
 */
#include "upgrader/launcher_link.h"

#include "upgrader/json_text.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <string>
#include <thread>

TEST(LauncherMessages, AreWrittenWithSortedMembersAndALineEnd)
{
    struct Case {
        Json::Value message;
        std::string text;
    };
    // Members come out in byte order: "UpdateVersion" sorts before "Update_Progress" because 'V'
    // (0x56) is below '_' (0x5F). The Update and Install offers differ only in UpdateState, and so
    // do the download and install progress messages. A whole number such as 100.0 keeps its ".0".
    const Case cases[] = {
        {softwareInfoMessage(), "{\"Software_Info\":true}\n"},
        {networkAnomaliesMessage(), "{\"Network_Anomalies\":true}\n"},
        {versionInfoMessage("1.0.3", "1.0.5", VersionOffer::Update),
         "{\"LocalVersion\":\"1.0.3\",\"NewVersion\":\"1.0.5\",\"UpdateState\":true,\"Version_Info\":true}\n"},
        {versionInfoMessage("1.0.3", "1.0.5", VersionOffer::Install),
         "{\"LocalVersion\":\"1.0.3\",\"NewVersion\":\"1.0.5\",\"UpdateState\":false,\"Version_Info\":true}\n"},
        {downloadProgressMessage("1.0.4", 37.5, "1.0.5"),
         "{\"LocalVersion\":\"1.0.4\",\"UpdateProgress\":37.5,\"UpdateState\":true,\"UpdateVersion\":\"1.0.5\","
         "\"Update_Progress\":true}\n"},
        {installProgressMessage("1.0.4", 100.0, "1.0.5"),
         "{\"LocalVersion\":\"1.0.4\",\"UpdateProgress\":100.0,\"UpdateState\":false,\"UpdateVersion\":\"1.0.5\","
         "\"Update_Progress\":true}\n"},
        {updateSuccessMessage("1.0.5"),
         "{\"LocalVersion\":\"1.0.5\",\"NewVersion\":\"1.0.5\",\"Update_Success\":true}\n"},
        {exitMessage(), "{\"Exit\":true}\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(writeJsonLine(c.message), c.text);
    }
}

TEST(LauncherMessages, SendErrorTextsInCodePage936ByteForByte)
{
    EXPECT_EQ(
        writeJsonLine(errorMessage(launcher_errors::kConnectFailed)),
        "{\"Error\":true,\"ErrorString\":\"\xc1\xac\xbd\xd3\xb7\xfe\xce\xf1\xc6\xf7\xca\xa7\xb0\xdc\"}\n");
    EXPECT_EQ(writeJsonLine(errorMessage(launcher_errors::kAnomalyReplyNotJson)),
              "{\"Error\":true,\"ErrorString\":\"\xcc\xe1\xca\xbe\xd2\xec\xb3\xa3\xa3\xa8"
              "9a\xa3\xa9\"}\n");
    // A character whose second byte is '\\' (0x5c): the lead byte stays raw, the trail byte is
    // escaped as JSON requires, and a reader gets both bytes back.
    Json::Value raw(Json::objectValue);
    raw["ErrorString"] = std::string("\x95\x5c");
    const std::string text = writeJsonCompact(raw);
    EXPECT_EQ(text, "{\"ErrorString\":\"\x95\\\\\"}");
    EXPECT_EQ(readJsonText(text).value()["ErrorString"].asString(), "\x95\x5c");
}

TEST(LauncherMessages, ProgressWantsAReplyOnlyBelowOneAsASingleFraction)
{
    // As the test's name and comment say, the check is made on the value as a single-precision
    // fraction of 100. So 99.9 gives about 0.999 and still wants a reply, while 100.0 gives
    // exactly 1 and does not.
    EXPECT_TRUE(progressWantsReply(0.0));
    EXPECT_TRUE(progressWantsReply(99.9));
    EXPECT_FALSE(progressWantsReply(100.0));
    // A double below 100 whose single-precision fraction rounds to 1: the launcher does not
    // answer, so the engine must not wait.
    EXPECT_FALSE(progressWantsReply(99.999999999));
}

namespace {

// A one-connection server that answers each receive with the next scripted piece.
class ScriptedPeer {
public:
    // A zeroed address with port 0 lets the system pick a free loopback port, which getsockname
    // then reads back.
    ScriptedPeer()
    {
        mListener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(mListener, 1);
        socklen_t length = sizeof address;
        ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
    }
    // Joins first, so the scripted exchange is finished before the listener closes.
    ~ScriptedPeer()
    {
        if (mThread.joinable()) {
            mThread.join();
        }
        ::close(mListener);
    }
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    // Reads one message, answers it with the reply (when not empty), then closes.
    void answerOnce(std::string reply)
    {
        // Runs on its own thread because the link under test connects, sends and reads on the
        // test's thread. The reply is captured by value because answerOnce returns before the
        // exchange happens.
        mThread = std::thread([this, reply] {
            const int connection = ::accept(mListener, nullptr, nullptr);
            std::array<char, 256> buffer{};
            // A single recv of at most 256 bytes: each exchange expects one short message.
            const ssize_t got = ::recv(connection, buffer.data(), buffer.size(), 0);
            mReceived.assign(buffer.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
            // An empty reply means closing without answering, which the link sees as a failed
            // receive.
            if (!reply.empty()) {
                ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            ::close(connection);
        });
    }
    std::uint16_t port() const { return mPort; }
    const std::string& received() const { return mReceived; }

private:
    int mListener = -1;
    std::uint16_t mPort = 0;
    std::thread mThread;
    std::string mReceived;
};

}  // namespace

TEST(LauncherLink, ReadsTheFirstJsonValueOfAReplyAndTellsFailuresApart)
{
    struct Case {
        std::string reply;
        ReplyStatus status;
        bool hasName;
    };
    // The second case holds two JSON values on separate lines, yet it counts as Received with the
    // name because only the first value is read. A JSON array counts as NotJson, just like plain
    // text.
    const Case cases[] = {
        {"{\"SoftwareName\":\"KV_Keyplay\",\"UpdateTag\":3}", ReplyStatus::Received, true},
        {"{\"SoftwareName\":\"KV_Keyplay\"}\n{\"Exit\":true}", ReplyStatus::Received, true},
        {"{\"UpdateTag\":3}", ReplyStatus::Received, false},
        {"no json", ReplyStatus::NotJson, false},
        {"[1,2]", ReplyStatus::NotJson, false},
        {"", ReplyStatus::RecvFailed, false},  // the launcher closes without answering
    };
    for (const Case& c : cases) {
        // A new peer for each case, because each ScriptedPeer serves only one connection.
        ScriptedPeer peer;
        peer.answerOnce(c.reply);
        LauncherLink link(peer.port());
        ASSERT_TRUE(link.connect());
        ASSERT_TRUE(link.send(softwareInfoMessage()));
        const LauncherReply reply = link.readReply();
        EXPECT_EQ(reply.status, c.status) << c.reply;
        EXPECT_EQ(reply.has("SoftwareName"), c.hasName) << c.reply;
    }
}

TEST(LauncherLink, DropsEveryMessageAfterTheLinkBroke)
{
    ScriptedPeer peer;
    peer.answerOnce("");
    LauncherLink link(peer.port());
    ASSERT_TRUE(link.connect());
    ASSERT_TRUE(link.send(exitMessage()));
    EXPECT_EQ(link.readReply().status, ReplyStatus::RecvFailed);
    // Once a receive has failed, the state stays kClientRecvFailed, and a later send fails without
    // changing it.
    EXPECT_EQ(link.state(), kClientRecvFailed);
    EXPECT_FALSE(link.send(exitMessage()));
    EXPECT_EQ(link.state(), kClientRecvFailed);
}

TEST(LauncherLink, ReportsAFailedConnection)
{
    std::uint16_t freePort = 0;
    {
        // ScriptedPeer's destructor closes the listener at the end of this block, leaving a
        // loopback port with nothing listening on it.
        ScriptedPeer closedSoon;
        freePort = closedSoon.port();
    }
    LauncherLink link(freePort);
    EXPECT_FALSE(link.connect());
    EXPECT_EQ(link.state(), kClientConnectFailed);
    // A link that never connected also refuses to send.
    EXPECT_FALSE(link.send(exitMessage()));
}
