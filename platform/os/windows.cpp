/*
 * Shows a window by its title, preferring this program's own windows over other programs'. Windows
 * of this program register a title and a WindowShower in a process-wide registry and get back a
 * WindowRegistration whose destruction removes the entry. showWindow calls every registered shower
 * with that title. Only when none is registered does it open an X11 connection, list the top-level
 * windows and send EWMH requests to maximise, map and activate each window whose title matches.
 * Each outcome is logged.
 */
#include "platform/os/windows.h"

#include "platform/os/log.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace os {

namespace {

// All fields are guarded by mutex. Ids start at 1 and only grow, leaving 0 free to mark a
// registration that owns no entry.
struct WindowRegistry {
    std::mutex mutex;
    unsigned long nextId = 1;
    std::map<unsigned long, std::pair<std::string, WindowShower>> windows;
};

WindowRegistry& windowRegistry()
{
    // A function-local static is built on first use, so it exists whenever registerWindow or a
    // registration's destructor first reaches it.
    static WindowRegistry registry;
    return registry;
}

std::string describe(WindowShow show, WindowFront front)
{
    return std::string(show == WindowShow::Maximized ? "maximised" : "normal") +
        (front == WindowFront::Bring ? ", to the front" : "");
}

// Windows can vanish between being listed and being asked about; such errors must not end
// the program, so they are ignored while this layer talks to the display.
int ignoreXError(Display* /*display*/, XErrorEvent* /*error*/)
{
    return 0;
}

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

template <typename T> struct XFreer {
    void operator()(T* data) const { XFree(data); }
};

struct WindowProperty {
    std::unique_ptr<unsigned char, XFreer<unsigned char>> data;
    unsigned long count = 0;  // items of the property's format
};

// A property of a window, up to maxLength 32-bit units; nothing when it is missing or has
// another format.
std::optional<WindowProperty> windowProperty(Display* display, Window window, Atom name, Atom type,
                                             long maxLength, int wantedFormat)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // data is wrapped before the format check, so it is freed on every return path, including a
    // format mismatch.
    if (XGetWindowProperty(display, window, name, 0, maxLength, False, type, &actualType, &format, &count,
                           &after, &data) != Success ||
        data == nullptr) {
        return std::nullopt;
    }
    WindowProperty property{std::unique_ptr<unsigned char, XFreer<unsigned char>>(data), count};
    // wantedFormat is 8 for titles and 32 for window lists; a property stored in another format
    // counts as missing.
    if (format != wantedFormat) {
        return std::nullopt;
    }
    return property;
}

std::vector<Window> topLevelWindows(Display* display)
{
    const Window root = DefaultRootWindow(display);
    std::vector<Window> windows;
    // With only_if_exists set to True, a display where no window manager ever created the atom
    // gives None, and the query-tree fallback below is used.
    const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", True);
    if (clientList != None) {
        if (const auto list = windowProperty(display, root, clientList, XA_WINDOW, 65536, 32)) {
            // Xlib hands 32-bit items out as longs.
            const auto* ids = reinterpret_cast<const unsigned long*>(list->data.get());
            windows.assign(ids, ids + list->count);
        }
    }
    if (windows.empty()) {  // no window manager: the root's children are the top level
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) != 0 && children != nullptr) {
            const std::unique_ptr<Window, XFreer<Window>> owned(children);
            windows.assign(children, children + count);
        }
    }
    return windows;
}

std::optional<std::string> windowTitle(Display* display, Window window)
{
    // _NET_WM_NAME carries the UTF-8 title; the legacy WM_NAME read by XFetchName is the fallback.
    const Atom utf8Name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
    if (const auto name = windowProperty(display, window, utf8Name, utf8String, 4096, 8)) {
        // For format 8, count is the title's byte length; the property need not end in a zero.
        return std::string(reinterpret_cast<const char*>(name->data.get()), name->count);
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        const std::unique_ptr<char, XFreer<char>> owned(name);
        return std::string(name);
    }
    return std::nullopt;
}

void sendClientMessage(Display* display, Window window, const char* messageName, std::vector<long> values)
{
    // EWMH requests are client messages sent to the root window with both substructure masks,
    // where the window manager listens. The data holds at most five longs, so extra values are
    // dropped.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, messageName, False);
    event.xclient.format = 32;
    for (size_t i = 0; i < values.size() && i < 5; ++i) {
        event.xclient.data.l[i] = values[i];
    }
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
}

