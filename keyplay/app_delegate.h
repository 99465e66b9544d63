// The game's application: a borderless window over the whole screen showing the 1920x1080
// design area whole, the common scene with the login page, the host of the sign-in pages
// (a chosen child leads to the home page), and the course-page server on
// 127.0.0.1:55560 through which a course page ends the course.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/stage/application.h"
#include "shell/course_page.h"
#include "shell/implement.h"
#include "shell/server_sc.h"

class AppDelegate : public stage::Application {
public:
    // `coursePort` is 55560 in the game; tests pass 0 for a port the system picks.
    explicit AppDelegate(std::uint16_t coursePort = kCoursePagePort);
    ~AppDelegate() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // Main thread: ends the course-ware browser and shows the game's window again.
    static void onCourseWareClosed();

    // The course-page server; listening once start-up went well.
    const ServerSC& courseServer() const { return *server_; }

private:
    void setUpWindow();
    void startCourseServer();

    std::uint16_t coursePort_;
    // The host of the sign-in pages; handed over for as long as the game runs.
    Implement implement_;
    std::unique_ptr<CoursePageListener> listener_;
    std::unique_ptr<ServerSC> server_;
};
