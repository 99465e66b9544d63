#include "profiles/name_ticker.h"

namespace {

constexpr float kTickSeconds = 0.05f;
constexpr float kStep = 2;
constexpr float kLeftMargin = 10;
constexpr float kReentryGap = 5;

}  // namespace

void showInPanel(stage::Node* owner, stage::Node* panel, stage::Node* label, const std::string& tickerKey,
                 float limit)
{
    // A refilled panel's old text is gone: its ticker must not outlive it.
    owner->unschedule(tickerKey);
    const stage::Size area = panel->getContentSize();
    const float width = label->getContentSize().width;
    if (width <= area.width) {
        label->setAnchorPoint(stage::Vec2(0.5f, 0.5f));
        label->setPosition(area.width / 2, area.height / 2);
        panel->addChild(label);
        return;
    }
    label->setAnchorPoint(stage::Vec2(0, 0.5f));
    label->setPosition(kLeftMargin, area.height / 2);
    panel->addChild(label);
    if (width <= limit)
        return;
    // The panel keeps the label; the ticker holds no reference, so a stopped ticker never ends
    // the label from inside the scheduler.
    owner->schedule(
        [label, limit](float) {
            const float x = label->getPositionX();
            if (x + label->getContentSize().width > limit - 1) {
                label->setPositionX(x - kStep);
            } else {
                label->setPositionX(limit + kReentryGap);
            }
        },
        kTickSeconds, tickerKey);
}
