/*
 * Shows the agreement from "passport/Agreement.csb": the language's picture, scaled by 0.95, goes
 * into the layout's scroll view, and the inner container is sized to the scaled height. The wheel
 * and the arrow keys both go through scrollBy, which keeps scrollPercent_ in 0 to kMaxPercent and
 * moves the view; a per-frame schedule shows the bobbing mark while hasMoreBelow holds. The back
 * button and Escape both reach close, which plays the click and removes the layer. Wheel and key
 * events stop propagating here, so the page beneath gets none of them.
 */
#include "signin/kvp_agreement.h"

#include "formkit/page_conventions.h"
#include "platform/stage/actions.h"
#include "platform/stage/cs_loader.h"
#include "platform/stage/director.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/sprite.h"
#include "platform/stage/ui_helper.h"
#include "shell/kvp_login_manager.h"
#include "shell/passport_names.h"

namespace {

// scrollBy drops any move whose kept position would pass this, so the view, shown one step
// further, stays near 100.
constexpr float kMaxPercent = 95;
constexpr float kPictureScale = 0.95f;
const std::string kPictureFolder = "passport/image/login/agreement/";
// Hidden units below the view that still count as the end: the pictures end in 120 blank
// pixels (114 units at 0.95), and the kept percent stops short of 100 by less than this.
constexpr float kBlankFoot = 100;
constexpr float kMarkBob = 12;
constexpr float kMarkBobSeconds = 0.6f;

}  // namespace

KVPAgreement* KVPAgreement::create()
{
    return stage::createObject<KVPAgreement>();
}

bool KVPAgreement::init()
{
    if (!Layer::init())
        return false;
    stage::Node* root = stage::CSLoader::createNode("passport/Agreement.csb");
    // A missing layout makes init fail, and the layer is then never shown.
    if (root == nullptr)
        return false;
    addChild(root);
    centreBoard(root->seekByName("openNotebook"));
    view_ = dynamic_cast<stage::ui::ScrollView*>(root->seekByName("wordScrollView"));
    back_ = stage::ui::Helper::seekWidgetByName(root, "back");
    if (view_ == nullptr)
        return false;
    view_->setScrollBarAutoHideEnabled(true);
    const bool english = KVPLoginManager::getInstance()->getLanguage() == kLanguageEnglish;
    auto* text = stage::Sprite::create(kPictureFolder +
                                       (english ? "agreementTextImageEn.png" : "agreementTextImage.png"));
    text->setAnchorPoint(stage::Vec2(0, 0));
    text->setScale(kPictureScale);
    text->setPosition(30, 0);
    view_->addChild(text);
    const stage::Size picture = text->getContentSize();
    // The sprite's content size is unscaled, so only the height takes kPictureScale: a picture
    // 2000 high gives an inner container 1900 high.
    view_->setInnerContainerSize(stage::Size(picture.width, picture.height * kPictureScale));
    // A 2000-pixel picture gives 5 percent per notch; a zero height leaves step_ at 0, so no key
    // or wheel ever moves the view.
    step_ = picture.height > 0 ? 10000 / picture.height : 0;

    moreBelow_ = root->seekByName("moreBelow");
    if (moreBelow_ != nullptr) {
        // The mark sinks 12 units in 0.6 seconds and rises back in as long, again and again.
        moreBelow_->runAction(stage::RepeatForever::create(stage::Sequence::create({
            stage::MoveBy::create(kMarkBobSeconds, stage::Vec2(0, -kMarkBob)),
            stage::MoveBy::create(kMarkBobSeconds, stage::Vec2(0, kMarkBob)),
        })));
        // Every frame: the wheel, the keys and a drag all move the view.
        schedule([this](float) { moreBelow_->setVisible(hasMoreBelow()); }, "moreBelow");
        // Set once now too, so the mark is right before the first scheduled frame runs.
        moreBelow_->setVisible(hasMoreBelow());
    }

    auto* mouse = stage::EventListenerMouse::create();
    mouse->onMouseScroll = [this](stage::EventMouse* event) {
        // The wheel is taken here so the page below does not scroll with it.
        event->stopPropagation();
        // The wheel's value is used as a count of steps, so a value of 1 moves one step and a
        // negative value moves up.
        scrollBy(event->getScrollY());
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(mouse, this);
    onRelease(back_, [this] { close(); });
    listenToKeys(this, [this](stage::EventKeyboard::KeyCode code, stage::Event* event) {
        event->stopPropagation();
        resetPressedLook(back_);
        using Key = stage::EventKeyboard::KeyCode;
        // Escape closes, the up arrow moves one step up and the down arrow one step down; other
        // keys only stop here.
        if (code == Key::KEY_ESCAPE)
            close();
        if (code == Key::KEY_UP_ARROW)
            scrollBy(-1);
        if (code == Key::KEY_DOWN_ARROW)
            scrollBy(1);
    });
    return true;
}

void KVPAgreement::scrollBy(float steps)
{
    const float move = step_ * steps;
    const float kept = scrollPercent_ + move;
    // A move that would cross a bound is dropped whole, not clamped: with step 5, 90 goes to 95,
    // but from 93 the move to 98 is refused and the position stays 93; from 0 an upward move is
    // refused.
    if (kept < 0 || kept > kMaxPercent)
        return;
    scrollPercent_ = kept;
    // The view goes one move past the kept position, animated over 1 second: a kept 95 with step 5
    // shows 100.
    view_->scrollToPercentVertical(kept + move, 1, true);
}

bool KVPAgreement::hasMoreBelow() const
{
    // The inner container's bottom lies below the view's by as much as is hidden there.
    return -view_->getInnerContainerPosition().y > kBlankFoot;
}

void KVPAgreement::close()
{
    // The click plays before the layer leaves its parent.
    playClickSound();
    removeFromParent();
}
