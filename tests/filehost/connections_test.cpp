// Connections: parallel clients, kept connections, interrupted downloads, time-outs, broken
// requests and a second program on a taken port.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/filehost/http_client.h"
#include "tests/filehost/running_filehost.h"
#include "tests/support/polling/wait_until.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

class Connections : public FilehostSuite { };

TEST_F(Connections, ServesParallelClientsWholeFilesAndRanges)
{
    // Even requests fetch the whole file and odd ones the tail from `first`. Every answer is
    // compared byte for byte.
    const auto bytes = patternBytes(1000003);
    writeFile(web() / "shared.bin", bytes);
    constexpr int kClients = 8;
    constexpr int kRequestsEach = 6;
    std::vector<int> correct(kClients, 0);
    {
        // The jthreads join when this block ends, so `correct` is read only after every client has
        // finished. Each thread writes only its own slot.
        std::vector<std::jthread> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&, c] {
                HttpClient client;
                for (int r = 0; r < kRequestsEach; ++r) {
                    // Each client asks for different offsets: client 2, request 3 starts at 2 *
                    // 100003 + 3 = 200009.
                    const std::size_t first =
                        static_cast<std::size_t>(c) * 100003 + static_cast<std::size_t>(r);
                    if (r % 2 == 0) {
                        correct[c] += client.get("/shared.bin").body == bytes;
                    } else {
                        const auto answer =
                            client.get("/shared.bin", {"Range: bytes=" + std::to_string(first) + "-"});
                        correct[c] += answer.body == bytes.substr(first);
                    }
                }
            });
        }
    }
    // Every client must have counted all six of its answers as correct.
    EXPECT_THAT(correct, ::testing::Each(kRequestsEach));
}

TEST_F(Connections, KeepsTheConnectionAcrossAnswers)
{
    writeFile(web() / "kept.txt", "kept");
    HttpClient client;
    // connectsMade counts connections opened by that transfer. The first opens one, and every
    // later request, including a missing path, a POST and a range starting past the four-byte
    // file's end, must reuse it.
    EXPECT_EQ(client.get("/kept.txt").connectsMade, 1);
    EXPECT_EQ(client.get("/kept.txt", {"Range: bytes=9-"}).connectsMade, 0);
    EXPECT_EQ(client.get("/missing").connectsMade, 0);
    EXPECT_EQ(client.post("/string", "x").connectsMade, 0);
    const auto last = client.get("/kept.txt", {"Range: bytes=1-2"});
    EXPECT_EQ(last.connectsMade, 0);
    EXPECT_EQ(last.body, "ep");
}

TEST_F(Connections, ReportsAnInterruptedDownloadAndKeepsServing)
{
    {
        // Writes one byte and closes the stream at the end of the statement; resize_file then
        // extends the file.
        std::ofstream(web() / "huge.bin").put('\0');
    }
    fs::resize_file(web() / "huge.bin", 256u * 1024 * 1024);  // sparse: more than any socket buffer holds
    HttpClient client;
    HttpRequest download;
    download.path = "/huge.bin";
    // The body callback makes libcurl give up after the first byte, so the server meets a closed
    // socket partway through the file.
    download.abortAfterBytes = 1;
    const auto aborted = client.send(download);
    EXPECT_EQ(aborted.result, CURLE_WRITE_ERROR);

    // The message appears asynchronously, so this polls for it. The exact comparison afterwards
    // checks that it is the only error line.
    ASSERT_TRUE(waitUntil("the file server to report the interrupted connection", [&] {
        return filehost_->errorOutput().find("Connection interrupted") != std::string::npos;
    }));
    EXPECT_EQ(filehost_->errorOutput(), "Connection interrupted, closing file\n");
    EXPECT_EQ(client.post("/string", "still here").body, "still here");
}

TEST_F(Connections, ClosesAConnectionWhoseRequestDoesNotArriveInFiveSeconds)
{
    // The headers lack the blank line that ends them, so the request never completes. The server
    // must close without answering after roughly five seconds, checked as between 4.9 and 8
    // seconds.
    const auto exchange = rawExchange("GET / HTTP/1.1\r\nHost: a\r\n", std::chrono::seconds(15));
    EXPECT_TRUE(exchange.isClosedByServer);
    EXPECT_THAT(exchange.received, IsEmpty());
    EXPECT_GE(exchange.waited, std::chrono::milliseconds(4900));
    EXPECT_LT(exchange.waited, std::chrono::milliseconds(8000));
}

TEST_F(Connections, AnswersMalformedRequestsWith400AndCloses)
{
    // No request line at all, a header without a colon, and a non-numeric Content-Length.
    for (const std::string request : {"NOT A REQUEST\r\n\r\n", "GET / HTTP/1.1\r\nBad Header\r\n\r\n",
                                      "GET / HTTP/1.1\r\nContent-Length: x\r\n\r\n"}) {
        const auto exchange = rawExchange(request, std::chrono::seconds(10));
        EXPECT_THAT(exchange.received, StartsWith("HTTP/1.1 400 Bad Request\r\nContent-Length: ")) << request;
        EXPECT_TRUE(exchange.isClosedByServer) << request;
    }
}

TEST_F(Connections, SecondProgramEndsWithAMessageWhenThePortIsTaken)
{
    const auto folder = filehost_->folder();
    // Starts a second copy in the same folder while the fixture's copy holds the port, capturing
    // its error output in second.txt.
    const auto command = "cd '" + folder.string() + "' && '" KV_FILEHOST_PROGRAM "' 2> second.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream message(folder / "second.txt");
    std::string line;
    std::getline(message, line);
    EXPECT_THAT(line, HasSubstr("cannot listen on port 8124"));
    // The first server must survive the second one's failed start.
    EXPECT_TRUE(filehost_->isRunning());
}

// Started with a low soft limit of open files (as many desktops set 1024), the server raises it
// to the hard limit: hundreds of idle connections do not hold back a normal request.
TEST(OpenFileLimit, IdleConnectionsBeyondTheSoftLimitDoNotDelayOthers)
{
    // The test's own limit is saved so it can be restored right after the server starts, since the
    // child process inherits the limit in force at that moment.
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    constexpr rlim_t kLow = 64;
    constexpr int kIdle = 200;
    // Skips unless the hard limit leaves room for twice the idle count (400 descriptors).
    if (own.rlim_max != RLIM_INFINITY && own.rlim_max < 2 * kIdle) {
        GTEST_SKIP() << "the hard limit of open files is too low for this test";
    }
    rlimit low = own;
    low.rlim_cur = kLow;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    RunningFilehost filehost;  // inherits the low limit
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &own), 0);
    writeFile(filehost.web() / "small.txt", "small");

    // 200 connections that never send anything, far above the server's starting soft limit of 64.
    std::vector<int> idle;
    for (int i = 0; i < kIdle; ++i) {
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(kFilehostPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        idle.push_back(socket);
    }
    // With the idle connections still open, one full request must get 200 and the whole body
    // within four seconds. "Connection: close" lets the server end the exchange so rawExchange
    // stops waiting.
    const auto exchange = rawExchange("GET /small.txt HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n",
                                      std::chrono::seconds(4));
    for (const int socket : idle) {
        ::close(socket);
    }
    EXPECT_THAT(exchange.received, StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(exchange.received, testing::EndsWith("small"));
}

}  // namespace
