/*
 * Sends one sign-in request: a JSON body of the account, the password already in its wire form,
 * the platform type from the login manager and role "2", posted to the passport login path with
 * the sign-in time-outs, its answer going to callback with target.
 */
#include "signin/account_requests.h"

#include "shell/kvp_login_manager.h"
#include "shell/passport_names.h"

void requestSignIn(const std::string& userName, const std::string& passwordWireForm, stage::Ref* target,
                   const stage::HttpResponseCallback& callback)
{
    JsonBody body;
    body.addString("userName", userName);
    body.addString("password", passwordWireForm);
    body.addString("platformType", KVPLoginManager::getInstance()->getPlatformType());
    body.addString("role", "2");
    sendPassportRequest(kPassportLogin, body, target, callback, "login", PassportTimeouts::SignIn);
}
