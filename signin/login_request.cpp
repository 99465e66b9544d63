// The network half of the login page: the login request, the child-list request that follows
// a successful login, and the one answer handler of both.
#include "formkit/page_requests.h"
#include "platform/stage/http_response.h"
#include "platform/stage/log.h"
#include "platform/stage/notification_center.h"
#include "platform/stage/user_default.h"
#include "shell/child_list.h"
#include "shell/kvp_dialog_board.h"
#include "shell/kvp_login_manager.h"
#include "shell/passport_names.h"
#include "shell/screen_makers.h"
#include "shell/server_answer.h"
#include "signin/account_requests.h"
#include "signin/account_rules.h"
#include "signin/kvp_login_layer.h"
#include "signin/login_settings.h"
#include "signin/remembered_password.h"

namespace {

// The tag that onHttpResponse compares with answer.tag to send a successful answer to
// onLoginAnswer.
const std::string kLoginTag = "login";

}  // namespace

void KVPLoginLayer::sendLogin()
{
    // Login stays disabled until an answer arrives; the non-200 path, the error-code path and
    // onLoginAnswer enable it again, so another tap cannot send a second sign-in meanwhile.
    login_->setTouchEnabled(false);
    requestSignIn(m_userName, m_password, this, answerTo(this));
}

void KVPLoginLayer::sendChildrenList()
{
    // Called from onLoginAnswer once the token and user id are stored on the login manager. Its
    // answer comes back through the same onHttpResponse.
    requestChildList(this, answerTo(this));
}

void KVPLoginLayer::setButtonsTouchable(bool touchable)
{
    login_->setTouchEnabled(touchable);
    // register_ may be null, whereas login_ is used without a check.
    if (register_ != nullptr)
        register_->setTouchEnabled(touchable);
}

void KVPLoginLayer::onHttpResponse(stage::HttpClient*, stage::HttpResponse* response)
{
    if (response == nullptr)
        return;
    stage::log("response code %ld", response->getResponseCode());
    // Any HTTP status other than 200 only logs and enables the buttons again; no dialog is shown
    // and no mark flashes.
    if (response->getResponseCode() != 200) {
        stage::log("response failed");
        stage::log("error buffer:%s", response->getErrorBuffer().c_str());
        setButtonsTouchable(true);
        return;
    }
    const ServerAnswer answer = readServerAnswer(response);
    // A non-zero answer code is an account error. Codes 1, 2, 1000 and 3 flash the account mark,
    // the password mark or both, and are shown by their own code. Any other code goes to the
    // dialog as extra with -1 shown, so code 7 gives KVPDialogBoard::create(-1, 7).
    if (answer.code != 0) {
        setButtonsTouchable(true);
        int shownCode = answer.code;
        int extra = -1;
        switch (answer.code) {
        case 1:
            flashAccountMark();
            flashPasswordMark();
            break;
        case 2:
        case 1000:
            flashAccountMark();
            break;
        case 3:
            flashPasswordMark();
            break;
        default:
            shownCode = -1;
            extra = answer.code;
            break;
        }
        postNotice(kNoticeRemoveLoadingLayer);
        closeAllFields();
        if (auto* dialog = KVPDialogBoard::create(shownCode, extra))
            addChild(dialog);
        return;
    }
    // A successful answer is routed by its tag; any other tag leaves the buttons as they are.
    if (answer.tag == kLoginTag) {
        onLoginAnswer(answer.document);
    } else if (answer.tag == kChildrenListTag) {
        // The body is built from data() and size(), because the byte vector need not end with a
        // zero.
        const std::vector<char>& data = response->getResponseData();
        onChildrenListAnswer(std::string(data.data(), data.size()).c_str());
    }
}

void KVPLoginLayer::onLoginAnswer(const JsonDocument& answer)
{
    login_->setTouchEnabled(true);
    stage::UserDefault* settings = stage::UserDefault::getInstance();
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    const RegionKeys keys = regionKeys(signIn->getServer());
    // A null remember box counts as unticked.
    if (rememberBox_ != nullptr && rememberBox_->isSelected()) {
        settings->setBoolForKey(kRememberKey, true);
        settings->setStringForKey(keys.account, m_userName);
        settings->setStringForKey(keys.password, protectPassword(m_password));
    } else {
        // The box may have been unticked without its event: nothing of this sign-in stays remembered.
        settings->setBoolForKey(kRememberKey, false);
        // Only the password is emptied; the region's remembered account name stays.
        settings->setStringForKey(keys.password, "");
    }
    // The user fields sit under returnData.data, while tokenId is read from the top level of the
    // answer.
    const JsonDocument data = jsonGetObject(jsonGetObject(answer, "returnData"), "data");
    const std::string phone = jsonGetString(data, "phone");
    const std::string mail = jsonGetString(data, "mail");
    signIn->setPhone(phone);
    signIn->setMail(mail);
    signIn->setToken(jsonGetString(answer, "tokenId"));
    signIn->setUserId(jsonGetString(data, "_id"));
    signIn->setAccountType(accountKindAfterSignIn(phone, mail, m_userName, signIn->getAccountType()));
    // The child-list request goes out before the marks are hidden; its answer arrives later
    // through onHttpResponse.
    sendChildrenList();
    hideAccountMark();
    hidePasswordMark();
}

void KVPLoginLayer::onChildrenListAnswer(const std::string& body)
{
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    signIn->setChildren(parseChildList(body));
    if (stage::Layer* choice = makeScreen(screenMakers().childChoice, "childChoice"))
        addChild(choice);
    notebook_->setVisible(false);
    // Unless onLoginAnswer set the remember flag, the password field is emptied once the child
    // choice is shown.
    if (!stage::UserDefault::getInstance()->getBoolForKey(kRememberKey))
        emptyPasswordField();
    // With children in the list, no loading-removal notice is posted here.
    if (signIn->getChildren().empty()) {
        postNotice(kNoticeRemoveLoadingLayer);
    }
}
