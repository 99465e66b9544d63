// The SDL2 back end in a real window on a private X server (Xvfb, started here); skipped
// when Xvfb is not installed.
#include <chrono>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/stage/director.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/event_listener.h"
#include "platform/stage/ime.h"
#include "platform/stage/image.h"
#include "platform/stage/internal/sdl2_backend.h"
#include "platform/stage/message_box.h"
#include "platform/stage/scene.h"
#include "platform/stage/sprite.h"
#include "tests/support/private_x_server/private_x_server.h"
#include "tests/support/temp_folder/temp_folder.h"

// The X libraries keep a few allocations until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libdbus\n";
}

using namespace stage;

namespace {

class TypedText : public IMEDelegate {
public:
    std::string text;

protected:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* typed, std::size_t length) override { text.append(typed, length); }
};

void pushMouse(Uint32 type, int x, int y)
{
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

void pushKey(Uint32 type, SDL_Keycode key)
{
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

}  // namespace

TEST(Sdl2Backend, NamesKeysWithTheEngineKeyCodes)
{
    const std::pair<int, int> cases[] = {
        {SDLK_ESCAPE, 6}, {SDLK_TAB, 8}, {SDLK_KP_ENTER, 35}, {SDLK_RETURN, 164},  {SDLK_0, 76},
        {SDLK_9, 85},     {SDLK_a, 124}, {SDLK_z, 149},       {SDLK_BACKSPACE, 7}, {SDLK_F5, 0}};
    for (const auto& [sdlKey, engineCode] : cases)
        EXPECT_EQ(int(Sdl2Backend::toKeyCode(sdlKey)), engineCode) << sdlKey;
}

TEST(Sdl2Backend, ShowsTheSceneInAWindowTakesInputAndWritesAScreenshot)
{
    PrivateXServer server;
    if (!server.isInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(server.isRunning()) << "Xvfb did not start";

    // Xvfb has no GPU; the GL driver would be software too, and unloads with leaks.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    Director* director = Director::getInstance();
    director->reset();
    GLView* view = GLView::createWithRect("KV_Test", Rect(0, 0, 400, 300), 1.0f, "sdl2");
    ASSERT_NE(view, nullptr);
    view->setDesignResolutionSize(200, 100,
                                  ResolutionPolicy::SHOW_ALL);  // scale 2, bars of 50 above and below
    director->setOpenGLView(view);
    auto* backend = dynamic_cast<Sdl2Backend*>(view->getBackend());
    ASSERT_NE(backend, nullptr);

    EXPECT_EQ(backend->getScreenSize(), Size(800, 600));  // the X server's screen
    backend->setBorderless(true);
    backend->setWindowPosition(0, 0);

    Scene* scene = Scene::create();
    const TempFolder scratch;  // other test runs on the machine write pictures of their own
    const std::string picture = scratch.path() + "red.png";
    {
        RefPtr<Image> red = makeRef<Image>();
        std::vector<std::uint8_t> pixels;
        for (int index = 0; index < 40 * 40; ++index)
            pixels.insert(pixels.end(), {255, 0, 0, 255});
        ASSERT_TRUE(red->initWithRawData(std::move(pixels), 40, 40));
        ASSERT_TRUE(red->saveToFile(picture));
    }
    Sprite* sprite = Sprite::create(picture);
    sprite->setPosition(100, 50);
    scene->addChild(sprite);

    std::vector<Vec2> downs;
    std::vector<int> keys;
    auto* mouse = EventListenerMouse::create();
    mouse->onMouseDown = [&](EventMouse* event) { downs.push_back(event->getLocation()); };
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&](EventKeyboard::KeyCode code, Event*) { keys.push_back(int(code)); };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(mouse, 1);
    director->getEventDispatcher()->addEventListenerWithFixedPriority(keyboard, 1);
    TypedText typed;
    ASSERT_TRUE(typed.attachWithIME());

    director->runWithScene(scene);
    director->tick(1.0f / 60);

    pushMouse(SDL_MOUSEBUTTONDOWN, 300, 100);  // frame (300, 100) from the top: design (150, 75)
    pushMouse(SDL_MOUSEBUTTONUP, 300, 100);
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    pushKey(SDL_KEYUP, SDLK_ESCAPE);
    pushKey(SDL_KEYDOWN, SDLK_RETURN);
    pushKey(SDL_KEYDOWN, SDLK_KP_ENTER);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "ab", sizeof text.text.text);
    SDL_PushEvent(&text);
    director->tick(1.0f / 60);

    ASSERT_EQ(downs.size(), 1u);
    EXPECT_NEAR(downs[0].x, 150, 1);
    EXPECT_NEAR(downs[0].y, 75, 1);
    EXPECT_EQ(keys, (std::vector<int>{6, 164, 35}));
    EXPECT_EQ(typed.text, "ab");
    typed.detachWithIME();

    const std::string shot = scratch.path() + "shot.png";
    ASSERT_TRUE(backend->saveWindowPixels(shot));
    RefPtr<Image> image = makeRef<Image>();
    ASSERT_TRUE(image->initWithImageFile(shot));
    ASSERT_EQ(image->getWidth(), 400);
    ASSERT_EQ(image->getHeight(), 300);
    const auto at = [&](int x, int y) {
        return image->getData() +
            (std::size_t(y) * 400 + std::size_t(x)) * std::size_t(image->getBitsPerPixel() / 8);
    };
    EXPECT_EQ(at(200, 150)[0], 255);  // the sprite in the middle, drawn twice as large
    EXPECT_EQ(at(200, 150)[1], 0);
    EXPECT_EQ(at(200, 20)[0], 0);  // the bar above the design area

    // A message box waits over the frame until clicked; the click does not reach the scene.
    MessageBox("Something to say", "Title");
    EXPECT_EQ(backend->getMessageBoxCount(), 1u);
    director->tick(1.0f / 60);
    pushMouse(SDL_MOUSEBUTTONDOWN, 200, 150);
    pushMouse(SDL_MOUSEBUTTONUP, 200, 150);
    director->tick(1.0f / 60);
    EXPECT_EQ(backend->getMessageBoxCount(), 0u);
    EXPECT_EQ(downs.size(), 1u);

    // The main loop runs on the wall clock, at most 60 frames a second, until the window
    // closes. A loaded machine only makes frames later, so only the upper bound is checked; the
    // half second scheduled on the frames' clock must have passed on the wall clock too.
    const std::uint64_t before = director->getTotalFrames();
    scene->scheduleOnce(
        [](float) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        },
        0.5f, "quit");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(director->mainLoop(), 0);  // ends the director: listeners and view are gone
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = double(director->getTotalFrames() - before) / seconds;
    EXPECT_GE(seconds, 0.49);
    EXPECT_GT(director->getTotalFrames(), before);
    EXPECT_LT(rate, 70);

    director->reset();
}
