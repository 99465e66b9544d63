#include "signin/account_form.h"

#include <optional>

#include "platform/stage/cs_loader.h"
#include "platform/stage/sprite.h"
#include "platform/stage/ui_helper.h"
#include "shell/kvp_login_manager.h"
#include "shell/passport_names.h"
#include "formkit/page_conventions.h"

namespace {

const stage::Color4B kFieldTextColour(115, 98, 94, 255);
constexpr float kHintX = 30;
constexpr float kHintWidth = 350;

std::optional<FormPlace> currentFormPlace()
{
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    const std::string language = signIn->getLanguage();
    const std::string server = signIn->getServer();
    const FormPlace place{server == kServerAus || server == kServerMy, language == kLanguageEnglish};
    if ((language != kLanguageChinese && !place.english) || (server != kServerChinese && !place.overseas))
        return std::nullopt;
    return place;
}

std::string formLayoutFile(const std::string& name, FormPlace place)
{
    const char* suffix = place.english ? (place.overseas ? "En" : "CnEn") : (place.overseas ? "EnCn" : "");
    return "passport/" + name + suffix + ".csb";
}

}  // namespace

stage::Node* addFormLayout(stage::Node* page, const std::string& name, FormPlace& place)
{
    const std::optional<FormPlace> found = currentFormPlace();
    if (!found)
        return nullptr;
    place = *found;
    stage::Node* root = stage::CSLoader::createNode(formLayoutFile(name, place));
    if (root != nullptr)
        page->addChild(root);
    return root;
}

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

void wireFormFields(stage::Node* root, std::span<KVPCursorTextField* const> fields,
                    std::span<const char* const> names, std::span<const char* const> labels,
                    const std::function<void(int)>& onFocus, const std::function<void(int)>& onBlur)
{
    for (std::size_t at = 0; at < fields.size(); ++at) {
        KVPCursorTextField* field = fields[at];
        if (field == nullptr)
            continue;
        const int row = static_cast<int>(at);
        field->setName(names[at]);
        field->m_onFocus = [onFocus, row] { onFocus(row); };
        field->m_onBlur = [onBlur, row] { onBlur(row); };
        onRelease(stage::ui::Helper::seekWidgetByName(root, labels[at]), [field] { field->openIME(); });
    }
}

void focusFormField(std::span<KVPCursorTextField* const> fields, int row, stage::Node* hint,
                    stage::Node* marker)
{
    for (std::size_t at = 0; at < fields.size(); ++at) {
        if (static_cast<int>(at) != row && fields[at] != nullptr && fields[at]->isCursorShown())
            fields[at]->blur();
    }
    hint->setVisible(false);
    if (marker != nullptr)
        marker->setVisible(true);
}

void blurFormField(KVPCursorTextField* field, stage::Node* hint, stage::Node* marker)
{
    if (marker != nullptr)
        marker->setVisible(false);
    if (field->getText().empty())
        hint->setVisible(true);
}
