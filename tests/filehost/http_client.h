// A libcurl client for the file server on 127.0.0.1:8124 that keeps the raw status line and
// header lines, sends paths as they are (no dot removal), and a raw socket for requests
// libcurl would not send.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <curl/curl.h>

inline constexpr unsigned short kFilehostPort = 8124;

struct HttpAnswer {
    CURLcode result = CURLE_OK;
    std::string statusLine;                // without the line end
    std::vector<std::string> headerLines;  // "Name: value", without line ends
    std::string body;
    long connectsMade = 0;  // 0 when a kept connection was reused
};

struct HttpRequest {
    std::string method = "GET";
    std::string path = "/";
    std::vector<std::string> headers;  // "Name: value"
    std::optional<std::string> body;
    std::size_t abortAfterBytes = 0;  // 0: read the whole body
};

// One client; connections are kept between its requests.
class HttpClient {
public:
    HttpClient();

    HttpAnswer send(const HttpRequest& request);
    HttpAnswer get(const std::string& path, std::vector<std::string> headers = {});
    HttpAnswer post(const std::string& path, std::string body);

private:
    struct Cleanup {
        void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    };
    std::unique_ptr<CURL, Cleanup> curl_;
};

// Value of the first header line with this name, or nullopt.
std::optional<std::string> headerValue(const HttpAnswer& answer, std::string_view name);

struct RawExchange {
    std::string received;  // everything until the server closed or the wait ended
    bool isClosedByServer = false;
    std::chrono::milliseconds waited{};
};

// Sends bytes on a plain TCP connection and reads until the server closes it or maxWait ends.
RawExchange rawExchange(std::string_view bytes, std::chrono::milliseconds maxWait);

// True when something accepts connections on the port.
bool isListening();
