/*
 * Runs the password reset form built from the "ForgetPassword" layout: per-step hint and
 * wrong-mark nodes, seven tab highlights, four fields and a focus ring over fields and buttons.
 * Asking for a code goes onGetCodeClicked, checkInputs without the code, the countdown, then
 * requestCode; resetting goes onResetClicked, checkInputs with the code, a loading notice, then
 * requestReset. Both answers come back through onHttpResponse and are told apart by their tag; a
 * non-zero answer code goes to onFailure, which picks a dialog to show. The copied field texts and
 * accountKind_ are shared by the checks, the requests and the answer handling.
 */
#include "signin/kvp_forget_password.h"

#include <algorithm>

#include "formkit/form_fields.h"
#include "formkit/kvp_cursor_text_field.h"
#include "formkit/page_conventions.h"
#include "formkit/page_requests.h"
#include "platform/stage/director.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/http_response.h"
#include "platform/stage/log.h"
#include "platform/stage/ui_helper.h"
#include "shell/kvp_dialog_board.h"
#include "shell/kvp_login_manager.h"
#include "shell/passport_names.h"
#include "shell/server_answer.h"
#include "shell/text_convert.h"
#include "signin/account_form.h"
#include "signin/account_rules.h"

namespace {

const std::string kCodeTag = "ForgetPasswordMessage";
const std::string kResetTag = "ForgetPassword";
constexpr float kFieldWidth = 1102;
constexpr float kCodeFieldWidth = 624;

}  // namespace

KVPForgetPassword* KVPForgetPassword::create()
{
    return stage::createObject<KVPForgetPassword>();
}

bool KVPForgetPassword::init()
{
    if (!Layer::init())
        return false;
    root_ = addFormLayout(this, "ForgetPassword", place_);
    if (root_ == nullptr)
        return false;
    loadLayout();
    // The fields are placed on the four hint nodes, so a layout lacking any of them fails init.
    if (std::ranges::find(hints_, nullptr) != hints_.end())
        return false;
    createFields();
    fillFocusRing();
    registerTouchHandlers();
    listenToKeys(
        this, [this](stage::EventKeyboard::KeyCode code, stage::Event* event) { onKeyPressed(code, event); });
    active_ = true;
    return true;
}

void KVPForgetPassword::loadLayout()
{
    for (int step = 0; step < kSteps; ++step) {
        hints_[step] = root_->seekByName("point" + std::to_string(step + 1));
        marks_[step] = root_->seekByName("lineWrong" + std::to_string(step + 1));
        if (marks_[step] != nullptr)
            marks_[step]->setVisible(false);
    }
    // The seven highlights follow the Tab order: the four fields, then get-code, back and reset.
    for (int number = 0; number < 7; ++number) {
        highlights_[number] = root_->seekByName("tab" + std::to_string(number + 1));
        if (highlights_[number] != nullptr)
            highlights_[number]->setVisible(false);
    }
    message_ = stage::ui::Helper::seekWidgetByName(root_, "message");
    back_ = stage::ui::Helper::seekWidgetByName(root_, "back");
    reset_ = stage::ui::Helper::seekWidgetByName(root_, "resetPassword");
    countdown_ = std::make_unique<VerificationCountdown>(this, message_, true);
    // The scrolling password hint exists only in English with a "panelPoint" node; otherwise
    // passwordHint_ stays null.
    if (stage::Node* panel = root_->seekByName("panelPoint"); place_.english && panel != nullptr) {
        passwordHint_ =
            showScrollingHint(this, panel, "passport/image/login/forgetPasswordEn/point.png", 25, "point1");
    }
    centreBoard(root_->seekByName("openNotebook"));
}

void KVPForgetPassword::createFields()
{
    fields_[kAccount] = makeFormField(hints_[kAccount], 50, kFieldWidth, KVPCursorTextField::kMailCharacters);
    fields_[kPassword] = makeFormField(hints_[kPassword], 24, kFieldWidth, KVPCursorTextField::kPassword);
    fields_[kAgain] = makeFormField(hints_[kAgain], 24, kFieldWidth, KVPCursorTextField::kPassword);
    // The code field is narrower than the other three and takes digits.
    fields_[kCode] = makeFormField(hints_[kCode], 6, kCodeFieldWidth, KVPCursorTextField::kDigitsToo);
    static constexpr const char* kNames[kSteps] = {"accountField", "passwordField", "againField",
                                                   "codeField"};
    static constexpr const char* kLabels[kSteps] = {"Account", "CreatePassword", "ReEnterPassword", "Verify"};
    wireFormFields(root_, fields_, kNames, kLabels);
}

