// The launcher's side of the status protocol against a fake engine: a real ServerSC on a free
// loopback port, a client socket speaking the engine's lines, a screen that records what it
// is asked to show, and hooks that record ended processes instead of ending any.
#include "launcher/status_conversation.h"

#include "platform/os/text_encoding.h"
#include "shell/server_sc.h"
#include "tests/support/socket_peer/socket_peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Bounds every wait on the conversation or the socket, so a missing call or reply fails the test
// after three seconds instead of hanging it.
constexpr auto kWait = 3000ms;

// Each screen call becomes one text line under a lock, because the conversation calls the screen
// from the connection's thread while the test reads the lines from its own.
class RecordingScreen : public UpdateScreen {
public:
    void switchToPanel(UpdatePanel panel) override
    {
        record("show " + std::to_string(static_cast<int>(panel)));
    }
    void showOffer(bool update) override { record(update ? "offer update" : "offer install"); }
    void showVersions(UpdatePanel panel, const std::string& localVersion,
                      const std::string& newVersion) override
    {
        record("versions " + std::to_string(static_cast<int>(panel)) + " " + localVersion + " " + newVersion);
    }
    void setPercentage(const std::string& text) override { record("percent " + text); }
    void showInstallingText() override { record("installing"); }
    void setErrorText(const std::string& utf8Text) override { record("error " + utf8Text); }
    void showTip() override { record("tip"); }

    std::vector<std::string> calls() const
    {
        const std::lock_guard lock(mMutex);
        return mCalls;
    }
    bool saw(const std::string& call) const
    {
        const auto all = calls();
        return std::find(all.begin(), all.end(), call) != all.end();
    }
    // Waits until the call was recorded.
    bool waitFor(const std::string& call)
    {
        // Waits on the condition that record signals, checking the whole list each time, so a call
        // made before the wait began also counts.
        std::unique_lock lock(mMutex);
        return mChanged.wait_for(
            lock, kWait, [&] { return std::find(mCalls.begin(), mCalls.end(), call) != mCalls.end(); });
    }

private:
    void record(std::string call)
    {
        const std::lock_guard lock(mMutex);
        mCalls.push_back(std::move(call));
        mChanged.notify_all();
    }

    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::string> mCalls;
};

// Built exactly as switchToPanel records them, so saw can compare against them.
const std::string kMainPanel = "show " + std::to_string(static_cast<int>(UpdatePanel::Main));
const std::string kErrorPanel = "show " + std::to_string(static_cast<int>(UpdatePanel::Error));

// Forwards receives to the real server and fails every send, as a broken connection does.
class FailingSends : public ScoketComm {
public:
    explicit FailingSends(ScoketComm& real)
        : mReal(real)
    {
    }
    // Sets the link's state to a send failure as well as returning false, for code that reads the
    // state after a send.
    bool send(SocketHandle, const char*, std::size_t) override
    {
        setState(kScoketSendFailed);
        return false;
    }
    bool recv(SocketHandle socket, char* buffer, std::size_t size, long* received) override
    {
        return mReal.recv(socket, buffer, size, received);
    }

private:
    ScoketComm& mReal;
};

class StatusConversationTest : public ::testing::Test {
protected:
    // Process ending and exiting go to recorders, and the conversation's pauses shrink to 1 ms to
    // keep each test short; the server takes port 0, so the system picks a free one, and hands
    // each accepted client to the conversation.
    void start(bool failSends = false)
    {
        ConversationHooks hooks;
        hooks.endProcessByName = [this](std::string_view name) {
            const std::lock_guard lock(mHookMutex);
            mEnded.emplace_back(name);
            return true;
        };
        hooks.exitProcess = [this](int code) {
            const std::lock_guard lock(mHookMutex);
            mExitCodes.push_back(code);
            mExited.notify_all();
        };
        hooks.receivePause = 1ms;
        hooks.afterSuccess = 1ms;
        // The failing link is made either way but given to the conversation only when failSends is
        // set.
        mFailing = std::make_unique<FailingSends>(mServer);
        ScoketComm& link = failSends ? static_cast<ScoketComm&>(*mFailing) : mServer;
        mConversation =
            std::make_unique<StatusConversation>(link, mScreen, mFlags, "KV_Keyplay", std::move(hooks));
        ASSERT_TRUE(mServer.start([this](SocketHandle client) { mConversation->onEngineConnection(client); },
                                  0, "127.0.0.1", false, kScoketTypeTcp));
    }

