#include "tests/keyplay/x_hands.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>

namespace {

// Windows come and go while the hands look at them (a window ended between listing it and
// reading its title): such a request fails, and the look is simply taken again.
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

constexpr unsigned long kStrokeMs = 15;

}  // namespace

XHands::XHands(const std::string& display, float designWidth, float designHeight)
    : display_(XOpenDisplay(display.c_str()))
    , designWidth_(designWidth)
    , designHeight_(designHeight)
{
    XSetErrorHandler(ignoreError);
}

XHands::~XHands()
{
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

bool XHands::isOpen() const
{
    int event = 0, error = 0, major = 0, minor = 0;
    return display_ != nullptr && XTestQueryExtension(display_, &event, &error, &major, &minor);
}

bool XHands::findWindow(const std::string& title)
{
    title_ = title;
    return locate();
}

bool XHands::locate()
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0)
        return false;
    bool found = false;
    for (unsigned index = 0; index < count && !found; ++index) {
        char* name = nullptr;
        XWindowAttributes attributes{};
        if (XFetchName(display_, children[index], &name) != 0 && name != nullptr) {
            found = title_ == name && XGetWindowAttributes(display_, children[index], &attributes) != 0 &&
                attributes.map_state == IsViewable;
            XFree(name);
        }
        if (found && window_ != children[index]) {
            window_ = children[index];
            // Keys go to the window with the focus: given as a window manager gives it.
            XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
            XSync(display_, False);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

std::pair<int, int> XHands::onScreen(float x, float y)
{
    locate();
    // Where the window is now: a program may move and size its window after showing it.
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window_, &attributes);
    const float width = static_cast<float>(attributes.width);
    const float height = static_cast<float>(attributes.height);
    const float scale = std::min(width / designWidth_, height / designHeight_);
    const float left = (width - designWidth_ * scale) / 2;
    const float bottom = (height - designHeight_ * scale) / 2;
    return {attributes.x + static_cast<int>(left + x * scale),
            attributes.y + static_cast<int>(height - bottom - y * scale)};
}

void XHands::click(float x, float y)
{
    const auto [screenX, screenY] = onScreen(x, y);
    XTestFakeMotionEvent(display_, -1, screenX, screenY, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, kStrokeMs);
    XTestFakeButtonEvent(display_, 1, False, kStrokeMs);
    XSync(display_, False);
}

void XHands::pressKeySymbol(unsigned long symbol)
{
    locate();
    const KeyCode code = XKeysymToKeycode(display_, symbol);
    // The server holds each stroke a few milliseconds, as a hand does: a key pressed again in the
    // same millisecond as its release would count as the key's own repeat.
    XTestFakeKeyEvent(display_, code, True, kStrokeMs);
    XTestFakeKeyEvent(display_, code, False, kStrokeMs);
    XSync(display_, False);
}

void XHands::press(Key key)
{
    switch (key) {
    case Key::Enter:
        pressKeySymbol(XK_Return);
        break;
    case Key::Escape:
        pressKeySymbol(XK_Escape);
        break;
    }
}

void XHands::type(const std::string& text)
{
    for (const char character : text)
        pressKeySymbol(static_cast<unsigned char>(character));
}

XHands::Picture XHands::picture(int& width, int& height) const
{
    const Window root = DefaultRootWindow(display_);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, root, &attributes);
    width = attributes.width;
    height = attributes.height;
    Picture pixels;
    XImage* image = XGetImage(display_, root, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            pixels.push_back(static_cast<std::uint8_t>((pixel & image->red_mask) >> 16));
            pixels.push_back(static_cast<std::uint8_t>((pixel & image->green_mask) >> 8));
            pixels.push_back(static_cast<std::uint8_t>(pixel & image->blue_mask));
            pixels.push_back(255);
        }
    }
    XDestroyImage(image);
    return pixels;
}
