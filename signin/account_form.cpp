/*
 * Picks the registration or reset form layout from the sign-in manager's language and server and
 * adds it to the page. It also places a hint sprite, and when the hint is wider than its area, a
 * ticker scheduled on the owner scrolls it.
 */
#include "signin/account_form.h"

#include <optional>

#include "platform/stage/cs_loader.h"
#include "platform/stage/sprite.h"
#include "shell/kvp_login_manager.h"
#include "shell/passport_names.h"

namespace {

constexpr float kHintX = 30;
constexpr float kHintWidth = 350;

std::optional<FormPlace> currentFormPlace()
{
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    const std::string language = signIn->getLanguage();
    const std::string server = signIn->getServer();
    // overseas comes only from the server and english only from the language; any other value
    // leaves that flag false.
    const FormPlace place{server == kServerAus || server == kServerMy, language == kLanguageEnglish};
    // Any language other than Chinese or English, or any server other than the Chinese, Australian
    // or Malaysian one, has no layout.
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
    // A layout that fails to load is returned as null and not added.
    if (root != nullptr)
        page->addChild(root);
    return root;
}

stage::Node* showScrollingHint(stage::Node* owner, stage::Node* panel, const std::string& picture, float y,
                               const std::string& tickerKey)
{
    auto* hint = stage::Sprite::create(picture);
    hint->setAnchorPoint(stage::Vec2(0, 0.5f));
    hint->setPosition(kHintX, y);
    panel->addChild(hint);
    // Only a hint wider than the 350-unit area gets the ticker.
    if (hint->getContentSize().width > kHintWidth) {
        owner->schedule(
            [hint](float) {
                const float x = hint->getPositionX();
                // Example: a hint 400 wide starting at x 30 moves left until x is -82, where the
                // sum 348 no longer exceeds 349. It then jumps to 355 and scrolls in again.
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
