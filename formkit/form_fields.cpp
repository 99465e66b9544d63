/*
 * Builds the text fields of a form page on the layout's hint nodes, connects each to its label,
 * and blinks a wrong-input mark.
 */
#include "formkit/form_fields.h"

#include "formkit/page_conventions.h"
#include "platform/stage/actions.h"
#include "platform/stage/ui_helper.h"

namespace {

const stage::Color4B kFieldTextColour(115, 98, 94, 255);
constexpr float kBlinkSeconds = 0.5f;
constexpr unsigned kBlinks = 3;

}  // namespace

KVPCursorTextField* makeFormField(stage::Node* hint, int maxLength, float maxWidth, int inputMode,
                                  float fontSize)
{
    // The field and its cursor go into the hint's parent, so the field takes the hint's position
    // in the same coordinates; the hint itself stays.
    stage::Node* parent = hint->getParent();
    KVPCursorTextField* field = KVPCursorTextField::create(parent, fontSize);
    // Set after create, overriding the defaults that init gives.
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

void wireFormFields(stage::Node* root, std::span<KVPCursorTextField* const> fields,
                    std::span<const char* const> names, std::span<const char* const> labels)
{
    // names and labels are read at the same index as fields, so both must be at least as long as
    // fields.
    for (std::size_t at = 0; at < fields.size(); ++at) {
        KVPCursorTextField* field = fields[at];
        if (field == nullptr)
            continue;
        field->setName(names[at]);
        onRelease(stage::ui::Helper::seekWidgetByName(root, labels[at]), [field] { field->openIME(); });
    }
}

void flashWrongMark(stage::Node* mark)
{
    if (mark == nullptr)
        return;
    mark->setVisible(true);
    // Three rounds of 0.5 s out and 0.5 s in take 3 s in all and end faded in.
    mark->runAction(stage::Repeat::create(stage::Sequence::create({stage::FadeOut::create(kBlinkSeconds),
                                                                   stage::FadeIn::create(kBlinkSeconds)}),
                                          kBlinks));
}
