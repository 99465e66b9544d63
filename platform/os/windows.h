// Windows by title. The programs' own windows register here with a function that shows
// them; another program's window is found and raised through X11 when a display exists.
// Where nothing can be shown the request is traced in the log, so headless runs see it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace os {

enum class WindowShow { Normal, Maximized };
enum class WindowFront { Leave, Bring };

using WindowShower = std::function<void(WindowShow, WindowFront)>;

// Keeps a window in the registry while it lives.
class WindowRegistration {
public:
    WindowRegistration() = default;
    explicit WindowRegistration(unsigned long id)
        : mId(id)
    {
    }
    ~WindowRegistration();
    WindowRegistration(WindowRegistration&& other) noexcept;
    WindowRegistration& operator=(WindowRegistration&& other) noexcept;
    WindowRegistration(const WindowRegistration&) = delete;
    WindowRegistration& operator=(const WindowRegistration&) = delete;

private:
    unsigned long mId = 0;
};

// Registers one of this program's windows; the shower runs on the thread that calls
// showWindow.
[[nodiscard]] WindowRegistration registerWindow(std::string title, WindowShower shower);

enum class ShowResult {
    OwnWindow,     // a registered window of this program
    OtherProgram,  // a top-level X11 window of that title
    NotFound,      // a display exists, but no window has that title
    NoDisplay,     // neither: traced in the log only
};

// Shows the window titled exactly `title`, maximised or as it was, brought to the front when
// asked: this program's registered windows first, then other programs' through X11.
ShowResult showWindow(std::string_view title, WindowShow show, WindowFront front);

}  // namespace os
