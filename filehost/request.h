// One HTTP request as the handlers of the file server see it: read completely (body
// included) before a handler runs, and owned by the connection that read it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct Request {
    std::string method;
    std::string path;  // the target up to "?", still percent-encoded
    std::string queryString;
    std::string httpVersion;                                   // "1.1"
    std::vector<std::pair<std::string, std::string>> headers;  // in the order they arrived
    std::string body;
    std::string remoteAddress;
    unsigned short remotePort = 0;
    std::vector<std::string> pathMatch;  // groups of the route pattern; [0] is the whole path

    // Value of the first header with this name, compared without regard to case.
    std::optional<std::string_view> header(std::string_view name) const;
};
