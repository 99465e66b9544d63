// KV_Browser.exe without a desktop: it fetches the course page and does what the page's end
// button does, against a listener standing in for the game's course-page socket.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/sha.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "standin/course_pages.h"
#include "platform/os/base64.h"
#include "tests/support/child_process/tied_child.h"
#include "tests/support/standin_process/standin_process.h"
#include "tests/support/polling/wait_for_exit.h"

// The test's own environment, copied to the browser process apart from its KV_ entries.
extern char** environ;

namespace {

// Accepts one WebSocket client, answers its handshake and reads one masked frame.
class CourseSocketListener {
public:
    // Binds to loopback with port 0, so the kernel picks a free port, which getsockname then reads
    // back; the backlog of 1 fits the single client expected.
    CourseSocketListener()
        : socket_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(socket_, 1);
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~CourseSocketListener() { ::close(socket_); }

    int port() const { return port_; }

    // connected stays false, and origin and message empty, when no client came within the timeout.
    struct Visit {
        bool connected = false;
        std::string origin;
        std::string message;
    };

    // Waits for a single client, reads its request up to the blank line, answers the handshake,
    // then reads and unmasks one frame before closing.
    Visit await(std::chrono::milliseconds timeout)
    {
        Visit visit;
        pollfd waiting{socket_, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(timeout.count())) != 1) {
            return visit;
        }
        const int client = ::accept(socket_, nullptr, nullptr);
        visit.connected = client >= 0;
        std::string request;
        char buffer[2048];
        // Reads until the end of the headers; a closed or failing connection ends the loop with
        // whatever has arrived.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
            if (count <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(count));
        }
        visit.origin = header(request, "Origin");
        // The accept value is the base64 of the SHA-1 over the client's key followed by the fixed
        // GUID the WebSocket handshake defines.
        const std::string key = header(request, "Sec-WebSocket-Key") + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
        unsigned char digest[SHA_DIGEST_LENGTH];
        SHA1(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest);
        const std::string answer =
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
            os::base64Encode(std::span<const std::uint8_t>(digest, sizeof digest)) + "\r\n\r\n";
        ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        std::string frame;
        // Reads two header bytes, four mask bytes and the payload whose length is the low seven
        // bits of the second byte; for {"state":"4"} that is 13 bytes, 19 in all.
        while (frame.size() < 6 || frame.size() < 6 + static_cast<std::size_t>(frame[1] & 0x7f)) {
            const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
            if (count <= 0)
                break;
            frame.append(buffer, static_cast<std::size_t>(count));
        }
        // The 0x80 bit of the second byte marks a masked frame; each payload byte is XORed with
        // mask byte i % 4.
        if (frame.size() >= 6 && (frame[1] & 0x80) != 0) {
            const std::size_t length = static_cast<std::size_t>(frame[1] & 0x7f);
            for (std::size_t i = 0; i < length && 6 + i < frame.size(); ++i) {
                visit.message.push_back(static_cast<char>(frame[6 + i] ^ frame[2 + i % 4]));
            }
        }
        ::close(client);
        return visit;
    }

private:
    // Searching for a CRLF before the name keeps the request line from matching; the start skips
    // the CRLF, colon and space, 4 characters besides the name. A missing header gives an empty
    // string.
    static std::string header(const std::string& request, const std::string& name)
    {
        const std::size_t at = request.find("\r\n" + name + ": ");
        if (at == std::string::npos)
            return {};
        const std::size_t start = at + name.size() + 4;
        return request.substr(start, request.find("\r\n", start) - start);
    }

    int socket_;
    int port_ = 0;
};

// Runs the browser headless with a 200 ms end delay and the given CA file, and returns its exit
// code, or -1 when it did not end in time or ended by a signal.
int runBrowser(const std::string& url, const std::string& caFile)
{
    std::vector<std::string> environment = {"KV_BROWSER_MODE=headless", "KV_BROWSER_END_DELAY_MS=200",
                                            "KV_CA_FILE=" + caFile};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // Drops every inherited KV_ variable, so none of them can change the settings given above.
        if (std::string(*entry).rfind("KV_", 0) != 0)
            environment.emplace_back(*entry);
    }
    const pid_t pid = startTiedChild(KV_BROWSER_EXE, {url}, {.environment = environment});
    int status = 0;
    if (!waitForExit(pid, "KV_Browser.exe to end", &status))
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CourseBrowser, SendsTheEndButtonsMessageWithThePagesOrigin)
{
    CourseSocketListener listener;
    const StandinProcess server({}, {"--course-socket", "127.0.0.1:" + std::to_string(listener.port())});
    const std::string token = server.childToken(0, "13800138000");
    const std::string url =
        server.appBase(0) + "/kovaro-app/app/lookCourseWareOnline/PC/CN/2/5?tokenId=" + token;
    const auto started = std::chrono::steady_clock::now();
    // The browser runs on another thread because await blocks this one until the client connects.
    auto browser = std::async(std::launch::async, [&] { return runBrowser(url, server.setting("caFile")); });
    const CourseSocketListener::Visit visit = listener.await(std::chrono::seconds(20));
    EXPECT_EQ(browser.get(), 0);
    // At least the 200 ms end delay passes before the browser's message arrives.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
    EXPECT_TRUE(visit.connected);
    // The Origin header is the app base the page was served from.
    EXPECT_EQ(visit.origin, server.appBase(0));
    EXPECT_EQ(visit.message, R"({"state":"4"})");
}

TEST(CourseBrowser, SendsNothingForAPageItCannotOpen)
{
    CourseSocketListener listener;
    const StandinProcess server({}, {"--course-socket", "127.0.0.1:" + std::to_string(listener.port())});
    const std::string refused =
        server.appBase(1) + "/kovaro-app/app/lookCourseWareOnline/PC/CN/1/1?tokenId=nope";
    // A refused token and, below, an empty CA file each make the browser exit with 1.
    EXPECT_EQ(runBrowser(refused, server.setting("caFile")), 1);
    // Without the CA file the HTTPS page is not trusted.
    const std::string token = server.childToken(0, "13800138000");
    EXPECT_EQ(
        runBrowser(server.appBase(0) + "/kovaro-app/app/lookCourseWareOnline/PC/CN/1/1?tokenId=" + token, ""),
        1);
    // Neither failed run reached the listener.
    EXPECT_FALSE(listener.await(std::chrono::milliseconds(300)).connected);
}

TEST(CourseBrowser, FindsOnlyWellFormedEndButtons)
{
    // A page built by courseWarePage gives back its host, port and message through findEndButton.
    EXPECT_TRUE(findEndButton(courseWarePage(1, 2, "127.0.0.1:55560")).has_value());
    const auto button = findEndButton(courseWarePage(1, 2, "127.0.0.1:55560"));
    EXPECT_EQ(button->host, "127.0.0.1");
    EXPECT_EQ(button->port, 55560);
    EXPECT_EQ(button->message, R"({"state":"4"})");
    // Each of these is rejected: an empty page, a button without attributes, a non-ws scheme, a
    // port above 65535, a missing port and an unterminated message.
    for (const char* page :
         {"", "<button id=\"end\">", "<button id=\"end\" data-socket=\"http://a:1\" data-message='x'>",
          "<button id=\"end\" data-socket=\"ws://127.0.0.1:99999\" data-message='x'>",
          "<button id=\"end\" data-socket=\"ws://127.0.0.1\" data-message='x'>",
          "<button id=\"end\" data-socket=\"ws://127.0.0.1:5\" data-message='x>"}) {
        EXPECT_FALSE(findEndButton(page).has_value()) << page;
    }
}

}  // namespace
