/*
 * Both requests build a JSON body from the sign-in singleton's token and platform type and pass it
 * to sendPassportRequest with a tag, so each answer comes back to the page's single handler.
 */
#include "formkit/page_requests.h"

#include "platform/stage/notification_center.h"
#include "shell/kvp_login_manager.h"
#include "shell/passport_names.h"

namespace {

constexpr int kSessionEndedCode = 4;

}  // namespace

void requestChildList(stage::Ref* target, const stage::HttpResponseCallback& callback)
{
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    JsonBody body;
    body.addString("id", signIn->getUserId());
    body.addString("tokenId", signIn->getToken());
    body.addString("platformType", signIn->getPlatformType());
    // The fixed tag lets onHttpResponse tell the list apart from picture answers, whose tag the
    // caller chooses.
    sendPassportRequest(kPassportListSelectChildren, body, target, callback, kChildrenListTag);
}

void requestChildPicture(const std::string& pictureKey, stage::Ref* target,
                         const stage::HttpResponseCallback& callback, const std::string& tag)
{
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    JsonBody body;
    body.addString("ico", pictureKey);
    body.addString("tokenId", signIn->getToken());
    body.addString("platformType", signIn->getPlatformType());
    sendPassportRequest(kPassportGetIconBase, body, target, callback, tag);
}

KVPDialogBoard* failedAnswerDialog(int code)
{
    // Code 4 becomes create(4, -1) and code 7 becomes create(-1, 7): the session code goes in the
    // first slot, any other code in the second.
    return code == kSessionEndedCode ? KVPDialogBoard::create(kSessionEndedCode, -1)
                                     : KVPDialogBoard::create(-1, code);
}

void postNotice(const std::string& name)
{
    stage::NotificationCenter::getInstance()->postNotification(name);
}
