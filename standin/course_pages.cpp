#include "standin/course_pages.h"

namespace {

std::string escapeHtml(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&#39;"; break;
            default: escaped.push_back(c);
        }
    }
    return escaped;
}

std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head>\n<body>\n" +
           body + "</body></html>\n";
}

}  // namespace

std::string courseWarePage(int book, int lesson, const std::string& courseSocket) {
    const std::string title = "Course book " + std::to_string(book) + ", lesson " + std::to_string(lesson);
    return page(title, "<h1>" + title + "</h1>\n<p>Stand-in course-ware: press the button when the lesson is done.</p>\n"
                       "<button id=\"end\" data-socket=\"ws://" + escapeHtml(courseSocket) + "\" data-message='" +
                       kCourseEndMessage + "'>End the course</button>\n"
                       "<script>\n"
                       "document.getElementById('end').onclick = function () {\n"
                       "  var button = this;\n"
                       "  var socket = new WebSocket(button.dataset.socket);\n"
                       "  socket.onopen = function () { socket.send(button.dataset.message); socket.close(); };\n"
                       "};\n"
                       "</script>\n");
}

std::string videoPage(const std::string& grade, const std::string& book, const std::string& lesson) {
    const std::string title = "Video of grade " + escapeHtml(grade) + ", book " + escapeHtml(book) + ", lesson " +
                              escapeHtml(lesson);
    return page(title, "<h1>" + title + "</h1>\n<p>Stand-in video page: no video is played.</p>\n");
}

std::string refusedPage() {
    return page("Not signed in", "<h1>Not signed in</h1>\n<p>The token is unknown or has expired.</p>\n");
}
