#include "standin/course_pages.h"

namespace {

// Replaces the five characters that could end a text run or a quoted attribute. Every other byte,
// including non-ASCII UTF-8, is copied unchanged, and an empty input gives an empty result.
std::string escapeHtml(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped.push_back(c);
        }
    }
    return escaped;
}

// Inserts title and body as given, without escaping, so callers pass text they have already
// escaped or built from numbers.
std::string page(const std::string& title, const std::string& body)
{
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
        "</title></head>\n<body>\n" + body + "</body></html>\n";
}

}  // namespace

std::string courseWarePage(int book, int lesson, const std::string& courseSocket)
{
    // Built only from integers, so it needs no escaping; book 2, lesson 5 gives "Course book 2,
    // lesson 5".
    const std::string title = "Course book " + std::to_string(book) + ", lesson " + std::to_string(lesson);
    // The message goes in a single-quoted attribute because it contains double quotes and is not
    // escaped. Both the script and findEndButton take the socket address and the message from
    // these data attributes.
    return page(
        title,
        "<h1>" + title +
            "</h1>\n<p>Stand-in course-ware: press the button when the lesson is done.</p>\n"
            "<button id=\"end\" data-socket=\"ws://" +
            escapeHtml(courseSocket) + "\" data-message='" + kCourseEndMessage +
            "'>End the course</button>\n"
            "<script>\n"
            "document.getElementById('end').onclick = function () {\n"
            "  var button = this;\n"
            "  var socket = new WebSocket(button.dataset.socket);\n"
            "  socket.onopen = function () { socket.send(button.dataset.message); socket.close(); };\n"
            "};\n"
            "</script>\n");
}

std::string videoPage(const std::string& grade, const std::string& book, const std::string& lesson)
{
    // Each part comes from the caller and is escaped before it reaches both the title element and
    // the heading.
    const std::string title = "Video of grade " + escapeHtml(grade) + ", book " + escapeHtml(book) +
        ", lesson " + escapeHtml(lesson);
    return page(title, "<h1>" + title + "</h1>\n<p>Stand-in video page: no video is played.</p>\n");
}

std::string refusedPage()
{
    return page("Not signed in", "<h1>Not signed in</h1>\n<p>The token is unknown or has expired.</p>\n");
}

namespace {

// The value of `name="..."` or `name='...'` after `from`; nothing when absent.
std::optional<std::string> attribute(const std::string& page, std::size_t from, const std::string& name)
{
    const std::size_t at = page.find(name + "=", from);
    const std::size_t end = page.find('>', from);
    // The attribute must begin before the first '>' after from, which keeps the search inside the
    // opening tag. There must also be room for a quote character after the '='.
    if (at == std::string::npos || at > end || at + name.size() + 1 >= page.size()) {
        return std::nullopt;
    }
    const char quote = page[at + name.size() + 1];
    const std::size_t start = at + name.size() + 2;
    const std::size_t stop = page.find(quote, start);
    // Only a double or single quote opens the value, and the value runs to the next matching
    // quote, so data-message='{"state":"4"}' yields the JSON with its inner double quotes.
    if ((quote != '"' && quote != '\'') || stop == std::string::npos) {
        return std::nullopt;
    }
    return page.substr(start, stop - start);
}

}  // namespace

std::optional<EndButton> findEndButton(const std::string& page)
{
    const std::size_t button = page.find("<button id=\"end\"");
    if (button == std::string::npos) {
        return std::nullopt;
    }
    const std::optional<std::string> socket = attribute(page, button, "data-socket");
    const std::optional<std::string> message = attribute(page, button, "data-message");
    const std::string scheme = "ws://";
    if (!socket || !message || socket->rfind(scheme, 0) != 0) {
        return std::nullopt;
    }
    const std::string address = socket->substr(scheme.size());
    const std::size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        return std::nullopt;
    }
    const std::string port = address.substr(colon + 1);
    // Allowing at most five digits keeps std::stoi from overflowing before the 1 to 65535 range
    // check.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) < 1 || std::stoi(port) > 65535) {
        return std::nullopt;
    }
    return EndButton{address.substr(0, colon), std::stoi(port), *message};
}
