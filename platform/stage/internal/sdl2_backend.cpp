/*
 * Shows the stage in an SDL2 window. open makes the window and renderer. present draws the running
 * scene into a Canvas through the Director's renderer, uploads it into one streaming texture and
 * scales it into the view port. pollEvents turns window-system events into input calls in design
 * coordinates. Queued message boxes are drawn over the frame and take the clicks made on them, one
 * message at a time. needsPresent_ and presentUntilMs_ force presents after window changes even
 * when the scene is unchanged.
 */
#include "platform/stage/internal/sdl2_backend.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "platform/stage/director.h"
#include "platform/stage/input.h"
#include "platform/stage/internal/text_layout.h"
#include "platform/stage/log.h"
#include "platform/stage/renderer.h"
#include "platform/stage/scene.h"

namespace stage {
namespace {

using KeyCode = EventKeyboard::KeyCode;

// Length in milliseconds of SDL_GetTicks64 of the forced-present period after any window event.
constexpr Uint64 kPresentAfterWindowChangeMs = 500;

EventMouse::MouseButton toButton(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        return EventMouse::MouseButton::BUTTON_LEFT;
    case SDL_BUTTON_RIGHT:
        return EventMouse::MouseButton::BUTTON_RIGHT;
    case SDL_BUTTON_MIDDLE:
        return EventMouse::MouseButton::BUTTON_MIDDLE;
    // Any other button maps to BUTTON_UNSET and still reaches input with that value.
    default:
        return EventMouse::MouseButton::BUTTON_UNSET;
    }
}

// True for a GL renderer whose GL rasterises on the processor (Mesa's llvmpipe, softpipe,
// swrast: no GPU, as under Xvfb).
bool drawsOnTheProcessor(SDL_Renderer* renderer)
{
    SDL_RendererInfo info{};
    // The six-letter prefix matches both the opengl and opengles2 renderers; any renderer without
    // that prefix returns false here.
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string_view(info.name).substr(0, 6) != "opengl")
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    // kGlRenderer is the GL_RENDERER query of glGetString. The function is looked up at run time
    // through SDL, so nothing here links against GL directly.
    constexpr unsigned int kGlRenderer = 0x1F01;
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (!name)
        return false;
    const std::string_view gl(reinterpret_cast<const char*>(name));
    return gl.find("llvmpipe") != gl.npos || gl.find("softpipe") != gl.npos || gl.find("swrast") != gl.npos;
}

}  // namespace

Sdl2Backend::Sdl2Backend() = default;

Sdl2Backend::~Sdl2Backend()
{
    close();
}

// ---- Window

bool Sdl2Backend::open(const std::string& title, const Size& frameSize)
{
    // Initialises the video subsystem only when it is not already up; a later open reuses it,
    // because close leaves it running.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log("stage: no window: %s", SDL_GetError());
        return false;
    }
    const auto createWindow = [&] {
        // Sizes are rounded and kept at least 1, so a frame of 0.4 by 720 gives a 1 by 720 window.
        return SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(1, int(std::lround(frameSize.width))),
                                std::max(1, int(std::lround(frameSize.height))), SDL_WINDOW_SHOWN);
    };
    window_ = createWindow();
    // Smooth scaling of the frame to the window, and presents in step with the screen where the
    // driver offers it. Without a GPU the window system's shared memory shows a frame directly:
    // through a texture it would go through a GL drawn on the processor as well.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Both hints apply only to renderers created after them, including the software replacement
    // below.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A vsync renderer is tried first; if the driver refuses it, a renderer with no flags is
    // taken.
    renderer_ = window_ ? SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
    if (window_ && !renderer_)
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ && drawsOnTheProcessor(renderer_)) {
        // Showing a 1920x1080 frame through such a GL costs 20 ms of processor time, shared
        // memory 2 ms. The window is made anew: it was made for GL.
        SDL_DestroyRenderer(renderer_);
        // The window is destroyed after the renderer that draws into it; the new one gets the same
        // title and size.
        SDL_DestroyWindow(window_);
        window_ = createWindow();
        renderer_ = window_ ? SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    }
    // On any failure close frees whatever was made, so window_ is null after a failed open.
    if (!renderer_) {
        log("stage: no window: %s", SDL_GetError());
        close();
        return false;
    }
    // Enables SDL_TEXTINPUT events, which handle passes on to input::textInput.
    SDL_StartTextInput();
    // Cleared so that a close request from an earlier window does not end the new one at once.
    closeRequested_ = false;
    return true;
}

