/*
 * Shows the mode choice as cards on a turning menu and opens the page of the card in front. The
 * card for the mode in GVSingle's playMode is added first, and the third card is always added
 * last. A choice by touch or Enter bounces the front card, then openChosenMode sets playMode and
 * replaces the scene. Back and Escape return to the home page. leaving_ and bouncing_ keep a
 * second choice from acting while one is under way.
 */
#include "menus/gv_select_model_layer.h"

#include <string>

#include "menus/gv_home_page_layer.h"
#include "menus/rotate_menu.h"
#include "platform/stage/actions.h"
#include "platform/stage/cs_loader.h"
#include "platform/stage/director.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/event_listener.h"
#include "platform/stage/log.h"
#include "shell/game_manager.h"
#include "shell/gv_scene.h"
#include "shell/gv_single.h"
#include "shell/screen_makers.h"
#include "shell/sound_players.h"

namespace {

const std::string kClickSound = "res/audio/Buttonclick.mp3";
const std::string kCardFolder = "res/other/GVselectModelLayer/";

}  // namespace

GVSelectModelLayer* GVSelectModelLayer::create()
{
    return stage::createObject<GVSelectModelLayer>();
}

bool GVSelectModelLayer::init()
{
    if (!Layer::init()) {
        return false;
    }
    stage::Node* root = stage::CSLoader::createNode("res/csb/GVSelectModelLayer.csb");
    stage::Node* panel = root != nullptr ? root->getChildByName("Panel_main") : nullptr;
    auto* back =
        panel != nullptr ? dynamic_cast<stage::ui::Widget*>(panel->getChildByName("Button_back")) : nullptr;
    if (back == nullptr) {
        return false;
    }
    addChild(root);
    // The back button acts only on ENDED, so a cancelled touch does nothing.
    back->addTouchEventListener([this](stage::Ref*, stage::ui::Widget::TouchEventType type) {
        if (type == stage::ui::Widget::TouchEventType::ENDED)
            openHomePage();
    });

    // English cards take the "_en" suffix: card 2 becomes "card2_en.png".
    const std::string suffix = GameManager::getInstance()->getLanguage() == 0 ? ".png" : "_en.png";
    menu_ = RotateMenu::create();
    // A card that cannot be made is named in the log and left out; the others still turn.
    const auto addCard = [&](int number, int tag) {
        const std::string picture = kCardFolder + "card" + std::to_string(number) + suffix;
        Card* card = Card::create(picture, [this] { onCardChosen(); });
        if (card == nullptr) {
            stage::log("mode choice: no card from %s", picture.c_str());
            return;
        }
        card->setTag(tag);
        menu_->addCard(card);
    };
    // With a playMode other than 0 or 1, only the third card is shown.
    switch (GVSingle::getInstance()->playMode) {
    case 0:
        addCard(1, kCourseCard);
        addCard(2, kFreePlayCard);
        break;
    case 1:
        addCard(2, kFreePlayCard);
        addCard(1, kCourseCard);
        break;
    default:
        break;
    }
    addCard(3, kThirdCard);
    menu_->setPosition(960, 540);
    panel->addChild(menu_, 2);

    auto* listener = stage::EventListenerKeyboard::create();
    listener->onKeyPressed = [this](stage::EventKeyboard::KeyCode code, stage::Event* event) {
        onKeyPressed(code, event);
    };
    // The listener is registered in init, unlike on the home page, so keys act from the moment
    // this page exists.
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void GVSelectModelLayer::onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event* event)
{
    event->stopPropagation();
    if (code == stage::EventKeyboard::KeyCode::KEY_ESCAPE) {
        openHomePage();
    } else if (code == stage::EventKeyboard::KeyCode::KEY_ENTER) {
        onCardChosen();
    }
}

void GVSelectModelLayer::onCardChosen()
{
    Card* card = menu_->getCard(menu_->frontIndex());
    // While a bounce is under way or the page is leaving, further choices are ignored.
    if (leaving_ || bouncing_ || card == nullptr) {
        return;
    }
    bouncing_ = true;
    // The picture shrinks to 0.8 and back, 0.1 s each, then the mode opens; bouncing_ is cleared
    // just before.
    card->getPicture()->runAction(stage::Sequence::create({
        stage::ScaleTo::create(0.1f, 0.8f),
        stage::ScaleTo::create(0.1f, 1.0f),
        stage::CallFunc::create([this] {
            bouncing_ = false;
            openChosenMode();
        }),
    }));
}

void GVSelectModelLayer::openChosenMode()
{
    // The card and leaving_ are checked again after the bounce, because Escape or back may have
    // sent the page home during it.
    Card* card = menu_->getCard(menu_->frontIndex());
    if (leaving_ || card == nullptr) {
        return;
    }
    playEffect(kClickSound);
    stage::Layer* page = nullptr;
    switch (card->getTag()) {
    case kCourseCard:
        // playMode is set before the page is made, so it also decides the card order the next time
        // this page is built.
        GVSingle::getInstance()->playMode = 0;
        page = makeScreen(screenMakers().courseList, "courseList", false);
        break;
    case kFreePlayCard:
        GVSingle::getInstance()->playMode = 1;
        page = makeScreen(screenMakers().freePlayList, "freePlayList");
        break;
    // The third card opens nothing here; only the click is heard.
    default:
        return;
    }
    if (page == nullptr) {
        return;
    }
    // The page is marked as leaving only once the new page exists, so a failed make leaves the
    // cards usable.
    leave();
    auto* scene = GVScene::create();
    scene->addChild(page);
    stage::Director::getInstance()->replaceScene(scene);
}

void GVSelectModelLayer::openHomePage()
{
    if (leaving_) {
        return;
    }
    leave();
    playEffect(kClickSound);
    auto* scene = stage::Scene::create();
    scene->addChild(GVHomePageLayer::create());
    stage::Director::getInstance()->replaceScene(scene);
}

void GVSelectModelLayer::leave()
{
    leaving_ = true;
    menu_->setLeaving();
}
