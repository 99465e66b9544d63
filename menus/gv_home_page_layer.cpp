/*
 * Builds the animated home screen from its layout, four skeletal animations and two buttons, then
 * hands control to one of two other screens. init fails unless it finds the main panel and both
 * buttons. The keyboard listener is added only once the enter transition has finished. Start,
 * Enter, back and Escape all lead to openModeChoice or openChildChoice, which share leaving_ so
 * that only the first one leaves. onExit empties the graphic caches after the base exit.
 */
#include "menus/gv_home_page_layer.h"

#include <string>

#include "menus/gv_select_model_layer.h"
#include "platform/stage/animation.h"
#include "platform/stage/armature.h"
#include "platform/stage/cs_loader.h"
#include "platform/stage/director.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/event_listener.h"
#include "platform/stage/file_utils.h"
#include "platform/stage/sprite_frame_cache.h"
#include "platform/stage/texture_cache.h"
#include "shell/frame_animation.h"
#include "shell/game_manager.h"
#include "shell/gv_scene.h"
#include "shell/screen_makers.h"
#include "shell/sound_players.h"

namespace {

const std::string kClickSound = "res/audio/Buttonclick.mp3";
const std::string kArmatureFolder = "res/animation/toma_animation/1_homepage/";

// Describes one skeletal animation placed on the main panel: its files, position, scale and
// drawing order.
struct HomeArmature {
    const char* name;
    stage::Vec2 position;
    float scaleX, scaleY;
    int zOrder;
};

// These are drawn at z-orders 10 to 14 on the panel, with the first entry on top and the last one
// underneath.
const HomeArmature kArmatures[] = {
    {"KOVAbrand", {1179.72f, 420.85f}, 1, 1, 14},
    {"vuvure", {1600, 965.26f}, 1, 1, 11},
    {"KOVAbrandlogo", {319.55f, 793.52f}, 0.7f, 0.7f, 12},
    {"backglow", {959.32f, 542.54f}, 0.938f, 0.7f, 10},
};

}  // namespace

GVHomePageLayer* GVHomePageLayer::create()
{
    return stage::createObject<GVHomePageLayer>();
}

bool GVHomePageLayer::init()
{
    if (!Layer::init()) {
        return false;
    }
    // Files named under res/ can then be found without the prefix.
    stage::FileUtils::getInstance()->addSearchPath("res/");
    const std::string layout = languageLayoutFile("csb/GVHomePageLayer");
    stage::Node* root = stage::CSLoader::createNode(layout);
    stage::timeline::ActionTimeline* timeline = stage::CSLoader::createTimeline(layout);
    stage::Node* panel = root != nullptr ? root->getChildByName("Panel_main") : nullptr;
    if (panel == nullptr) {
        return false;
    }
    if (timeline != nullptr) {
        root->runAction(timeline);
        // This loops frames 0 to 9 of the layout's own timeline. A layout without a timeline still
        // shows, unanimated.
        timeline->gotoFrameAndPlay(0, 9, true);
    }

    for (const HomeArmature& armature : kArmatures) {
        // For "vuvure" this gives the folder path plus "vuvure/vuvure", to which "0.png",
        // "0.plist" and ".ExportJson" are added. The files are registered first so
        // Armature::create can build the animation by name.
        const std::string files = kArmatureFolder + armature.name + "/" + armature.name;
        stage::ArmatureDataManager::getInstance()->addArmatureFileInfo(files + "0.png", files + "0.plist",
                                                                       files + ".ExportJson");
        stage::Armature* node = stage::Armature::create(armature.name);
        node->setName(armature.name);
        // Each animation plays its first movement.
        node->getAnimation()->playWithIndex(0);
        node->setPosition(armature.position);
        node->setScale(armature.scaleX, armature.scaleY);
        panel->addChild(node, armature.zOrder);
    }

    auto* start = dynamic_cast<stage::ui::Widget*>(panel->getChildByName("Button_start"));
    backButton_ = dynamic_cast<stage::ui::Widget*>(panel->getChildByName("Button_back"));
    if (start == nullptr || backButton_ == nullptr) {
        return false;
    }
    // Both buttons act only on ENDED, so a touch that is cancelled does nothing.
    start->addTouchEventListener([this](stage::Ref* sender, auto type) { onStartTouched(sender, type); });
    backButton_->addTouchEventListener(
        [this](stage::Ref* sender, auto type) { onBackTouched(sender, type); });
    // The tree is added only after every check has passed.
    addChild(root);
    return true;
}