ShowResult showThroughX11(std::string_view title, WindowShow show, WindowFront front)
{
    const char* displayName = std::getenv("DISPLAY");
    if (displayName == nullptr || *displayName == '\0') {
        return ShowResult::NoDisplay;
    }
    // Xlib's error handler is process-wide, so this lock keeps two callers from installing and
    // restoring it across each other. Each call opens and closes its own connection.
    static std::mutex xMutex;
    const std::lock_guard lock(xMutex);
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        return ShowResult::NoDisplay;
    }
    const auto previousHandler = XSetErrorHandler(ignoreXError);
    ShowResult result = ShowResult::NotFound;
    for (const Window window : topLevelWindows(display.get())) {
        // A window without a readable title gives nullopt, which never equals title. Every
        // matching window is handled, not just the first.
        if (windowTitle(display.get(), window) != title) {
            continue;
        }
        if (show == WindowShow::Maximized) {
            // EWMH action 1 adds both maximised states in one request.
            constexpr long kAddState = 1;
            sendClientMessage(
                display.get(), window, "_NET_WM_STATE",
                {kAddState,
                 static_cast<long>(XInternAtom(display.get(), "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                 static_cast<long>(XInternAtom(display.get(), "_NET_WM_STATE_MAXIMIZED_HORZ", False))});
        }
        XMapWindow(display.get(), window);
        if (front == WindowFront::Bring) {
            // Source indication 2 marks the activation request as coming from a pager, as EWMH
            // defines it; CurrentTime fills the timestamp field.
            constexpr long kFromPager = 2;
            sendClientMessage(display.get(), window, "_NET_ACTIVE_WINDOW", {kFromPager, CurrentTime});
            XRaiseWindow(display.get(), window);
        }
        result = ShowResult::OtherProgram;
    }
    // XSync sends the queued requests and waits for their replies and errors. Any error about a
    // vanished window therefore reaches ignoreXError before the previous handler is put back.
    XSync(display.get(), False);
    XSetErrorHandler(previousHandler);
    return result;
}

}  // namespace

WindowRegistration::~WindowRegistration()
{
    // 0 marks a moved-from registration, which owns no entry.
    if (mId == 0) {
        return;
    }
    WindowRegistry& registry = windowRegistry();
    const std::lock_guard lock(registry.mutex);
    registry.windows.erase(mId);
}

WindowRegistration::WindowRegistration(WindowRegistration&& other) noexcept
    : mId(std::exchange(other.mId, 0))
{
}

WindowRegistration& WindowRegistration::operator=(WindowRegistration&& other) noexcept
{
    if (this != &other) {
        // old takes this object's id and erases that entry when it leaves scope, so the previous
        // registration ends as if destroyed.
        WindowRegistration old(std::move(*this));
        mId = std::exchange(other.mId, 0);
    }
    return *this;
}

WindowRegistration registerWindow(std::string title, WindowShower shower)
{
    WindowRegistry& registry = windowRegistry();
    const std::lock_guard lock(registry.mutex);
    // Every registration gets a fresh id, so two windows may share a title and each entry is
    // removed separately.
    const unsigned long id = registry.nextId++;
    registry.windows.emplace(id, std::pair{std::move(title), std::move(shower)});
    return WindowRegistration(id);
}

ShowResult showWindow(std::string_view title, WindowShow show, WindowFront front)
{
    // The showers are copied out under the lock and called after it is released. A shower that
    // registers or drops a window then does not block on the same non-recursive mutex.
    std::vector<WindowShower> own;
    {
        WindowRegistry& registry = windowRegistry();
        const std::lock_guard lock(registry.mutex);
        for (const auto& [id, window] : registry.windows) {
            if (window.first == title) {
                own.push_back(window.second);
            }
        }
    }
    const std::string what = "window \"" + std::string(title) + "\" (" + describe(show, front) + ")";
    if (!own.empty()) {
        for (const WindowShower& shower : own) {
            shower(show, front);
        }
        logLine("showWindow: showed own " + what);
        return ShowResult::OwnWindow;
    }
    // The X11 path runs only when this program has no window of that title; OwnWindow cannot come
    // back from it.
    const ShowResult result = showThroughX11(title, show, front);
    switch (result) {
    case ShowResult::OtherProgram:
        logLine("showWindow: raised " + what + " through X11");
        break;
    case ShowResult::NotFound:
        logLine("showWindow: no " + what);
        break;
    case ShowResult::NoDisplay:
        logLine("showWindow: no display to show " + what);
        break;
    case ShowResult::OwnWindow:
        break;
    }
    return result;
}

}  // namespace os
