/*
 * Defines GameManager's course-ware and video launchers. launchCourseWare starts the browser
 * program from the install folder with the child's course address. openVideo first ends any
 * running browser, then opens the video page with a grade it derives from the book number.
 * killBrowsers ends every process of that program name.
 */
#include <string>

#include "platform/os/log.h"
#include "platform/os/process.h"
#include "shell/app_names.h"
#include "shell/game_manager.h"
#include "shell/text_format.h"

namespace {

constexpr const char* kBrowserProgram = "KV_Browser.exe";

}  // namespace

bool GameManager::launchCourseWare(std::int32_t book, std::int32_t lesson)
{
    const std::string folder = getInstallFolder();
    const std::string path = formatText("/kovaro-app/app/lookCourseWareOnline/PC/CN/%d/%d?tokenId=%s", book,
                                        lesson, getChild().token.c_str());
    // The address carries the child's token: it goes to the browser as one argument and
    // into no log line.
    if (!os::startDetached(folder + kBrowserProgram, {getUrl(path)}, folder)) {
        os::logLine(std::string("the course-ware browser did not start from ") + folder);
        return false;
    }
    return true;
}

bool GameManager::openVideo(std::int32_t book, std::int32_t lesson)
{
    killBrowsers();
    // Groups books in fours with a rounded-up division of book + 1. Books 0 to 3 give grade 1,
    // books 4 to 7 give grade 2. For example, book 4 gives 5 / 4 = 1, plus 1 for the remainder,
    // which is 2.
    const std::int32_t grade = (book + 1) / 4 + ((book + 1) % 4 != 0 ? 1 : 0);
    return os::openUrl(formatText("%s?gradeId=%d&book=%d&lesson=%d&tokenId=%s", getUrl(kAppViewVideo).c_str(),
                                  grade, book, lesson, getToken().c_str()));
}

void GameManager::killBrowsers()
{
    // Ends every running process of that name, not only one this code started.
    os::endProcesses(kBrowserProgram);
}
