/*
 * A libcurl client that the tests use to talk to the file server on the loopback port, plus a raw
 * socket path for byte sequences libcurl would not send. send resets one kept easy handle and
 * points the body callback at a sink that can stop the transfer after a byte count, and the header
 * callback at the answer. It then performs the request and records libcurl's result and how many
 * connections were opened. get and post only fill an HttpRequest for send. rawExchange writes
 * bytes on a fresh socket and collects what comes back until the server closes or time runs out.
 */
#include "tests/filehost/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Where body bytes go, and after how many to stop; 0 means never stop.
struct BodySink {
    std::string* body;
    std::size_t abortAfterBytes;
};

std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* sinkPointer)
{
    auto& sink = *static_cast<BodySink*>(sinkPointer);
    sink.body->append(data, size * count);
    // Returning less than was handed in makes libcurl fail the transfer with CURLE_WRITE_ERROR,
    // which the interrupted-download test expects.
    if (sink.abortAfterBytes > 0 && sink.body->size() >= sink.abortAfterBytes) {
        return 0;  // makes libcurl drop the connection
    }
    return size * count;
}

std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* answerPointer)
{
    auto& answer = *static_cast<HttpAnswer*>(answerPointer);
    // Each call brings one header line with its line ending, stripped here, so the blank line that
    // ends the headers is skipped.
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    if (line.starts_with("HTTP/")) {
        // A new answer (after "100 Continue") starts over.
        answer.statusLine = line;
        answer.headerLines.clear();
    } else if (!line.empty()) {
        answer.headerLines.push_back(line);
    }
    return size * count;
}

// A file descriptor closed when it goes.
class Socket {
public:
    Socket()
        : fd_(::socket(AF_INET, SOCK_STREAM, 0))
    {
    }
    ~Socket() { ::close(fd_); }
    // Not copyable, so each descriptor is closed exactly once.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

    bool connectToFilehost() const
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(kFilehostPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }

private:
    int fd_;
};

}  // namespace

HttpClient::HttpClient()
    : curl_(curl_easy_init())
{
}

HttpAnswer HttpClient::send(const HttpRequest& request)
{
    CURL* curl = curl_.get();
    // The reset clears the previous request's options, such as a POST body or headers, while the
    // handle keeps its open connection, which is why a reused connection reports connectsMade 0.
    curl_easy_reset(curl);
    HttpAnswer answer;
    BodySink sink{&answer.body, request.abortAfterBytes};
    const auto url = "http://127.0.0.1:" + std::to_string(kFilehostPort) + request.path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Sends the path as written, so "..", "./" and escapes reach the server unchanged.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
    if (request.body) {
        // POSTFIELDS only points at the body, which stays valid because `request` outlives the
        // perform call below.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    }
    curl_slist* headers = nullptr;
    for (const auto& header : request.headers) {
        headers = curl_slist_append(headers, header.c_str());
    }
    // A null list adds no extra headers.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    answer.result = curl_easy_perform(curl);
    // The number of new connections this transfer opened: 0 when it reused one.
    curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &answer.connectsMade);
    // The header list must live until perform returns, so it is freed only here.
    curl_slist_free_all(headers);
    return answer;
}

HttpAnswer HttpClient::get(const std::string& path, std::vector<std::string> headers)
{
    HttpRequest request;
    request.path = path;
    request.headers = std::move(headers);
    return send(request);
}

HttpAnswer HttpClient::post(const std::string& path, std::string body)
{
    HttpRequest request;
    request.method = "POST";
    request.path = path;
    request.body = std::move(body);
    return send(request);
}

std::optional<std::string> headerValue(const HttpAnswer& answer, std::string_view name)
{
    for (const auto& line : answer.headerLines) {
        // Matches the exact, case-sensitive name followed directly by a colon, then skips spaces.
        // For "Content-Length: 11" and the name "Content-Length", it returns "11".
        if (line.size() > name.size() && line.starts_with(name) && line[name.size()] == ':') {
            return line.substr(line.find_first_not_of(' ', name.size() + 1));
        }
    }
    return std::nullopt;
}

RawExchange rawExchange(std::string_view bytes, std::chrono::milliseconds maxWait)
{
    RawExchange exchange;
    const Socket socket;
    if (!socket.connectToFilehost()) {
        ADD_FAILURE() << "cannot connect to port " << kFilehostPort;
        return exchange;
    }
    ::send(socket.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + maxWait;
    // Reads until recv reports a close or an error, or until maxWait runs out. A poll that times
    // out or is interrupted just goes back to check the clock.
    for (auto now = start; now < deadline; now = std::chrono::steady_clock::now()) {
        pollfd ready{socket.fd(), POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[4096];
        const auto got = ::recv(socket.fd(), buffer, sizeof buffer, 0);
        if (got <= 0) {
            exchange.isClosedByServer = true;
            break;
        }
        exchange.received.append(buffer, static_cast<std::size_t>(got));
    }
    // Measured from just after the send, so the time-out test sees how long the server held the
    // silent connection.
    exchange.waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return exchange;
}

bool isListening()
{
    // A fresh socket on each call, closed again on return.
    return Socket().connectToFilehost();
}