void Sdl2Backend::close()
{
    // The texture belongs to the renderer and is freed first. presented_ is cleared so that
    // saveWindowPixels refuses until the next present.
    if (frame_)
        SDL_DestroyTexture(frame_);
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (window_) {
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
    }
    frame_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    presented_ = false;
    // The video subsystem stays up: the X libraries it loaded keep their state to the process
    // end, and a later window opens without loading them again.
}

void Sdl2Backend::setFrameSize(const Size& frameSize)
{
    if (window_)
        SDL_SetWindowSize(window_, std::max(1, int(std::lround(frameSize.width))),
                          std::max(1, int(std::lround(frameSize.height))));
}

void Sdl2Backend::setBorderless(bool borderless)
{
    // SDL takes "bordered", the opposite of the argument.
    if (window_)
        SDL_SetWindowBordered(window_, borderless ? SDL_FALSE : SDL_TRUE);
}

void Sdl2Backend::setWindowPosition(int x, int y)
{
    if (window_)
        SDL_SetWindowPosition(window_, x, y);
}

Size Sdl2Backend::getScreenSize() const
{
    SDL_DisplayMode mode;
    const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    // A failed SDL_GetWindowDisplayIndex gives -1, which is clamped to display 0; if the mode
    // cannot be read, the result is Size::ZERO.
    if (SDL_GetDesktopDisplayMode(std::max(0, display), &mode) != 0)
        return Size::ZERO;
    return {float(mode.w), float(mode.h)};
}

// ---- Input

EventKeyboard::KeyCode Sdl2Backend::toKeyCode(int sdlKey)
{
    // Relies on KEY_0..KEY_9 and KEY_A..KEY_Z being consecutive in KeyCode, as SDL's digit and
    // lower-case letter keycodes are: SDLK_c gives KEY_A + 2. Shift is not looked at.
    if (sdlKey >= SDLK_0 && sdlKey <= SDLK_9)
        return KeyCode(int(KeyCode::KEY_0) + (sdlKey - SDLK_0));
    if (sdlKey >= SDLK_a && sdlKey <= SDLK_z)
        return KeyCode(int(KeyCode::KEY_A) + (sdlKey - SDLK_a));
    switch (sdlKey) {
    case SDLK_ESCAPE:
        return KeyCode::KEY_ESCAPE;
    case SDLK_BACKSPACE:
        return KeyCode::KEY_BACKSPACE;
    case SDLK_TAB:
        return KeyCode::KEY_TAB;
    case SDLK_HOME:
        return KeyCode::KEY_HOME;
    case SDLK_DELETE:
        return KeyCode::KEY_DELETE;
    case SDLK_END:
        return KeyCode::KEY_END;
    case SDLK_LEFT:
        return KeyCode::KEY_LEFT_ARROW;
    case SDLK_RIGHT:
        return KeyCode::KEY_RIGHT_ARROW;
    case SDLK_UP:
        return KeyCode::KEY_UP_ARROW;
    case SDLK_DOWN:
        return KeyCode::KEY_DOWN_ARROW;
    case SDLK_KP_ENTER:
        return KeyCode::KEY_KP_ENTER;
    case SDLK_RETURN:
        return KeyCode::KEY_ENTER;
    // Unmapped keys give KEY_NONE, which handle drops.
    default:
        return KeyCode::KEY_NONE;
    }
}

Vec2 Sdl2Backend::toDesignPoint(int windowX, int windowY) const
{
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view || !window_)
        return {};
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    const Size& frame = view->getFrameSize();
    // Window pixels are scaled to frame pixels first: a 1920-wide frame in a 960-wide window gives
    // scaleX 2, so x 100 becomes 200 before the view turns it into a design point. A zero-sized
    // window keeps a scale of 1.
    const float scaleX = width > 0 ? frame.width / float(width) : 1;
    const float scaleY = height > 0 ? frame.height / float(height) : 1;
    return view->convertFramePixelToPoint(Vec2(float(windowX) * scaleX, float(windowY) * scaleY));
}

void Sdl2Backend::pollEvents()
{
    // One look at the window system a frame, then what it brought.
    SDL_PumpEvents();
    SDL_Event event;
    // Unlike SDL_PollEvent, SDL_PeepEvents does not pump, so the loop ends with what that one pump
    // brought.
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        handle(event);
}

