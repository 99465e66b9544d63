// Back ends of the director: where frames are shown, where input comes from and which clock
// drives the frames. Each registers under a name ("headless", "sdl2"); the view picks one by
// name, by $KV_STAGE_BACKEND, or by whether a display is there. Scene code never knows which
// one runs.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/stage/geometry.h"

namespace stage {

class Scene;

class Backend {
public:
    virtual ~Backend() = default;

    virtual std::string getName() const = 0;

    // Window
    virtual bool open(const std::string& title, const Size& frameSize) = 0;
    virtual void close() = 0;
    virtual void setFrameSize(const Size& frameSize) = 0;
    virtual bool isCloseRequested() const = 0;
    // Placement, for start-up code that makes its window cover the screen. Back ends without a
    // window ignore them and have no screen (zero size).
    virtual void setBorderless(bool) { }
    virtual void setWindowPosition(int, int) { }
    virtual Size getScreenSize() const { return Size::ZERO; }

    // Frame
    // Turns the platform's pending input into engine events (start of a frame).
    virtual void pollEvents() = 0;
    // Shows the finished frame.
    virtual void present(Scene* runningScene) = 0;
    // True when frames follow the wall clock; false for the manual clock of tests.
    virtual bool hasRealClock() const = 0;
    // Between idle frames: returns when input is waiting or after seconds, whichever is first.
    virtual void waitForInput(double seconds)
    {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }

    // Dialogs: shown without blocking the frame loop.
    virtual void showMessageBox(const std::string& title, const std::string& message) = 0;
};

using BackendFactory = std::function<std::unique_ptr<Backend>()>;

// Registration replaces an earlier factory of the same name.
void registerBackend(const std::string& name, BackendFactory factory);
// The back end a view gets without a name: $KV_STAGE_BACKEND, else "sdl2" when a display is
// there (DISPLAY or WAYLAND_DISPLAY set), else "headless". fromDisplay: set when the display
// decided.
std::string defaultBackendName(bool* fromDisplay = nullptr);
// name "" means defaultBackendName(). Null (logged) for an unknown name.
std::unique_ptr<Backend> createBackend(const std::string& name);
std::vector<std::string> getBackendNames();

}  // namespace stage
