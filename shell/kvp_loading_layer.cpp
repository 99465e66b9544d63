/*
 * Keeps one current loading layer, tracked by a file-level pointer. handOver puts a new one on a
 * scene at z-order 999, and getInstance makes one whenever there is none. Each layer observes the
 * create and remove notices. Create shows a fading backdrop and spinner, swallows keys and starts
 * a give-up timer; remove hides the layer and cancels its timers. When a timer fires, the layer
 * hides, drops the shared HTTP client and shows the 404 message dialog on itself.
 */
#include "shell/kvp_loading_layer.h"

#include <array>
#include <cstdio>

#include "platform/stage/actions.h"
#include "platform/stage/animation.h"
#include "platform/stage/cs_loader.h"
#include "platform/stage/director.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/http_client.h"
#include "platform/stage/notification_center.h"
#include "shell/kvp_dialog_board.h"
#include "shell/loading_notices.h"

namespace {

// Not owning: the scene that holds the layer owns it.
KVPLoadingLayer* currentLayer = nullptr;

// Sixteen frames at 1/19 s each make one spin last about 0.84 s.
constexpr int kSpinnerFrames = 16;
constexpr float kSpinnerFrameSeconds = 1.0f / 19;
constexpr float kFadeSeconds = 0.1f;
// The backdrop's opacity out of 255 while the layer is shown.
constexpr std::uint8_t kBackdropOpacity = 180;
constexpr int kLoadingLayerZOrder = 999;
// The code of the dialog table's not-connected row.
constexpr int kTimeoutMessageCode = 404;

}  // namespace

KVPLoadingLayer* KVPLoadingLayer::getInstance()
{
    // A new layer is made only when the pointer is null. handOver or the current layer's
    // destructor clears it.
    if (currentLayer == nullptr) {
        currentLayer = stage::createObject<KVPLoadingLayer>();
    }
    return currentLayer;
}

void KVPLoadingLayer::handOver(stage::Node* scene)
{
    if (currentLayer != nullptr) {
        // The outgoing layer gets its key listener switched on and stops being current. It stays
        // wherever its scene holds it and still observes the notices.
        currentLayer->keyListener_->setEnabled(true);
        currentLayer = nullptr;
    }
    // The pointer is null here, so getInstance makes a fresh layer.
    scene->addChild(getInstance(), kLoadingLayerZOrder);
}

KVPLoadingLayer::~KVPLoadingLayer()
{
    // Removing the observers keeps the notice center from calling a deleted layer.
    stage::NotificationCenter::getInstance()->removeAllObservers(this);
    // The pointer is cleared only if this layer is still current, so an older layer's end leaves
    // the newer one in place.
    if (currentLayer == this) {
        currentLayer = nullptr;
    }
}

bool KVPLoadingLayer::init()
{
    if (!Layer::init())
        return false;
    stage::Node* root = stage::CSLoader::createNode("passport/LoadingLayer.csb");
    // Without the layout file an empty node is used; panel_ is then null and only the spinner
    // shows.
    if (root == nullptr) {
        root = stage::Node::create();
    }
    addChild(root);
    panel_ = dynamic_cast<stage::ui::Widget*>(root->getChildByName("Panel"));

    spinner_ = stage::Sprite::create();
    spinner_->setAnchorPoint(stage::Vec2(0.5f, 0.5f));
    auto* animation = stage::Animation::create();
    for (int frame = 0; frame < kSpinnerFrames; ++frame) {
        std::array<char, 64> name{};
        // %02d numbers the frames 00 to 15 after the fixed prefix.
        std::snprintf(name.data(), name.size(), "passport/image/kova-loading/kova_000%02d.png", frame);
        animation->addSpriteFrameWithFile(name.data());
    }
    animation->setDelayPerUnit(kSpinnerFrameSeconds);
    animation->setRestoreOriginalFrame(true);
    spinner_->runAction(stage::RepeatForever::create(stage::Animate::create(animation)));
    root->addChild(spinner_);

    if (panel_ != nullptr) {
        // The layer starts hidden: panel disabled and transparent, spinner transparent below, keys
        // passed through.
        panel_->setEnabled(false);
        panel_->setOpacity(0);
    }
    const stage::Size visible = stage::Director::getInstance()->getVisibleSize();
    spinner_->setOpacity(0);
    spinner_->setScale(0.485f);
    spinner_->setPosition(visible.width / 2, visible.height / 2);
    root->setContentSize(stage::Size(1920, 1080));
    root->setPosition(0, 0);

    keyListener_ = stage::EventListenerKeyboard::create();
    keyListener_->onKeyPressed = [](stage::EventKeyboard::KeyCode, stage::Event* event) {
        event->stopPropagation();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keyListener_.get(), this);
    // Registered and then disabled, so a hidden layer lets keys through.
    keyListener_->setEnabled(false);

    auto* centre = stage::NotificationCenter::getInstance();
    centre->addObserver(
        this, [this](stage::Ref*) { onCreateLoading(); }, kNoticeCreateLoadingLayer, nullptr);
    centre->addObserver(
        this, [this](stage::Ref*) { onRemoveLoading(); }, kNoticeRemoveLoadingLayer, nullptr);
    return true;
}

std::string KVPLoadingLayer::getDescription() const
{
    return describeAs("KVPLoadingLayer") + (shown_ ? " shown" : " hidden");
}

void KVPLoadingLayer::setShown(bool shown)
{
    shown_ = shown;
    if (panel_ != nullptr) {
        panel_->setEnabled(shown);
        panel_->setVisible(shown);
        // Enabling and visibility switch at once; only the opacity fades, over 0.1 s.
        panel_->runAction(stage::FadeTo::create(kFadeSeconds, shown ? kBackdropOpacity : 0));
    }
    keyListener_->setEnabled(shown);
    // The spinner stays visible and is hidden only by fading to zero opacity.
    spinner_->setVisible(true);
    spinner_->runAction(stage::FadeTo::create(kFadeSeconds, shown ? 255 : 0));
}

void KVPLoadingLayer::onCreateLoading()
{
    // Shown at once, not at the frame's actions: a key or a click that follows the request's
    // own click must not reach the page.
    setShown(true);
    // Each create notice adds another timer. Each one calls giveUp after kGiveUpSeconds unless a
    // remove notice stops all actions first.
    runAction(stage::Sequence::create({
        stage::DelayTime::create(kGiveUpSeconds),
        stage::CallFunc::create([this] { giveUp(); }),
    }));
}

void KVPLoadingLayer::onRemoveLoading()
{
    setShown(false);
    // stopAllActions touches only the layer's own actions; the fades run on the panel and spinner
    // and go on.
    stopAllActions();
}

void KVPLoadingLayer::giveUp()
{
    setShown(false);
    // The answers still on their way belong to requests that the user has now seen fail; one
    // arriving later must not switch the screen behind the message.
    stage::HttpClient::destroyInstance();
    // The dialog becomes a child of this layer, above the page. Its row clears the signed-in flag,
    // so closing it leads to the login page.
    if (auto* dialog = KVPDialogBoard::create(kTimeoutMessageCode, -1)) {
        addChild(dialog);
    }
}
