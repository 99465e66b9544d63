// Connections: parallel clients, kept connections, interrupted downloads, time-outs, broken
// requests and a second program on a taken port.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/filehost/http_client.h"
#include "tests/filehost/running_filehost.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

class Connections : public FilehostSuite { };

TEST_F(Connections, ServesParallelClientsWholeFilesAndRanges)
{
    const auto bytes = patternBytes(1000003);
    writeFile(web() / "shared.bin", bytes);
    constexpr int kClients = 8;
    constexpr int kRequestsEach = 6;
    std::vector<int> correct(kClients, 0);
    {
        std::vector<std::jthread> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&, c] {
                HttpClient client;
                for (int r = 0; r < kRequestsEach; ++r) {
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
    EXPECT_THAT(correct, ::testing::Each(kRequestsEach));
}

TEST_F(Connections, KeepsTheConnectionAcrossAnswers)
{
    writeFile(web() / "kept.txt", "kept");
    HttpClient client;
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
        std::ofstream(web() / "huge.bin").put('\0');
    }
    fs::resize_file(web() / "huge.bin", 256u * 1024 * 1024);  // sparse: more than any socket buffer holds
    HttpClient client;
    HttpRequest download;
    download.path = "/huge.bin";
    download.abortAfterBytes = 1;
    const auto aborted = client.send(download);
    EXPECT_EQ(aborted.result, CURLE_WRITE_ERROR);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (filehost_->errorOutput().find("Connection interrupted") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(filehost_->errorOutput(), "Connection interrupted, closing file\n");
    EXPECT_EQ(client.post("/string", "still here").body, "still here");
}

TEST_F(Connections, ClosesAConnectionWhoseRequestDoesNotArriveInFiveSeconds)
{
    const auto exchange = rawExchange("GET / HTTP/1.1\r\nHost: a\r\n", std::chrono::seconds(15));
    EXPECT_TRUE(exchange.isClosedByServer);
    EXPECT_THAT(exchange.received, IsEmpty());
    EXPECT_GE(exchange.waited, std::chrono::milliseconds(4900));
    EXPECT_LT(exchange.waited, std::chrono::milliseconds(8000));
}

TEST_F(Connections, AnswersMalformedRequestsWith400AndCloses)
{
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
    const auto command = "cd '" + folder.string() + "' && '" KV_FILEHOST_PROGRAM "' 2> second.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream message(folder / "second.txt");
    std::string line;
    std::getline(message, line);
    EXPECT_THAT(line, HasSubstr("cannot listen on port 8124"));
    EXPECT_TRUE(filehost_->isRunning());
}

}  // namespace