void Sdl2Backend::handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        closeRequested_ = true;
        break;
    case SDL_WINDOWEVENT:
        // Every window event, not only a close or a resize, forces presents for the next 500 ms.
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            closeRequested_ = true;
        // The window lost its picture or changed size: show the frame again, for half a second
        // (a still scene presents only a few times in that while).
        needsPresent_ = true;
        presentUntilMs_ = SDL_GetTicks64() + kPresentAfterWindowChangeMs;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // While a message is shown, presses and releases inside its box go to the box and not to
        // input; clicks outside the box pass through.
        if (!messages_.empty()) {
            int x, y, width, height;
            messageBoxArea(x, y, width, height);
            const bool onBox = event.button.x >= x && event.button.x < x + width && event.button.y >= y &&
                event.button.y < y + height;
            if (onBox && event.type == SDL_MOUSEBUTTONUP) {
                // A message closes only on release, so a press on the box followed by a release
                // outside it closes nothing.
                messages_.pop_front();
                needsPresent_ = true;
            }
            if (onBox)
                break;
        }
        lastMousePoint_ = toDesignPoint(event.button.x, event.button.y);
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            input::mouseDown(lastMousePoint_, toButton(event.button.button));
        } else {
            input::mouseUp(lastMousePoint_, toButton(event.button.button));
        }
        break;
    }
    case SDL_MOUSEMOTION:
        lastMousePoint_ = toDesignPoint(event.motion.x, event.motion.y);
        input::mouseMove(lastMousePoint_);
        break;
    case SDL_MOUSEWHEEL: {
        // Positive y in stage events scrolls towards the user, which SDL reports as negative.
        const float direction = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        // A flipped wheel reports reversed values, which are turned back here. In the normal
        // direction, a y of 1 from SDL becomes -1 in the stage event.
        input::mouseScroll(lastMousePoint_, float(event.wheel.x) * direction,
                           -float(event.wheel.y) * direction);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Auto-repeats are dropped, so holding a key gives one keyPressed and one keyReleased.
        if (event.key.repeat)
            break;
        const KeyCode code = toKeyCode(event.key.keysym.sym);
        if (code == KeyCode::KEY_NONE)
            break;
        if (event.type == SDL_KEYDOWN) {
            input::keyPressed(code);
        } else {
            input::keyReleased(code);
        }
        break;
    }
    case SDL_TEXTINPUT:
        input::textInput(event.text.text);
        break;
    default:
        break;
    }
}

// ---- Frame

void Sdl2Backend::present(Scene* runningScene)
{
    if (!renderer_)
        return;
    Director* director = Director::getInstance();
    // The scene is rendered on every call; only the upload and present below are skipped when
    // nothing changed.
    const Canvas& screen = director->getRenderer().renderScene(runningScene, director->getWinSize());
    // A zero-sized canvas has nothing to upload, and needsPresent_ is left as it is.
    if (screen.getWidth() == 0 || screen.getHeight() == 0)
        return;
    // A frame drawn the same as the last one: the window keeps showing it.
    if (presentUntilMs_ > 0 && SDL_GetTicks64() < presentUntilMs_)
        needsPresent_ = true;
    // The upload is skipped only when a texture exists, the renderer reports no change, and no
    // window event, message box or 500 ms period has asked for a present.
    if (frame_ && !director->getRenderer().hasScreenChanged() && !needsPresent_)
        return;
    // The texture is remade when the canvas size changes. Its size is recorded even if creation
    // fails, and a null frame_ makes the next call try again.
    if (!frame_ || frameWidth_ != screen.getWidth() || frameHeight_ != screen.getHeight()) {
        if (frame_)
            SDL_DestroyTexture(frame_);
        frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                   screen.getWidth(), screen.getHeight());
        frameWidth_ = screen.getWidth();
        frameHeight_ = screen.getHeight();
        if (!frame_) {
            log("stage: no frame texture: %s", SDL_GetError());
            return;
        }
    }
    // The pitch is width * 4 bytes, one RGBA32 pixel each, matching the texture's format.
    SDL_UpdateTexture(frame_, nullptr, screen.getPixels(), screen.getWidth() * 4);
    drawFrame();
    SDL_RenderPresent(renderer_);
    presented_ = true;
    needsPresent_ = false;
}

// Waits at least 1 ms, because 0.0004 s would truncate to 0 milliseconds.
void Sdl2Backend::waitForInput(double seconds)
{
    // Leaves the event queued for the next pollEvents.
    SDL_WaitEventTimeout(nullptr, std::max(1, int(seconds * 1000)));
}

