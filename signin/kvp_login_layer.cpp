#include "signin/kvp_login_layer.h"

#include "platform/stage/cs_loader.h"
#include "platform/stage/user_default.h"
#include "shell/kvp_login_manager.h"
#include "shell/passport_names.h"

namespace {

const std::string kLanguageKey = "Language";

}  // namespace

KVPLoginLayer* KVPLoginLayer::create()
{
    return stage::createObject<KVPLoginLayer>();
}

bool KVPLoginLayer::init()
{
    if (!Layer::init())
        return false;
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    signIn->setSignedIn(true);

    stage::UserDefault* settings = stage::UserDefault::getInstance();
    std::string language = settings->getStringForKey(kLanguageKey);
    if (language != kLanguageChinese && language != kLanguageEnglish) {
        language = kLanguageChinese;
        settings->setStringForKey(kLanguageKey, language);
    }
    signIn->setLanguage(language);

    stage::Node* root = stage::CSLoader::createNode(
        language == kLanguageChinese ? "passport/KovaPassport.csb" : "passport/KovaPassportEn.csb");
    if (root == nullptr)
        return false;
    root->setName("RootNode");
    addChild(root);
    return true;
}
