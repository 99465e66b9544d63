/*
 * Opens the launcher's 700x529 window unless a view already exists, fits the same design size to
 * it, and runs one scene that holds the update layer when it can be made.
 */
#include "launcher/app_delegate.h"

#include "launcher/update_scene.h"
#include "platform/stage/director.h"
#include "platform/stage/gl_view.h"
#include "platform/stage/log.h"
#include "platform/stage/scene.h"

bool AppDelegate::applicationDidFinishLaunching()
{
    stage::Director* director = stage::Director::getInstance();
    if (director->getOpenGLView() == nullptr) {
        stage::GLViewImpl* view =
            stage::GLViewImpl::createWithRect("KV_Launcher", stage::Rect(0, 0, 700, 529), 1.0F);
        if (view == nullptr) {
            stage::log("KV_Launcher: no window could be opened");
            return false;
        }
        director->setOpenGLView(view);
    }
    // The design size equals the window size, so the layout starts at a scale of one.
    director->getOpenGLView()->setDesignResolutionSize(700, 529, stage::ResolutionPolicy::SHOW_ALL);

    stage::Scene* scene = stage::Scene::create();
    // Without its layer (no layout, or port 6003 taken) the window stays empty and no engine starts.
    if (UpdateScene* layer = UpdateScene::create()) {
        scene->addChild(layer);
    }
    // The scene runs even when it is empty, so the launcher keeps its window open instead of
    // ending.
    director->runWithScene(scene);
    return true;
}

void AppDelegate::applicationDidEnterBackground()
{
    // Paused in the background and resumed by applicationWillEnterForeground.
    stage::Director::getInstance()->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground()
{
    stage::Director::getInstance()->startAnimation();
}