void Sdl2Backend::drawFrame()
{
    // Clears to black, so the area outside the view port shows black bars.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    GLView* view = Director::getInstance()->getOpenGLView();
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    // Without a view, or with an empty frame size, the frame fills the whole output.
    SDL_Rect target{0, 0, outputWidth, outputHeight};
    if (view && view->getFrameSize().width > 0 && view->getFrameSize().height > 0) {
        const Rect viewPort = view->getViewPortRect();
        const Size& frame = view->getFrameSize();
        const float scaleX = float(outputWidth) / frame.width;
        const float scaleY = float(outputHeight) / frame.height;
        // The view port's origin is bottom-left while SDL's is top-left, so y is measured from the
        // top. A frame height of 1080 and a view port at y 60 with height 960 give maxY 1020 and a
        // top of 60. All values are then scaled from frame pixels to output pixels.
        target = SDL_Rect{int(std::lround(viewPort.origin.x * scaleX)),
                          int(std::lround((frame.height - viewPort.getMaxY()) * scaleY)),
                          int(std::lround(viewPort.size.width * scaleX)),
                          int(std::lround(viewPort.size.height * scaleY))};
    }
    SDL_RenderCopy(renderer_, frame_, nullptr, &target);
    // The message box is drawn last so that it covers the frame.
    drawMessageBox();
}

void Sdl2Backend::showMessageBox(const std::string& title, const std::string& message)
{
    // Messages queue and are shown one at a time, oldest first, until a click released on the box
    // removes the front one.
    messages_.emplace_back(title, message);
    needsPresent_ = true;
}

void Sdl2Backend::messageBoxArea(int& x, int& y, int& width, int& height) const
{
    int outputWidth = 0;
    int outputHeight = 0;
    if (renderer_)
        SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    // The box is at most 600 by 200 and centred, so a 1920 by 1080 output places it at 660, 440.
    // Without a renderer every value is 0.
    width = std::min(outputWidth, 600);
    height = std::min(outputHeight, 200);
    x = (outputWidth - width) / 2;
    y = (outputHeight - height) / 2;
}

void Sdl2Backend::drawMessageBox()
{
    if (messages_.empty())
        return;
    int x, y, width, height;
    messageBoxArea(x, y, width, height);
    const SDL_Rect box{x, y, width, height};
    SDL_SetRenderDrawColor(renderer_, 40, 40, 48, 240);
    SDL_RenderFillRect(renderer_, &box);
    SDL_SetRenderDrawColor(renderer_, 200, 200, 210, 255);
    SDL_RenderDrawRect(renderer_, &box);
    TTF_Font* font = FontCache::getInstance().getFont("", 20);
    if (!font)
        return;
    const std::string text =
        messages_.front().first + "\n\n" + messages_.front().second + "\n\n(click to close)";
    // The text wraps 24 pixels narrower than the box, leaving a 12-pixel margin on each side.
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface(
        TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255},
                                       Uint32(std::max(1, width - 24))),
        SDL_FreeSurface);
    if (!surface)
        return;
    std::unique_ptr<SDL_Texture, void (*)(SDL_Texture*)> texture(
        SDL_CreateTextureFromSurface(renderer_, surface.get()), SDL_DestroyTexture);
    if (!texture)
        return;
    // Only the top-left part that fits inside the margins is copied, so long text is cut off
    // rather than shrunk.
    const SDL_Rect place{x + 12, y + 12, std::min(surface->w, width - 24), std::min(surface->h, height - 24)};
    const SDL_Rect part{0, 0, place.w, place.h};
    SDL_RenderCopy(renderer_, texture.get(), &part, &place);
}

bool Sdl2Backend::saveWindowPixels(const std::string& path)
{
    // Refuses until a present has filled the frame texture.
    if (!renderer_ || !presented_) {
        log("stage: no frame shown yet to save as %s", path.c_str());
        return false;
    }
    // The frame is drawn again before reading, so the pixels read are the last uploaded frame with
    // any message box over it.
    drawFrame();
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24), SDL_FreeSurface);
    if (!surface ||
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, surface->pixels, surface->pitch) !=
            0) {
        log("stage: could not read the window: %s", SDL_GetError());
        return false;
    }
    // Presented after the read, so the window shows what was just drawn.
    SDL_RenderPresent(renderer_);
    // On failure the message comes from SDL_image's IMG_GetError.
    if (IMG_SavePNG(surface.get(), path.c_str()) != 0) {
        log("stage: could not write %s: %s", path.c_str(), IMG_GetError());
        return false;
    }
    return true;
}

}  // namespace stage
