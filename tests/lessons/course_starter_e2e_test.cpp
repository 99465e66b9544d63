// Runs KV_Lessons.exe itself, with a fake browser and a fake file host beside it. The run
// happens in a PID namespace of its own, so that ending programs by name reaches only the
// fakes and never a KV_Browser.exe or KV_Filehost.exe of anyone else on the machine.
#include "platform/os/process.h"
#include "tests/support/child_process/tied_child.h"
#include "tests/support/polling/wait_for_exit.h"
#include "tests/support/socket_peer/socket_peer.h"
#include "tests/support/temp_folder/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <thread>

using namespace std::chrono_literals;

namespace {

::testing::AssertionResult waitForFile(const std::string& path)
{
    return waitUntil(path, [&] { return std::filesystem::exists(path); });
}

constexpr const char* kWindowRaised = "no display to show window \"KV_Keyplay\" (maximised, to the front)";

// Starts the program (in the background of a small shell inside the namespace), then the
// fake file host once the browser runs, and writes "code=<exit code> left=<fakes alive>"
// to the file "result" when the program has ended.
constexpr const char* kRunScript = R"(
cd "$1"
./KV_Lessons.exe "$2" 2> lessons.err &
lessons=$!
tries=0
while [ ! -e KV_Browser.exe.args ] && [ $tries -lt 200 ]; do sleep 0.05; tries=$((tries + 1)); done
"$1/KV_Filehost.exe" &
wait $lessons
code=$?
sleep 0.2
left=$(ls -l /proc/[0-9]*/exe 2>/dev/null | grep -c -e KV_Browser.exe -e KV_Filehost.exe)
echo "code=$code left=$left" > result.part && mv result.part result
)";

class CourseStarterProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy_file(KV_LESSONS_PROGRAM, folder.path() + "KV_Lessons.exe");
        std::filesystem::copy_file(KV_FAKE_PEER, folder.path() + "KV_Browser.exe");
        std::filesystem::copy_file(KV_FAKE_PEER, folder.path() + "KV_Filehost.exe");
        if (const char* display = std::getenv("DISPLAY")) {
            savedDisplay = display;
        }
        ::unsetenv("DISPLAY");  // headless: raising the game's window is traced
    }
    void TearDown() override
    {
        if (namespaceRunner) {
            ::kill(*namespaceRunner, SIGKILL);
            EXPECT_TRUE(waitForExit(*namespaceRunner, "unshare to end after SIGKILL"));
        }
        if (savedDisplay) {
            ::setenv("DISPLAY", savedDisplay->c_str(), 1);
        }
    }

    TempFolder folder;
    std::optional<std::string> savedDisplay;
    std::optional<pid_t> namespaceRunner;
};

}  // namespace

TEST_F(CourseStarterProgram, WithoutAnArgumentExitsAtOnceStartingNothing)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"\"\""}}) {
        // A program that waited for something here would run into the test's time limit.
        const auto finished = os::runAndRead(folder.path() + "KV_Lessons.exe", arguments);
        ASSERT_TRUE(finished);
        EXPECT_EQ(finished->exitCode, 0);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "KV_Browser.exe.args"));
}

TEST_F(CourseStarterProgram, RestartsTheBrowserAndClosesTheCourseOnTheEndMessage)
{
    const auto probe = os::runAndRead("unshare", {"--pid", "--fork", "--mount-proc", "true"});
    if (!probe || probe->exitCode != 0) {
        GTEST_SKIP() << "no PID namespaces here: the program would end other people's programs by name";
    }
    const std::string address = "http://127.0.0.1:8124/course ware/book 1?token=a b&x=\"$HOME\";`id`";
    // --kill-child: ending unshare, which ends with the test, ends the namespace, so a failed
    // run leaves nothing listening.
    namespaceRunner = startTiedChild("unshare",
                                     {"--pid", "--fork", "--mount-proc", "--kill-child", "sh", "-c",
                                      kRunScript, "sh", folder.path(), "\"" + address + "\""},
                                     {.workingFolder = folder.path()});

    ASSERT_TRUE(waitForFile(folder.path() + "KV_Browser.exe.args"));
    ASSERT_TRUE(waitForFile(folder.path() + "KV_Filehost.exe.args"));
    EXPECT_EQ(folder.read("KV_Browser.exe.args"), address + "\n");  // one argument, whole

    const auto openPage = [] {
        auto page = std::make_unique<SocketPeer>(55560);
        EXPECT_TRUE(page->send(handshakeRequest("http://127.0.0.1:8124")));
        EXPECT_TRUE(page->receive(3s, "\r\n\r\n").starts_with("HTTP/1.1 101"));
        return page;
    };
    ASSERT_TRUE(
        waitUntil("KV_Lessons.exe to listen on port 55560", [] { return SocketPeer(55560).isConnected(); }));

    SocketPeer evil(55560);
    ASSERT_TRUE(evil.send(handshakeRequest("http://evil.example")));
    EXPECT_TRUE(evil.receive(3s, "\r\n\r\n").starts_with("HTTP/1.1 403"));

    // A number must not end the course. Frames are handled in order and text that is not JSON
    // ends the connection, so once it is closed the number has been looked at.
    auto page = openPage();
    ASSERT_TRUE(page->send(websocketFrame(R"({"state":4})", true) + websocketFrame("not json", true)));
    ASSERT_TRUE(page->waitForClose(3s));
    EXPECT_EQ(folder.read("lessons.err").find(kWindowRaised), std::string::npos)
        << "a number ended the course";

    page = openPage();
    const std::string frames =
        websocketFrame(R"({"state":"3"})", true) + websocketFrame(R"({"state":"4"})", true);
    ASSERT_TRUE(page->send(frames.substr(0, 25)));
    std::this_thread::sleep_for(150ms);  // pacing, so the frames likely arrive split over two reads
    ASSERT_TRUE(page->send(frames.substr(25)));

    ASSERT_TRUE(waitForFile(folder.path() + "result"));
    EXPECT_EQ(folder.read("result"), "code=0 left=0\n");
    EXPECT_NE(folder.read("lessons.err").find(kWindowRaised), std::string::npos)
        << folder.read("lessons.err");
}