    // Stopping the conversation releases any wait of its own before the server, declared last, is
    // destroyed first.
    void TearDown() override
    {
        if (mConversation) {
            mConversation->stop();
        }
    }

    // Each call opens a fresh client connection to the port the server actually bound.
    std::unique_ptr<SocketPeer> engine()
    {
        auto peer = std::make_unique<SocketPeer>(mServer.port());
        EXPECT_TRUE(peer->isConnected());
        return peer;
    }

    // The reply to the message: a single JSON object, no line end.
    static std::string ask(SocketPeer& peer, const std::string& lines)
    {
        EXPECT_TRUE(peer.send(lines));
        // Reads until the received text holds a "}", and that text may also carry the start of a
        // later reply.
        return peer.receive(kWait, "}");
    }

    // The exit hook notifies mExited after recording its code, so this returns as soon as any exit
    // has been recorded.
    bool waitForExit()
    {
        std::unique_lock lock(mHookMutex);
        return mExited.wait_for(lock, kWait, [&] { return !mExitCodes.empty(); });
    }
    std::vector<int> exitCodes()
    {
        const std::lock_guard lock(mHookMutex);
        return mExitCodes;
    }
    std::vector<std::string> ended()
    {
        const std::lock_guard lock(mHookMutex);
        return mEnded;
    }

    // The screen and flags are declared first so they outlive the conversation and server that
    // refer to them; tests set the flags directly in place of the user's buttons.
    RecordingScreen mScreen;
    UpdateFlags mFlags;
    std::mutex mHookMutex;
    std::condition_variable mExited;
    std::vector<int> mExitCodes;
    std::vector<std::string> mEnded;
    // Declared before the server, which waits for its client threads when it goes.
    std::unique_ptr<FailingSends> mFailing;
    std::unique_ptr<StatusConversation> mConversation;
    ServerSC mServer;
};

// Keys keep the order given, with no spaces, and percentages always carry two decimals, so 100
// becomes "100.00%".
TEST(StatusReply, IsCompactJsonInTheGivenOrder)
{
    EXPECT_EQ(replyText({{"SoftwareName", std::string("KV_Keyplay")}, {"UpdateTag", 3}}),
              R"({"SoftwareName":"KV_Keyplay","UpdateTag":3})");
    EXPECT_EQ(replyText({{"DownloadPause", false}}), R"({"DownloadPause":false})");
    EXPECT_EQ(percentText(42.5), "42.50%");
    EXPECT_EQ(percentText(100), "100.00%");
}

// UpdateTag rises with each Software_Info reply, 0 then 1 on the first connection and 2 on the
// second, so the count belongs to the conversation rather than to a connection.
TEST_F(StatusConversationTest, CountsTheUpdateTagAcrossConnections)
{
    start();
    auto first = engine();
    EXPECT_EQ(ask(*first, "{\"Software_Info\":true}\n"), R"({"SoftwareName":"KV_Keyplay","UpdateTag":0})");
    EXPECT_EQ(ask(*first, "{\"Software_Info\":true}\n"), R"({"SoftwareName":"KV_Keyplay","UpdateTag":1})");
    first->close();
    auto second = engine();
    EXPECT_EQ(ask(*second, "{\"Software_Info\":true}\n"), R"({"SoftwareName":"KV_Keyplay","UpdateTag":2})");
}

