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
    const stage::RefPtr<stage::Node> moving(label);
    owner->schedule(
        [moving, limit](float) {
            const float x = moving->getPositionX();
            if (x + moving->getContentSize().width > limit - 1) {
                moving->setPositionX(x - kStep);
            } else {
                moving->setPositionX(limit + kReentryGap);
            }
        },
        kTickSeconds, tickerKey);
}
