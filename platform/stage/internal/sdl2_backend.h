// The SDL2 back end: a real window on the wall clock. Each frame the software renderer draws
// the running scene at the design size and the window shows it scaled by the view's policy
// (show-all: bars at two sides), smoothly, with vsync where the driver has it; without a GPU
// through the window system's shared memory rather than a GL drawn on the processor. A frame drawn
// the same as the one before is neither uploaded nor presented again. Mouse buttons, motion and wheel, keys
// (as the engine's key codes) and typed text become stage input; closing the window ends the main loop.
// Message boxes appear as a panel over the frame and go with a click on them.
//
// Implemented: window (framed or borderless, position, size), presentation, input, message
//   boxes, reading the window's pixels back into a PNG.
// Missing: multi-touch, gamepads, key repeat events, windows of other processes.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/stage/backend.h"
#include "platform/stage/event.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace stage {

class Sdl2Backend : public Backend {
public:
    Sdl2Backend();
    ~Sdl2Backend() override;

    std::string getName() const override { return "sdl2"; }

    // Window. open fails (logged) without a display.
    bool open(const std::string& title, const Size& frameSize) override;
    void close() override;
    void setFrameSize(const Size& frameSize) override;
    bool isCloseRequested() const override { return closeRequested_; }
    void setBorderless(bool borderless) override;
    void setWindowPosition(int x, int y) override;
    // The desktop size of the display the window is on.
    Size getScreenSize() const override;

    // Frame
    void pollEvents() override;
    void present(Scene* runningScene) override;
    bool hasRealClock() const override { return true; }
    void waitForInput(double seconds) override;

    void showMessageBox(const std::string& title, const std::string& message) override;
    std::size_t getMessageBoxCount() const { return messages_.size(); }

    // The window's pixels as last presented, written as a PNG; false (logged) before the first
    // frame or when the file cannot be written.
    bool saveWindowPixels(const std::string& path);

    // SDL's key symbol as the engine's key code; KEY_NONE for keys the engine does not name.
    static EventKeyboard::KeyCode toKeyCode(int sdlKey);

private:
    void handle(const SDL_Event& event);
    Vec2 toDesignPoint(int windowX, int windowY) const;
    void drawFrame();
    void drawMessageBox();
    // The message panel in window pixels.
    void messageBoxArea(int& x, int& y, int& width, int& height) const;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* frame_ = nullptr;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    bool closeRequested_ = false;
    bool presented_ = false;
    bool needsPresent_ = true;  // the window must show the frame even if it did not change
    // Until when (SDL milliseconds) frames are still presented after the window was moved or
    // resized: the window system applies a new geometry after SDL reports it, and may drop a
    // picture drawn in between.
    std::uint64_t presentUntilMs_ = 0;
    Vec2 lastMousePoint_;
    std::deque<std::pair<std::string, std::string>> messages_;  // title, text
};

}  // namespace stage
