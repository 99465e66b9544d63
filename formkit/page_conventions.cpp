/*
 * Each helper reads the KVPLoginManager singleton or hooks a listener to the page node with
 * scene-graph priority, so the listeners stop when the page leaves the scene.
 */
#include "formkit/page_conventions.h"

#include "platform/stage/cs_loader.h"
#include "platform/stage/director.h"
#include "platform/stage/event_dispatcher.h"
#include "shell/kvp_login_manager.h"
#include "shell/passport_names.h"

void playClickSound()
{
    KVPLoginManager::getInstance()->getPlayEffect()->play(kSoundButtonClick);
}

void onRelease(stage::ui::Widget* widget, std::function<void()> action)
{
    if (widget == nullptr)
        return;
    widget->addTouchEventListener(
        [action = std::move(action)](stage::Ref*, stage::ui::Widget::TouchEventType type) {
            // Only the end of a touch counts, so a press that moves or is cancelled runs nothing.
            if (type == stage::ui::Widget::TouchEventType::ENDED)
                action();
        });
}

stage::Node* addLanguageLayout(stage::Node* page, const std::string& name)
{
    const bool chinese = KVPLoginManager::getInstance()->getLanguage() == kLanguageChinese;
    // For example, name "login" loads "login.csb" in Chinese and "loginEn.csb" otherwise.
    stage::Node* root = stage::CSLoader::createNode(name + (chinese ? ".csb" : "En.csb"));
    if (root != nullptr)
        page->addChild(root);
    return root;
}

void listenToKeys(stage::Node* page,
                  std::function<void(stage::EventKeyboard::KeyCode, stage::Event*)> handler)
{
    auto* keys = stage::EventListenerKeyboard::create();
    keys->onKeyPressed = std::move(handler);
    page->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, page);
}

void onMouseDownAnywhere(stage::Node* page, std::function<void()> action)
{
    auto* mouse = stage::EventListenerMouse::create();
    mouse->onMouseDown = [action = std::move(action)](stage::EventMouse* event) {
        // Stopping the event here keeps lower-priority mouse listeners from also seeing the press.
        event->stopPropagation();
        action();
    };
    page->getEventDispatcher()->addEventListenerWithSceneGraphPriority(mouse, page);
}

void resetPressedLook(stage::ui::Widget* widget)
{
    if (widget == nullptr)
        return;
    // Turning touch off first drops any press the widget holds; touch comes back on afterwards
    // even if it was off before.
    widget->setTouchEnabled(false);
    widget->setBright(true);
    widget->setTouchEnabled(true);
}

void centreBoard(stage::Node* board)
{
    if (board == nullptr)
        return;
    const stage::Size visible = stage::Director::getInstance()->getVisibleSize();
    board->setScale(0.485f);
    // A 1920x1080 visible area puts the board at (960, 540).
    board->setPosition(visible.width / 2, visible.height / 2);
}

void returnToLoginPage(stage::Node* page)
{
    // The held reference keeps the page alive through removeFromParent, so a caller inside the
    // page's own handler keeps running on a live object.
    const stage::RefPtr<stage::Node> keep(page);  // the page may be in its own handler
    if (stage::Node* login = page->getParent()) {
        if (stage::Node* notebook = login->findByPath("RootNode/Panel/notebook"))
            notebook->setVisible(true);
    }
    page->removeFromParent();
}
