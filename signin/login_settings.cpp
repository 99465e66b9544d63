/*
 * Maps a server region to its pair of user-default key names, and empties the remembered password
 * under each of the three known regions' keys.
 */
#include "signin/login_settings.h"

#include "platform/stage/user_default.h"
#include "shell/passport_names.h"

RegionKeys regionKeys(const std::string& server)
{
    if (server == kServerChinese)
        return {"AccountChina", "PasswordChina"};
    if (server == kServerAus)
        return {"AccountAus", "PasswordAus"};
    if (server == kServerMy)
        return {"AccountMy", "PasswordMy"};
    return {};
}

void forgetRememberedPasswords()
{
    stage::UserDefault* settings = stage::UserDefault::getInstance();
    for (const std::string& server : {kServerChinese, kServerAus, kServerMy}) {
        settings->setStringForKey(regionKeys(server).password, "");
    }
}
