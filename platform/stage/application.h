// The application object: a program derives from it (the system's AppDelegate), builds its
// first scene in applicationDidFinishLaunching, and run() then runs the director's frames
// until the director ends or the window closes.
#pragma once

namespace stage {

class Application {
public:
    // The one application: the object made last and not yet destroyed, or null.
    static Application* getInstance();

    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Lifecycle
    // False ends run() at once with 1.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() { }
    virtual void applicationWillEnterForeground() { }

    // Launches, then runs frames; 0 when the director ended.
    int run();
};

}  // namespace stage
