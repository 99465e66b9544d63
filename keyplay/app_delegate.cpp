/*
 * Starts the game: the window, the scene with the login page, and then the local course-page
 * server, whose closing message ends the course-ware browsers and shows the window again.
 * applicationDidFinishLaunching fixes the order: search paths, the view (made only when the
 * director has none), fitting the window to the screen, the design resolution, the scene, blend
 * state, the frame loop, and the server last. The sign-in manager singleton holds a pointer to
 * implement_ from launch until this delegate is destroyed. The listener and server are owned
 * members, so the server's connection callback can hold references to both for the delegate's
 * lifetime.
 */
#include "keyplay/app_delegate.h"

#include "platform/os/windows.h"
#include "platform/stage/backend.h"
#include "platform/stage/director.h"
#include "platform/stage/file_utils.h"
#include "platform/stage/gl_state.h"
#include "platform/stage/gl_view.h"
#include "platform/stage/log.h"
#include "platform/stage/message_box.h"
#include "platform/stage/scheduler.h"
#include "shell/game_manager.h"
#include "shell/gv_scene.h"
#include "shell/kvp_login_manager.h"
#include "shell/screen_makers.h"

namespace {

// Both the window title and the name onCourseWareClosed uses to find the window again, so the two
// must stay equal.
constexpr const char* kWindowTitle = "KV_Keyplay";
// The design area, which is also the window's first size before setUpWindow fits it to the screen.
constexpr float kDesignWidth = 1920;
constexpr float kDesignHeight = 1080;

}  // namespace

AppDelegate::AppDelegate(std::uint16_t coursePort)
    : coursePort_(coursePort)
{
}

AppDelegate::~AppDelegate()
{
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    // Another delegate may have installed its own implement since then. Clearing only our own
    // pointer keeps that one in place and leaves the manager holding no pointer to this destroyed
    // member.
    if (signIn->getImplement() == &implement_) {
        signIn->setImplement(nullptr);
    }
}

bool AppDelegate::applicationDidFinishLaunching()
{
    stage::FileUtils::getInstance()->addSearchPath("res/");
    stage::Director* director = stage::Director::getInstance();
    // A view that is already set is kept; only a missing one is created.
    if (director->getOpenGLView() == nullptr) {
        stage::GLView* view = stage::GLViewImpl::createWithRect(
            kWindowTitle, stage::Rect(0, 0, kDesignWidth, kDesignHeight), 1.0F);
        if (view == nullptr) {
            stage::log("KV_Keyplay: no window could be opened");
            return false;
        }
        director->setOpenGLView(view);
    }
    // Must come after the view is set, because setUpWindow reads the view from the director and
    // uses it unchecked.
    setUpWindow();
    director->getOpenGLView()->setDesignResolutionSize(kDesignWidth, kDesignHeight,
                                                       stage::ResolutionPolicy::SHOW_ALL);
    // The interval is in seconds: 1/60, about 16.7 ms per frame.
    director->setAnimationInterval(1.0 / 60);
    stage::FileUtils::getInstance()->addSearchPath("res");
    stage::FileUtils::getInstance()->addSearchPath("passport");

    // A null scene returns false before the sign-in manager gets the implement, so nothing is left
    // registered with it.
    GVScene* scene = GVScene::create();
    if (scene == nullptr) {
        stage::log("KV_Keyplay: the first scene could not be made");
        return false;
    }
    KVPLoginManager::getInstance()->setPlatformType("PC.DIZOZ.");
    // The manager keeps this pointer until the destructor clears it.
    KVPLoginManager::getInstance()->setImplement(&implement_);
    // When the login maker gives no layer, the scene still runs without the login page.
    if (stage::Layer* login = makeScreen(screenMakers().loginPage, "loginPage")) {
        scene->addChild(login);
    }
    // Usual alpha blending: the source is scaled by its alpha and the destination by one minus
    // that alpha.
    stage::glBlendFunc(stage::GL_SRC_ALPHA, stage::GL_ONE_MINUS_SRC_ALPHA);
    stage::glEnable(stage::GL_BLEND);
    stage::glHint(stage::GL_LINE_SMOOTH_HINT, stage::GL_NICEST);
    director->runWithScene(scene);
    startCourseServer();
    return true;
}

void AppDelegate::setUpWindow()
{
    stage::GLView* view = stage::Director::getInstance()->getOpenGLView();
    stage::Backend* backend = view->getBackend();
    // A view without a backend is treated like a missing screen: Size::ZERO leads to the early
    // return below.
    const stage::Size screen = backend != nullptr ? backend->getScreenSize() : stage::Size::ZERO;
    stage::log("ScreenX is %d", static_cast<int>(screen.width));
    stage::log("ScreenX is %d", static_cast<int>(screen.height));
    // Without a screen (headless) the window keeps its design size.
    if (screen.width <= 0 || screen.height <= 0) {
        stage::log("move error");
        return;
    }
    // One pixel wider than the screen, without caption or frame, at the top left corner.
    backend->setBorderless(true);
    backend->setWindowPosition(0, 0);
    // For example, a 1920x1080 screen gives a 1921x1080 frame.
    view->setFrameSize(screen.width + 1, screen.height);
    stage::log("move succed");
}

void AppDelegate::startCourseServer()
{
    // The poster hands each function to the main thread's scheduler, so work the listener hands
    // over runs on the main thread, where onCourseWareClosed expects to be called.
    listener_ = std::make_unique<CoursePageListener>(
        [](std::function<void()> function) {
            stage::Director::getInstance()->getScheduler()->performFunctionInMainThread(std::move(function));
        },
        &AppDelegate::onCourseWareClosed);
    server_ = std::make_unique<ServerSC>();
    server_->setAllowedOrigins(courseOrigins());
    // The callback captures these references rather than this. They stay valid while the delegate
    // lives, because listener_ and server_ are set only here.
    CoursePageListener& listener = *listener_;
    ServerSC& server = *server_;
    // Listens on the loopback address only. A coursePort_ of 0 lets the system pick the port.
    const bool started = server_->start(
        [&listener, &server](SocketHandle client) { listener.onBrowserConnection(server, client); },
        coursePort_, "127.0.0.1", false, kScoketTypeWebSocket);
    if (!started) {
        // The game goes on without the course-page connection.
        stage::MessageBox("提示异常（w0）", "KV_ P");
    }
}

void AppDelegate::onCourseWareClosed()
{
    stage::log("the course page ended the course");
    // Reached on the main thread through the listener's poster.
    GameManager::killBrowsers();
    os::showWindow(kWindowTitle, os::WindowShow::Normal, os::WindowFront::Leave);
}

void AppDelegate::applicationDidEnterBackground()
{
    // The frame loop stops while the window is in the background; applicationWillEnterForeground
    // restarts it.
    stage::Director::getInstance()->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground()
{
    stage::Director::getInstance()->startAnimation();
}
