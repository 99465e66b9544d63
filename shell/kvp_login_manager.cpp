/*
 * Plays the click sound through the engine, builds sign-in server addresses from the store's
 * region key and sends sign-in requests through the shared JSON POST helper.
 */
#include "shell/kvp_login_manager.h"

#include "platform/stage/http_client.h"
#include "shell/internal/json_post.h"
#include "shell/passport_names.h"
#include "shell/sound_players.h"

void PlatformPlayEffect::play(const std::string& path)
{
    playEffect(path);
}

// ownPlayEffect_ is declared before playEffect_, so it already exists when playEffect_ is pointed
// at it, and the store starts with a usable player.
KVPLoginManager::KVPLoginManager()
    : ownPlayEffect_(std::make_unique<PlatformPlayEffect>())
    , playEffect_(ownPlayEffect_.get())
{
}

KVPLoginManager* KVPLoginManager::getInstance()
{
    static KVPLoginManager instance;
    return &instance;
}

std::string passportUrl(const std::string& path)
{
    const std::string server = KVPLoginManager::getInstance()->getServer();
    // Keys are compared exactly, so "serverchinese" or an empty key gives an empty address.
    if (server == kServerChinese)
        return kPassportBaseChina() + path;
    if (server == kServerAus)
        return kPassportBaseAus() + path;
    if (server == kServerMy)
        return kPassportBaseMy() + path;
    return {};
}

void sendPassportRequest(const std::string& path, const JsonBody& body, stage::Ref* target,
                         const stage::HttpResponseCallback& callback, const std::string& tag,
                         PassportTimeouts timeouts)
{
    shell_internal::sendJsonPost(passportUrl(path), body.toString(), target, callback, tag);
    if (timeouts == PassportTimeouts::SignIn) {
        stage::HttpClient* client = stage::HttpClient::getInstance();
        client->setTimeoutForConnect(kSignInTimeoutSeconds);
        client->setTimeoutForRead(kSignInTimeoutSeconds);
    }
}