TEST_F(StatusConversationTest, RunsAWholeUpdateAndEndsTheLauncher)
{
    start();
    auto peer = engine();
    ASSERT_TRUE(
        peer->send(R"({"LocalVersion":"1.0.9","NewVersion":"1.0.10","UpdateState":true,"Version_Info":true})"
                   "\n"));
    // Version_Info with UpdateState true offers an update and shows the versions with panel number
    // 3.
    ASSERT_TRUE(mScreen.waitFor("versions 3 1.0.9 1.0.10"));
    EXPECT_TRUE(mScreen.saw("offer update"));
    // The waiting conversation picks up the choice, answers with IsUpdate and clears the flag,
    // after which panel 4 opens at 0%.
    mFlags.m_updateChosen = true;
    EXPECT_EQ(peer->receive(kWait, "}"), R"({"IsUpdate":true})");
    EXPECT_FALSE(mFlags.m_updateChosen);
    EXPECT_TRUE(mScreen.waitFor("versions 4 1.0.9 1.0.10"));
    EXPECT_TRUE(mScreen.saw("percent 0%"));

    const std::string progress =
        R"({"LocalVersion":"1.0.9","UpdateProgress":42.5,"UpdateState":true,"UpdateVersion":"1.0.10","Update_Progress":true})"
        "\n";
    EXPECT_EQ(ask(*peer, progress), R"({"DownloadPause":false})");
    EXPECT_TRUE(mScreen.saw("percent 42.50%"));
    mFlags.m_downloadPaused = true;
    EXPECT_EQ(ask(*peer, progress), R"({"DownloadPause":true})");
    // Opening the main program wins over the still-set pause, and the flag is cleared once its
    // reply is sent.
    mFlags.m_openMainProgram = true;
    EXPECT_EQ(ask(*peer, progress), R"({"OpenSoftware":true})");
    EXPECT_FALSE(mFlags.m_openMainProgram);

    // Installing and Update_Success arrive in one send; the success shows panel 5, then waits for
    // the confirm flag before replying OpenSoftware and exiting with code 0.
    ASSERT_TRUE(peer->send(std::string("{\"Installing\":true}\n") +
                           R"({"LocalVersion":"1.0.10","NewVersion":"1.0.10","Update_Success":true})"
                           "\n"));
    ASSERT_TRUE(mScreen.waitFor("versions 5 1.0.10 1.0.10"));
    EXPECT_TRUE(mScreen.saw("installing"));
    EXPECT_TRUE(exitCodes().empty()) << "waits for the confirm button";
    mFlags.m_exitChosen = true;
    EXPECT_EQ(peer->receive(kWait, "}"), R"({"OpenSoftware":true})");
    ASSERT_TRUE(waitForExit());
    EXPECT_EQ(exitCodes(), std::vector<int>{0});
}

TEST_F(StatusConversationTest, AnswersProgressOnlyWhileTheEngineWaits)
{
    start();
    auto peer = engine();
    struct Case {
        const char* progress;
        const char* state;
        bool replies;
        const char* label;
    };
    // Only a progress below 100 with UpdateState the boolean true is answered; a full 100, a value
    // that rounds to it, false or the string "true" get no reply, yet each progress is still
    // shown.
    const Case cases[] = {
        {"100", "true", false, "percent 100.00%"},          {"99.99", "true", true, "percent 99.99%"},
        {"99.999999999", "true", false, "percent 100.00%"},  // 1.0 in single precision
        {"50", "false", false, "percent 50.00%"},           {"50", "\"true\"", false, "percent 50.00%"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(std::string(item.progress) + " " + item.state);
        const std::string line = std::string(R"({"Update_Progress":true,"UpdateProgress":)") + item.progress +
            R"(,"UpdateState":)" + item.state + "}\n";
        // A reply that is not sent shows as the next message's reply coming first.
        const std::string reply = ask(*peer, line + "{\"Software_Info\":true}\n");
        EXPECT_EQ(reply.rfind(R"({"DownloadPause":false})", 0) == 0, item.replies) << reply;
        if (item.replies) {
            // The next message's reply follows, in the same read or a later one.
            const std::size_t end = reply.find('}') + 1;
            // If the pause reply filled the read, the next reply is read separately.
            const std::string next = end < reply.size() ? reply.substr(end) : peer->receive(kWait, "}");
            EXPECT_NE(next.find("SoftwareName"), std::string::npos) << reply;
        }
        EXPECT_TRUE(mScreen.saw(item.label));
    }
}

// Exit is handled before Version_Info in the same line, so the launcher exits and the main panel
// is never shown.
TEST_F(StatusConversationTest, ExitComesBeforeTheOtherKeysOfALine)
{
    start();
    auto peer = engine();
    ASSERT_TRUE(peer->send(R"({"Version_Info":true,"Exit":true})"
                           "\n"));
    ASSERT_TRUE(waitForExit());
    EXPECT_FALSE(mScreen.saw(kMainPanel));
}

TEST_F(StatusConversationTest, ShowsTheEngineErrorAndDropsTheRestOfItsReceive)
{
    start();
    mFlags.m_errorAcknowledged = true;  // an earlier error was closed: no wait
    auto peer = engine();
    // The engine sends its error text in CP936; the screen receives it as UTF-8.
    const std::string error =
        std::string(R"({"Error":true,"ErrorString":")") + os::utf8ToCp936("解压失败") + "\"}\n";
    // Show_Notice arrives in the same receive as the error and is dropped, while a later
    // Software_Info is still answered and a Show_Notice sent on its own shows the tip.
    ASSERT_TRUE(peer->send(error + "{\"Show_Notice\":true}\n"));
    ASSERT_TRUE(mScreen.waitFor("error 解压失败"));
    EXPECT_EQ(ask(*peer, "{\"Software_Info\":true}\n"), R"({"SoftwareName":"KV_Keyplay","UpdateTag":0})");
    EXPECT_FALSE(mScreen.saw("tip"));
    ASSERT_TRUE(peer->send("{\"Show_Notice\":true}\n"));
    EXPECT_TRUE(mScreen.waitFor("tip"));
}

TEST_F(StatusConversationTest, IgnoresLinesItCannotReadAndStopsQuietlyOnInstallSuccess)
{
    start();
    auto peer = engine();
    // Text that is not JSON, an unknown key and an array are skipped; Install_Success then closes
    // the connection with no exit and no screen call.
    ASSERT_TRUE(peer->send(
        "not json\n{\"Unknown\":1}\n[1,2]\n{\"Install_Success\":true}\n{\"Software_Info\":true}\n"));
    EXPECT_TRUE(peer->waitForClose(kWait));
    EXPECT_TRUE(exitCodes().empty());
    EXPECT_TRUE(mScreen.calls().empty());
}

TEST_F(StatusConversationTest, AnswersTheNetworkFailureChoice)
{
    start();
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "exit and open both chosen");
        // With both exit and open chosen the reply is Exit, with only open it is OpenSoftware;
        // either way the launcher exits.
        mFlags.m_exitChosen = !open;
        mFlags.m_openChosen = true;
        auto peer = engine();
        EXPECT_EQ(ask(*peer, "{\"Network_Anomalies\":true}\n"),
                  open ? R"({"OpenSoftware":true})" : R"({"Exit":true})");
        ASSERT_TRUE(waitForExit());
        mExitCodes.clear();
    }
}