void GVHomePageLayer::onEnterTransitionDidFinish()
{
    Layer::onEnterTransitionDidFinish();
    // Added here rather than in init, so keys do nothing during the enter transition.
    auto* listener = stage::EventListenerKeyboard::create();
    listener->onKeyPressed = [this](stage::EventKeyboard::KeyCode code, stage::Event* event) {
        onKeyPressed(code, event);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

void GVHomePageLayer::onExit()
{
    Layer::onExit();
    if (AnimationHelper::toggleInstance() != nullptr) {
        AnimationHelper::toggleInstance();  // made by the toggle: gone again, none is left
    }
    stage::AnimationCache::destroyInstance();
    // Frames are removed before the cache itself is destroyed.
    stage::SpriteFrameCache::getInstance()->removeSpriteFrames();
    stage::SpriteFrameCache::destroyInstance();
    stage::TextureCache* textures = stage::Director::getInstance()->getTextureCache();
    textures->removeUnusedTextures();
    textures->removeAllTextures();
}

void GVHomePageLayer::onStartTouched(stage::Ref*, stage::ui::Widget::TouchEventType type)
{
    if (type == stage::ui::Widget::TouchEventType::ENDED) {
        openModeChoice();
    }
}

void GVHomePageLayer::onBackTouched(stage::Ref*, stage::ui::Widget::TouchEventType type)
{
    if (type == stage::ui::Widget::TouchEventType::ENDED) {
        // The button is disabled so a second tap cannot act; openChildChoice enables it again if
        // the screens cannot be made.
        backButton_->setTouchEnabled(false);
        openChildChoice();
    }
}

void GVHomePageLayer::onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event* event)
{
    // The key is kept from reaching any other listener.
    event->stopPropagation();
    if (code == stage::EventKeyboard::KeyCode::KEY_ESCAPE && !leaving_) {
        // The child choice registers its own listeners again.
        getEventDispatcher()->removeAllEventListeners();
        openChildChoice();
    } else if (code == stage::EventKeyboard::KeyCode::KEY_ENTER) {
        openModeChoice();
    }
}

void GVHomePageLayer::openModeChoice()
{
    if (leaving_) {
        return;
    }
    leaving_ = true;
    playEffect(kClickSound);
    auto* scene = stage::Scene::create();
    scene->addChild(GVSelectModelLayer::create());
    // The mode choice goes into a plain scene, while the child choice goes into a GVScene.
    stage::Director::getInstance()->replaceScene(scene);
}

void GVHomePageLayer::openChildChoice()
{
    if (leaving_) {
        return;
    }
    leaving_ = true;
    playEffect(kClickSound);
    stage::Layer* login = makeScreen(screenMakers().loginPage, "loginPage");
    stage::Layer* children = makeScreen(screenMakers().childChoice, "childChoice");
    // If either screen is missing, the page stays, and leaving_ and the back button are reset so
    // another try is possible.
    if (login == nullptr || children == nullptr) {
        leaving_ = false;
        backButton_->setTouchEnabled(true);
        return;
    }
    // The child choice sits inside the login layer, so both enter the new scene together.
    login->addChild(children);
    auto* scene = GVScene::create();
    scene->addChild(login);
    stage::Director::getInstance()->replaceScene(scene);
}
