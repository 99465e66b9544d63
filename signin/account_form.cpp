#include "signin/account_form.h"

#include "platform/stage/sprite.h"

namespace {

const stage::Color4B kFieldTextColour(115, 98, 94, 255);
constexpr float kHintX = 30;
constexpr float kHintWidth = 350;

}  // namespace

KVPCursorTextField* makeFormField(stage::Node* hint, int maxLength, float maxWidth, int inputMode,
                                  float fontSize)
{
    stage::Node* parent = hint->getParent();
    KVPCursorTextField* field = KVPCursorTextField::create(parent, fontSize);
    field->m_maxLength = maxLength;
    field->m_maxWidth = maxWidth;
    field->m_inputMode = inputMode;
    field->setTextColor(kFieldTextColour);
    field->setAnchorPoint(stage::Vec2(0, 0.5f));
    field->setPosition(hint->getPosition());
    field->setString("");
    parent->addChild(field);
    return field;
}

stage::Node* showScrollingHint(stage::Node* owner, stage::Node* panel, const std::string& picture, float y,
                               const std::string& tickerKey)
{
    auto* hint = stage::Sprite::create(picture);
    hint->setAnchorPoint(stage::Vec2(0, 0.5f));
    hint->setPosition(kHintX, y);
    panel->addChild(hint);
    if (hint->getContentSize().width > kHintWidth) {
        owner->schedule(
            [hint](float) {
                const float x = hint->getPositionX();
                if (x + hint->getContentSize().width + kHintX > kHintWidth - 1) {
                    hint->setPositionX(x - 2);
                } else {
                    hint->setPositionX(kHintWidth + 5);
                }
            },
            0.05f, tickerKey);
    }
    return hint;
}