TEST_F(StatusConversationTest, InstallFailureShowsItsTextAndEndsOnceAcknowledged)
{
    start();
    auto peer = engine();
    ASSERT_TRUE(peer->send("{\"Install_Failed\":true}\n"));
    // Install_Failed shows a fixed error text, and the exit waits until the error is acknowledged.
    ASSERT_TRUE(mScreen.waitFor("error 安装失败。"));
    EXPECT_TRUE(exitCodes().empty());
    mFlags.m_errorAcknowledged = true;
    ASSERT_TRUE(waitForExit());
}

TEST_F(StatusConversationTest, AReplyThatCannotBeSentEndsTheEngineBeforeTheError)
{
    // Every send fails here, so the reply to the install choice cannot go out: the upgrader
    // process is ended, error 3 shows, the install choice is cleared, and the launcher exits once
    // the error is acknowledged.
    start(true);
    mFlags.m_installChosen = true;
    auto peer = engine();
    ASSERT_TRUE(peer->send(R"({"Version_Info":true,"UpdateState":false})"
                           "\n"));
    ASSERT_TRUE(mScreen.waitFor("error 发生异常（3）"));
    EXPECT_EQ(ended(), std::vector<std::string>{"KV_Upgrader.exe"});
    EXPECT_TRUE(mScreen.saw("offer install"));
    EXPECT_FALSE(mFlags.m_installChosen);
    mFlags.m_errorAcknowledged = true;
    ASSERT_TRUE(waitForExit());
}

TEST_F(StatusConversationTest, AFailedPauseReplyShowsAnErrorButLeavesTheEngine)
{
    // With sends failing, the reply to a progress line fails too, which shows its own error but
    // ends no process.
    start(true);
    mFlags.m_errorAcknowledged = true;
    auto peer = engine();
    ASSERT_TRUE(peer->send(R"({"Update_Progress":true,"UpdateProgress":5,"UpdateState":true})"
                           "\n"));
    ASSERT_TRUE(mScreen.waitFor("error 下载暂停失败"));
    EXPECT_TRUE(ended().empty());
}

TEST_F(StatusConversationTest, StopReleasesAWaitingConversationWithoutEndingTheLauncher)
{
    start();
    auto peer = engine();
    // Network_Anomalies switches to the offline panel and waits for a choice; stop releases that
    // wait and closes the engine's connection without an exit.
    ASSERT_TRUE(peer->send("{\"Network_Anomalies\":true}\n"));
    ASSERT_TRUE(mScreen.waitFor("show " + std::to_string(static_cast<int>(UpdatePanel::Offline))));
    mConversation->stop();
    EXPECT_TRUE(peer->waitForClose(kWait));
    EXPECT_TRUE(exitCodes().empty());
}

}  // namespace
