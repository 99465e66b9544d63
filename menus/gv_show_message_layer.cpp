/*
 * Shows a short message popup over the running scene. show builds the layer from the message
 * layout, adds it above the scene's other children and queues its own removal after kShownSeconds.
 * When the layout lacks the text node, init fails and show adds nothing.
 */
#include "menus/gv_show_message_layer.h"

#include "platform/stage/actions.h"
#include "platform/stage/cs_loader.h"
#include "platform/stage/director.h"
#include "platform/stage/scene.h"
#include "platform/stage/ui_text.h"
#include "shell/game_manager.h"
#include "shell/text_convert.h"

void GVshowMessageLayer::show(const std::string& message)
{
    stage::Scene* scene = stage::Director::getInstance()->getRunningScene();
    auto* popup = stage::createObject<GVshowMessageLayer>(message);
    // Both checks come before addChild, so a missing scene or a failed layout shows nothing.
    if (scene == nullptr || popup == nullptr) {
        return;
    }
    scene->addChild(popup, 999);
    // The popup removes itself at the end of the sequence, and show keeps no pointer to it.
    popup->runAction(
        stage::Sequence::create({stage::DelayTime::create(kShownSeconds), stage::RemoveSelf::create()}));
}

bool GVshowMessageLayer::init(const std::string& message)
{
    if (!Layer::init()) {
        return false;
    }
    stage::Node* root = stage::CSLoader::createNode("res/csb/GVshowMessageLayer.csb");
    stage::Node* panel = root != nullptr ? root->getChildByName("Panel_Main") : nullptr;
    auto* text = panel != nullptr ? dynamic_cast<stage::ui::Text*>(panel->getChildByName("Text_1")) : nullptr;
    if (text == nullptr) {
        return false;
    }
    addChild(root);
    // The message arrives in the local encoding and is converted to UTF-8 for the text widget.
    text->setString(ansiToUtf8(message));
    return true;
}

std::string downloadFirstMessage()
{
    // Language 0 selects the first text, and any other value selects the English one.
    return GameManager::getInstance()->getLanguage() == 0 ? "请下载该音乐" : "Please download the music";
}