void KVPForgetPassword::registerTouchHandlers()
{
    onMouseDownAnywhere(this, [this] { ring_.clear(); });
    onRelease(message_, [this] { onGetCodeClicked(); });
    onRelease(back_, [this] { leave(); });
    onRelease(reset_, [this] { onResetClicked(); });
}

// ---- Fields and focus

void KVPForgetPassword::fillFocusRing()
{
    using Key = stage::EventKeyboard::KeyCode;
    std::vector<FocusStop> stops;
    for (int step = 0; step < kSteps; ++step)
        stops.push_back(fieldStop(kAccountStop + step, highlights_[step], fields_[step], hints_[step]));
    // The password stop also carries the scrolling hint, null when it was not made.
    stops[kPassword].hints.push_back(passwordHint_);
    stops.push_back(buttonStop(kGetCodeStop, highlights_[4], [this](Key) { onGetCodeClicked(); }));
    stops.push_back(buttonStop(kBackStop, highlights_[5], [this](Key) { leave(); }));
    stops.push_back(buttonStop(kResetStop, highlights_[6], [this](Key) { onResetClicked(); }));
    // The ring starts with no stop focused.
    ring_.setStops(std::move(stops), kNoStop);
    ring_.setEscape([this] { leave(); });
    ring_.setWakingButtons({message_, back_, reset_});
}

// ---- Actions

void KVPForgetPassword::copyFieldTexts()
{
    // Every check and request works on this snapshot; password_ and passwordAgain_ stay for the
    // comparison made again when the reset answer comes.
    account_ = fields_[kAccount]->getText();
    password_ = fields_[kPassword]->getText();
    passwordAgain_ = fields_[kAgain]->getText();
    code_ = fields_[kCode]->getText();
}

// The mainland server's account kind: 2 e-mail, 1 phone, 3 neither (false).
bool KVPForgetPassword::classifyAccount()
{
    accountKind_ = chinaAccountKind(account_);
    return accountKind_ != kAccountNeither;
}

bool KVPForgetPassword::checkInputs(bool withCode)
{
    const std::string server = KVPLoginManager::getInstance()->getServer();
    const auto fail = [this](int step) {
        flashWrongMark(marks_[step]);
        return false;
    };
    // Each mark is hidden just before its test, and tests stop at the first failure, so only the
    // first wrong field flashes.
    if (marks_[kAccount] != nullptr)
        marks_[kAccount]->setVisible(false);
    // The Australian and Malaysian servers need an e-mail address; a server other than the three
    // named skips the account test.
    if (server == kServerAus || server == kServerMy) {
        if (!matchesMailPattern(account_))
            return fail(kAccount);
    } else if (server == kServerChinese) {
        // Sets accountKind_ for the requests and onFailure; the return is not needed, since
        // chinaAccountPasses refuses neither.
        classifyAccount();
        if (!chinaAccountPasses(account_, accountKind_))
            return fail(kAccount);
    }
    for (int step : {kPassword, kAgain, kCode}) {
        if (marks_[step] != nullptr)
            marks_[step]->setVisible(false);
    }
    if (!matchesPasswordPattern(password_))
        return fail(kPassword);
    if (passwordAgain_ != password_)
        return fail(kAgain);
    // The code is counted in wide characters, so six are needed: "12345" fails.
    if (withCode && utf8ToWide(code_).size() < 6)
        return fail(kCode);
    return true;
}

void KVPForgetPassword::onGetCodeClicked()
{
    // While the countdown runs a tap does nothing at all, not even the click.
    if (countdown_->isRunning())
        return;
    playClickSound();
    copyFieldTexts();
    // Without the code: the code field is not tested before asking for one.
    if (!checkInputs(false))
        return;
    if (message_ != nullptr)
        message_->setTouchEnabled(false);
    // Overseas the account must be an e-mail address; on the mainland classifyAccount also sets
    // accountKind_, which decides the request's path.
    const bool sendable = place_.overseas ? matchesMailPattern(account_) : classifyAccount();
    if (!sendable) {
        flashWrongMark(marks_[kAccount]);
        return;
    }
    if (marks_[kAccount] != nullptr)
        marks_[kAccount]->setVisible(false);
    // The request goes only with a countdown that began: a second tap can never send twice.
    if (countdown_->start(KVPLoginManager::getInstance()->getLanguage()))
        requestCode();
}

void KVPForgetPassword::onResetClicked()
{
    playClickSound();
    copyFieldTexts();
    if (!checkInputs(true))
        return;
    // The loading notice is removed again by a successful reset or in onFailure.
    postNotice(kNoticeCreateLoadingLayer);
    requestReset();
}

void KVPForgetPassword::leave()
{
    playClickSound();
    // active_ false makes onHttpResponse drop any answer that comes after leaving.
    active_ = false;
    returnToLoginPage(this);
}

