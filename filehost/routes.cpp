#include "filehost/routes.h"

#include "platform/os/log.h"
#include "platform/os/text_tools.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "filehost/byte_range.h"

namespace {

// The JSON reader descends once per nesting level; a deep body must not exhaust the stack.
void checkJsonDepth(std::string_view text)
{
    int depth = 0;
    bool isInString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isInString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                isInString = false;
            }
        } else if (c == '"') {
            isInString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) {
                throw std::runtime_error("JSON nested deeper than " + std::to_string(kMaxJsonDepth) +
                                         " levels");
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

std::string jsonNames(const std::string& body)
{
    checkJsonDepth(body);
    std::istringstream stream(body);
    boost::property_tree::ptree tree;
    boost::property_tree::read_json(stream, tree);
    return tree.get<std::string>("firstName") + " " + tree.get<std::string>("lastName");
}

// Sends count bytes of file from offset in chunks; the header text is already queued.
boost::asio::awaitable<void> sendFileContent(Response& response, const OpenFile& file, std::uint64_t offset,
                                             std::uint64_t count)
{
    if (response.isBodyOmitted()) {
        co_return;
    }
    const auto chunk = response.contentBuffer(kFileChunkSize);
    while (count > 0) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, chunk.size()));
        const auto got = file.readAt(offset, chunk.first(wanted));
        if (!got || *got == 0) {
            break;
        }
        if (!co_await response.flush({chunk.data(), *got})) {
            os::logLine("Connection interrupted, closing file");
            co_return;
        }
        offset += *got;
        count -= *got;
    }
    if (count > 0) {
        // The file shrank while it was sent.
        response.closeConnection();
    }
}

// Sends the header and all of file. The first chunk is read before the header: a file that fits
// in it needs no other call to tell its length, and the length announced is what was read.
boost::asio::awaitable<void> sendWholeFile(Response& response, const OpenFile& file)
{
    const auto chunk = response.contentBuffer(kFileChunkSize);
    if (const auto got = file.readAt(0, chunk); got && *got < chunk.size()) {
        response.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(*got) + "\r\n\r\n");
        co_await response.flush({chunk.data(), *got});
        co_return;
    }
    // A larger file is sent chunk by chunk from the start (its first chunk read again, which is
    // cheap next to sending it); its length is what the file says now.
    const auto status = file.status();
    const auto length = status ? status->length : 0;
    response.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n");
    co_await sendFileContent(response, file, 0, length);
}

}  // namespace

boost::asio::awaitable<void> handleStringPost(Response& response, const Request& request)
{
    response.writeAnswer("HTTP/1.1 200 OK", request.body);
    co_return;
}

boost::asio::awaitable<void> handleJsonPost(Response& response, const Request& request)
{
    try {
        response.writeAnswer("HTTP/1.1 200 OK", jsonNames(request.body));
    } catch (const std::exception& failure) {
        response.writeAnswer("HTTP/1.1 400 Bad Request", failure.what());
    }
    co_return;
}

boost::asio::awaitable<void> handleInfoGet(Response& response, const Request& request)
{
    std::string page = "<h1>Request from " + request.remoteAddress + " (" +
        std::to_string(request.remotePort) + ")</h1>" + os::htmlEscaped(request.method) + " " +
        os::htmlEscaped(request.path) + " HTTP/" + request.httpVersion + "<br>";
    for (const auto& [name, value] : request.headers) {
        page += os::htmlEscaped(name) + ": " + os::htmlEscaped(value) + "<br>";
    }
    response.writeAnswer("HTTP/1.1 200 OK", page);
    co_return;
}

boost::asio::awaitable<void> handleMatchGet(Response& response, const Request& request)
{
    response.writeAnswer("HTTP/1.1 200 OK", request.pathMatch.at(1));
    co_return;
}

boost::asio::awaitable<void> handleFileGet(Response& response, const Request& request, WebFolder& web)
{
    const auto file = web.openFile(request.path);
    const auto rangeValue = request.header("Range");
    // Only a range needs the file's length before it is read.
    const auto status = file && rangeValue ? file->status() : std::nullopt;
    if (!file || (rangeValue && !status)) {
        response.writeAnswer("HTTP/1.1 400 Bad Request", "Could not open path " + request.path);
        co_return;
    }
    if (!rangeValue) {
        co_await sendWholeFile(response, *file);
        co_return;
    }
    const auto length = status->length;
    const auto lengthText = std::to_string(length);
    const auto range = parseByteRange(*rangeValue, length);
    if (!range) {
        response.write("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\nContent-Range: bytes */" +
                       lengthText + "\r\n\r\n");
        co_return;
    }
    response.write("HTTP/1.1 206 OK\r\nContent-Length: " + std::to_string(range->size()) +
                   "\r\nContent-Range: bytes " + std::to_string(range->first) + "-" +
                   std::to_string(range->last) + "/" + lengthText + "\r\n\r\n");
    co_await sendFileContent(response, *file, range->first, range->size());
}

void addFilehostRoutes(FileServer& server)
{
    server.addRoute("POST", {"/string"}, handleStringPost);
    server.addRoute("POST", {"/json"}, handleJsonPost);
    server.addRoute("GET", {"/info"}, handleInfoGet);
    server.addRoute("GET", {"/match/", true}, handleMatchGet);
    server.setDefaultGet(
        [web = std::make_shared<WebFolder>("web")](Response& response, const Request& request) {
            return handleFileGet(response, request, *web);
        });
}
