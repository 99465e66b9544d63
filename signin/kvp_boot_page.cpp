/*
 * Loads "passport/BootPage.csb" and walks m_step on each finished touch of its panel. The first
 * tap shows the "language" picture, hides "server" and fades "language" in over one second; a
 * callback after the fade sets the step that lets the next tap remove the page.
 */
#include "signin/kvp_boot_page.h"

#include "platform/stage/actions.h"
#include "platform/stage/cs_loader.h"
#include "platform/stage/ui_helper.h"

namespace {

constexpr float kFadeSeconds = 1;

}  // namespace

KVPBootPage* KVPBootPage::create()
{
    return stage::createObject<KVPBootPage>();
}

bool KVPBootPage::init()
{
    if (!Layer::init())
        return false;
    stage::Node* root = stage::CSLoader::createNode("passport/BootPage.csb");
    if (root == nullptr)
        return false;
    addChild(root);
    panel_ = stage::ui::Helper::seekWidgetByName(root, "Panel");
    server_ = root->getChildByName("server");
    language_ = root->getChildByName("language");
    // All three nodes are required; without any of them init fails and no page is added.
    if (panel_ == nullptr || server_ == nullptr || language_ == nullptr)
        return false;
    // Zero opacity lets FadeIn start from transparent; the node is made visible only on the first
    // tap.
    language_->setOpacity(0);
    panel_->addTouchEventListener(
        [this](stage::Ref* sender, stage::ui::Widget::TouchEventType type) { onPanelTouched(sender, type); });
    return true;
}

std::string KVPBootPage::getDescription() const
{
    return describeAs("KVPBootPage") + " step=" + std::to_string(m_step);
}

void KVPBootPage::onPanelTouched(stage::Ref*, stage::ui::Widget::TouchEventType type)
{
    // Only ENDED counts, so a press and release is one tap.
    if (type != stage::ui::Widget::TouchEventType::ENDED)
        return;
    if (m_step == 1) {
        language_->setVisible(true);
        server_->setVisible(false);
        // Step 0 matches neither branch, so taps during the fade are dropped.
        m_step = 0;
        language_->runAction(stage::Sequence::create(
            {stage::FadeIn::create(kFadeSeconds), stage::CallFunc::create([this] { m_step = 2; })}));
    } else if (m_step == 2) {
        removeFromParent();
    }
}