// ---- Requests and answers

void KVPForgetPassword::requestCode()
{
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    JsonBody body;
    std::string path = kPassportSmsEmail;
    // Three bodies: overseas, the e-mail goes to the mail path with an empty user name; a mainland
    // phone goes to the message path with the token; a mainland e-mail goes to the mail path with
    // an empty phone.
    if (place_.overseas) {
        body.addString("userName", "");
        body.addString("email", account_);
    } else if (accountKind_ == kAccountPhone) {
        path = kPassportSmsMessage;
        body.addString("userName", account_);
        body.addString("tokenId", signIn->getToken());
    } else {
        body.addString("email", account_);
        body.addString("phone", "");
    }
    body.addString("smsType", "6");
    body.addString("platformType", signIn->getPlatformType());
    sendPassportRequest(path, body, this, answerTo(this), kCodeTag);
}

void KVPForgetPassword::requestReset()
{
    // Reset stays disabled while the request is out; a success or failure codes 2, 6 and 7 enable
    // it again.
    if (reset_ != nullptr)
        reset_->setTouchEnabled(false);
    // A mainland phone account goes as userName with an empty mail; every other account goes as
    // mail with an empty userName.
    const bool phone = !place_.overseas && accountKind_ == kAccountPhone;
    JsonBody body;
    body.addString("userName", phone ? account_ : "");
    body.addString("mail", phone ? "" : account_);
    body.addString("newPassword", password_);
    body.addString("smsType", "6");
    body.addString("code", code_);
    body.addString("platformType", KVPLoginManager::getInstance()->getPlatformType());
    sendPassportRequest(kPassportResetPasswd, body, this, answerTo(this), kResetTag);
}

void KVPForgetPassword::onHttpResponse(stage::HttpClient*, stage::HttpResponse* response)
{
    // A null answer, a status other than 200 or an answer after leaving is dropped without any
    // message.
    if (response == nullptr || response->getResponseCode() != 200 || !active_)
        return;
    const ServerAnswer answer = readServerAnswer(response);
    stage::log("%s answered code %d", answer.tag.c_str(), answer.code);
    if (answer.code != 0) {
        onFailure(answer.code);
        return;
    }
    if (answer.tag == kResetTag) {
        // The copied texts are compared again; they matched at the check, so this fails only if a
        // later copy changed them.
        if (password_ != passwordAgain_) {
            flashWrongMark(marks_[kAgain]);
            return;
        }
        if (reset_ != nullptr)
            reset_->setTouchEnabled(true);
        for (int step : {kAgain, kAccount}) {
            if (marks_[step] != nullptr)
                marks_[step]->setVisible(false);
        }
        postNotice(kNoticeRemoveLoadingLayer);
        returnToLoginPage(this);
    } else if (answer.tag == kCodeTag) {
        // onFailure reads this to tell a code 7 before any code was sent from one after.
        codeSent_ = true;
        if (marks_[kCode] != nullptr)
            marks_[kCode]->setVisible(false);
    }
}

void KVPForgetPassword::onFailure(int code)
{
    // The dialog shows the server's code unless a case below changes it; extra stays -1 except in
    // the default case.
    int shown = code;
    int extra = -1;
    switch (code) {
    // Code 2 flags the account and stops the countdown, so a new code can be asked at once.
    case 2:
        if (reset_ != nullptr)
            reset_->setTouchEnabled(true);
        flashWrongMark(marks_[kAccount]);
        countdown_->stop();
        break;
    case 6:
    case 7:
        if (reset_ != nullptr)
            reset_->setTouchEnabled(true);
        flashWrongMark(marks_[kCode]);
        // A code 7 before any code was sent shows dialog 8 instead.
        if (code == 7 && !codeSent_)
            shown = 8;
        break;
    // Code 1000 shows 1001 in English or for a mail account and 1000 for a phone account; with
    // neither kind it returns at once, with no dialog and the loading notice left as it is.
    case 1000:
        flashWrongMark(marks_[kAccount]);
        if (place_.english) {
            shown = 1001;
        } else if (accountKind_ == kAccountMail) {
            shown = 1001;
        } else if (accountKind_ != kAccountPhone) {
            return;
        }
        break;
    case -1:
        flashWrongMark(marks_[kCode]);
        break;
    case -4:
    case -5:
        break;
    // Any other code shows dialog -1 with the server's code as extra.
    default:
        shown = -1;
        extra = code;
        break;
    }
    postNotice(kNoticeRemoveLoadingLayer);
    // Field focus is cleared before the dialog is added over the page.
    ring_.clear();
    if (auto* dialog = KVPDialogBoard::create(shown, extra))
        addChild(dialog);
}
