// The two pages a browser opens from the game: the course-ware page of a book and lesson,
// whose end button tells the game over its local WebSocket that the course is over, and the
// lesson video page. The end button carries what it does as attributes, so a browser
// without a script engine (KV_Browser's headless mode) can do the same:
//   <button id="end" data-socket="ws://HOST:PORT" data-message='{"state":"4"}'>
#pragma once

#include <string>

std::string courseWarePage(int book, int lesson, const std::string& courseSocket);
std::string videoPage(const std::string& grade, const std::string& book, const std::string& lesson);
std::string refusedPage();

// The message the end button sends.
inline constexpr const char* kCourseEndMessage = R"({"state":"4"})";
