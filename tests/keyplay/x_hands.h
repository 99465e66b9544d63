// A user's hands and eyes on an X server, from outside the program they use: the pointer and
// the keyboard through XTest, the screen through XGetImage. Clicks are given in a program's
// design space, shown whole and centred in its window (the stage's "show all" policy).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

class XHands {
public:
    enum class Key { Enter, Escape };
    using Picture = std::vector<std::uint8_t>;  // RGBA, rows top to bottom

    XHands(const std::string& display, float designWidth, float designHeight);
    ~XHands();
    XHands(const XHands&) = delete;
    XHands& operator=(const XHands&) = delete;

    bool isOpen() const;  // connected, and the server has XTest

    // True once a shown window has that title; it gets the keyboard's focus and the clicks.
    bool findWindow(const std::string& title);
    // A left click at a point of the design space (y upwards).
    void click(float x, float y);
    void press(Key key);
    // Digits and small letters, whose key symbols are their own codes.
    void type(const std::string& text);

    // What the whole screen shows.
    Picture picture(int& width, int& height) const;

private:
    // Finds the window of the title again: a program may show a new one, or move and size it.
    bool locate();
    std::pair<int, int> onScreen(float x, float y);
    void pressKeySymbol(unsigned long symbol);

    _XDisplay* display_;
    float designWidth_;
    float designHeight_;
    std::string title_;
    unsigned long window_ = 0;
};
