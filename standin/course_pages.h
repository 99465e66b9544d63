// The two pages a browser opens from the game: the course-ware page of a book and lesson,
// whose end button tells the game over its local WebSocket that the course is over, and the
// lesson video page. The end button carries what it does as attributes, so a browser
// without a script engine (KV_Browser's headless mode) can do the same:
//   <button id="end" data-socket="ws://HOST:PORT" data-message='{"state":"4"}'>
#pragma once

#include <optional>
#include <string>

std::string courseWarePage(int book, int lesson, const std::string& courseSocket);
std::string videoPage(const std::string& grade, const std::string& book, const std::string& lesson);
std::string refusedPage();

// The message the end button sends.
inline constexpr const char* kCourseEndMessage = R"({"state":"4"})";

// What a page's end button does: send `message` to the WebSocket at `host`:`port`.
struct EndButton {
    std::string host;
    int port = 0;
    std::string message;
};

// The end button of a course-ware page; nothing when the page has none or it is malformed.
std::optional<EndButton> findEndButton(const std::string& page);
