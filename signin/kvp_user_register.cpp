/*
 * Runs the account registration page that opens over the login page: init loads the form layout
 * for the current place, finds the hint, wrong-mark and highlight nodes, builds the text fields,
 * fills the focus ring and wires touches and keys. The get-code and register actions both copy the
 * field texts into members, validate them with checkFields and send a passport request whose tag
 * lets onHttpResponse route the answer. A successful register answer leads to a sign-in with the
 * MD5 password, and the sign-in answer stores the session in KVPLoginManager, opens the child
 * choice and add-child pages on the parent and removes this page. Failure codes flash a row mark,
 * may stop the verification countdown and show a dialog. active_ is true from init until leave,
 * and code answers count only while it holds.
 */
#include "signin/kvp_user_register.h"

#include "formkit/form_fields.h"
#include "formkit/kvp_cursor_text_field.h"
#include "formkit/page_conventions.h"
#include "formkit/page_requests.h"
#include "platform/stage/director.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/http_response.h"
#include "platform/stage/log.h"
#include "platform/stage/ui_helper.h"
#include "platform/stage/user_default.h"
#include "shell/kvp_dialog_board.h"
#include "shell/kvp_login_manager.h"
#include "shell/md5.h"
#include "shell/passport_names.h"
#include "shell/screen_makers.h"
#include "shell/text_convert.h"
#include "signin/account_form.h"
#include "signin/account_requests.h"
#include "signin/account_rules.h"
#include "signin/kvp_agreement.h"
#include "signin/login_settings.h"

namespace {

using TouchType = stage::ui::Widget::TouchEventType;

// Tags given to sendPassportRequest; onHttpResponse compares answer.tag with them to route each
// answer.
const std::string kCodeTag = "UserRegisterMessage";
const std::string kRegisterTag = "UserRegister";
const std::string kLoginTag = "login";
// A success answer whose message equals this text flashes the account row, whatever its tag.
const std::string kPhoneAlreadyRegistered = "手机已注册";
constexpr float kFieldWidth = 1102;
constexpr float kCodeFieldWidth = 625;

}  // namespace

KVPUserRegister* KVPUserRegister::create()
{
    return stage::createObject<KVPUserRegister>();
}

KVPUserRegister::~KVPUserRegister() = default;

bool KVPUserRegister::init()
{
    if (!Layer::init())
        return false;
    // addFormLayout fills place_, whose overseas and english flags steer the layout, fields,
    // checks and request bodies below.
    root_ = addFormLayout(this, "UserRegister", place_);
    if (root_ == nullptr)
        return false;
    loadLayout();
    // The mail hint is required only on overseas places, the same condition under which
    // createFields makes a mail field.
    if (hints_[kAccountRow] == nullptr || hints_[kPasswordRow] == nullptr || hints_[kAgainRow] == nullptr ||
        hints_[kCodeRow] == nullptr || (place_.overseas && hints_[kMailRow] == nullptr))
        return false;
    createFields();
    fillFocusRing();
    registerHandlers();
    active_ = true;
    return true;
}

// Each row finds its hint as pointN and its wrong mark as lineWrongN; highlights tab0 to tab8 are
// indexed by focus stop and start hidden, as do all marks.
void KVPUserRegister::loadLayout()
{
    stage::Node* board = root_->seekByName("openNotebook");
    for (int row = 0; row < kRows; ++row) {
        hints_[row] = root_->seekByName("point" + std::to_string(row));
        marks_[row] = root_->seekByName("lineWrong" + std::to_string(row));
    }
    for (int number = 0; number < 9; ++number) {
        highlights_[number] = root_->seekByName("tab" + std::to_string(number));
        if (highlights_[number] != nullptr)
            highlights_[number]->setVisible(false);
    }
    for (stage::Node* mark : marks_) {
        if (mark != nullptr)
            mark->setVisible(false);
    }
    message_ = stage::ui::Helper::seekWidgetByName(root_, "message");
    register_ = stage::ui::Helper::seekWidgetByName(root_, "register");
    existingAccount_ = stage::ui::Helper::seekWidgetByName(root_, "existingAcount");
    agreement_ = stage::ui::Helper::seekWidgetByName(root_, "agreement");
    // The countdown drives the message button, which is also the get-code button.
    countdown_ = std::make_unique<VerificationCountdown>(this, message_, false);
    centreBoard(board);
    // English places add a scrolling point image inside panelPoint, kept as passwordHint_ for the
    // password stop.
    if (stage::Node* panel = root_->seekByName("panelPoint"); place_.english && panel != nullptr) {
        passwordHint_ =
            showScrollingHint(this, panel, "passport/image/login/userRegisterEn/point.png", 20, "point1");
    }
}

void KVPUserRegister::createFields()
{
    // Overseas pages register with a separate mail field and take a signed-digit account;
    // elsewhere the account field takes mail characters, so it holds either a phone number or a
    // mail address.
    if (place_.overseas)
        fields_[kMailRow] =
            makeFormField(hints_[kMailRow], 50, kFieldWidth, KVPCursorTextField::kMailCharacters);
    fields_[kAccountRow] = makeFormField(hints_[kAccountRow], 50, kFieldWidth,
                                         place_.overseas ? KVPCursorTextField::kSignedDigits
                                                         : KVPCursorTextField::kMailCharacters);
    // Limits: 50 characters for mail and account, 24 for both passwords, 6 for the code.
    fields_[kPasswordRow] =
        makeFormField(hints_[kPasswordRow], 24, kFieldWidth, KVPCursorTextField::kPassword);
    fields_[kAgainRow] = makeFormField(hints_[kAgainRow], 24, kFieldWidth, KVPCursorTextField::kPassword);
    fields_[kCodeRow] = makeFormField(hints_[kCodeRow], 6, kCodeFieldWidth, KVPCursorTextField::kDigitsToo);
    // Names and labels are indexed by row, in the same order as fields_.
    static constexpr const char* kNames[kRows] = {"mailField", "accountField", "passwordField", "againField",
                                                  "codeField"};
    static constexpr const char* kLabels[kRows] = {"Mail", "Account", "CreatePassword", "ReEnterPassword",
                                                   "Verify"};
    wireFormFields(root_, fields_, kNames, kLabels);
}

void KVPUserRegister::registerHandlers()
{
    if (agreement_ != nullptr) {
        // The agreement shrinks to 0.9 while pressed and opens only on ENDED; a cancel restores
        // the scale without opening it.
        agreement_->addTouchEventListener([this](stage::Ref*, TouchType type) {
            if (type == TouchType::BEGAN)
                agreement_->setScale(0.9f);
            if (type == TouchType::ENDED) {
                agreement_->setScale(1);
                openAgreement();
            }
            if (type == TouchType::CANCELED)
                agreement_->setScale(1);
        });
    }
    onRelease(message_, [this] { onGetCodeTouched(); });
    onRelease(register_, [this] { onRegisterTouched(); });
    onRelease(existingAccount_, [this] { leave(); });
    listenToKeys(
        this, [this](stage::EventKeyboard::KeyCode code, stage::Event* event) { onKeyPressed(code, event); });
    onMouseDownAnywhere(this, [this] { onMouseDown(); });
}

void KVPUserRegister::onMouseDown()
{
    // On the overseas servers the agreement's highlight outlives a mouse press, so Enter still
    // opens the agreement there.
    stage::Node* agreementMark = highlights_[kAgreementStop];
    const bool keep = place_.overseas && agreementMark != nullptr && agreementMark->isVisible();
    // keep is read before ring_.clear() so that the highlight can be shown again after it.
    ring_.clear();
    if (keep)
        agreementMark->setVisible(true);
}

// ---- Fields and focus

void KVPUserRegister::fillFocusRing()
{
    using Key = stage::EventKeyboard::KeyCode;
    std::vector<FocusStop> stops;
    // Domestic pages start at the account row, so the mail stop is left out; each row's stop
    // number is kMailStop plus the row, keeping the fields in Tab order.
    for (int row = place_.overseas ? kMailRow : kAccountRow; row < kRows; ++row) {
        stops.push_back(fieldStop(kMailStop + row, highlights_[row], fields_[row], hints_[row]));
        // The password stop also carries passwordHint_, which stays null except on English places.
        if (row == kPasswordRow)
            stops.back().hints.push_back(passwordHint_);
    }
    stops.push_back(buttonStop(kGetCodeStop, highlights_[kGetCodeStop], [this](Key) { onGetCodeTouched(); }));
    stops.push_back(
        buttonStop(kAgreementStop, highlights_[kAgreementStop], [this](Key) { openAgreement(); }));
    stops.push_back(
        buttonStop(kExistingAccountStop, highlights_[kExistingAccountStop], [this](Key) { leave(); }));
    stops.push_back(
        buttonStop(kRegisterStop, highlights_[kRegisterStop], [this](Key) { onRegisterTouched(); }));
    // Enter with no stop focused registers; Escape leaves the page.
    ring_.setStops(std::move(stops), kNoStop, [this](Key) { onRegisterTouched(); });
    ring_.setEscape([this] { leave(); });
    ring_.setWakingButtons({message_, register_, existingAccount_, agreement_});
}

// ---- Actions

void KVPUserRegister::copyFieldTexts()
{
    // Without a mail field, as on domestic pages, mail_ becomes empty.
    mail_ = fields_[kMailRow] != nullptr ? fields_[kMailRow]->getText() : std::string();
    account_ = fields_[kAccountRow]->getText();
    password_ = fields_[kPasswordRow]->getText();
    passwordAgain_ = fields_[kAgainRow]->getText();
    code_ = fields_[kCodeRow]->getText();
}

void KVPUserRegister::flashMark(int row)
{
    flashWrongMark(marks_[row]);
}

void KVPUserRegister::hideMark(int row)
{
    if (marks_[row] != nullptr)
        marks_[row]->setVisible(false);
}

// Checks run in row order and stop at the first failure, each hiding its row mark first and
// flashing it on failure, so at most one mark flashes per call. Servers other than Aus, My and
// Chinese skip the mail and account checks entirely.
bool KVPUserRegister::checkFields(bool withCode)
{
    const std::string server = KVPLoginManager::getInstance()->getServer();
    if (server == kServerAus || server == kServerMy) {
        hideMark(kMailRow);
        if (!matchesMailPattern(mail_)) {
            flashMark(kMailRow);
            return false;
        }
        hideMark(kAccountRow);
        // An empty account passes here; a non-empty one needs at least 6 bytes, so "12345" flashes
        // the account row.
        if (!account_.empty() && account_.size() < 6) {
            flashMark(kAccountRow);
            return false;
        }
    } else if (server == kServerChinese) {
        hideMark(kAccountRow);
        // accountKind_ is set only here, on Chinese servers, and later picks the request path and
        // the body fields.
        accountKind_ = chinaAccountKind(account_);
        if (!chinaAccountPasses(account_, accountKind_)) {
            flashMark(kAccountRow);
            return false;
        }
    }
    hideMark(kPasswordRow);
    if (!matchesPasswordPattern(password_)) {
        flashMark(kPasswordRow);
        return false;
    }
    hideMark(kAgainRow);
    if (passwordAgain_ != password_) {
        flashMark(kAgainRow);
        return false;
    }
    // withCode is false for the get-code action, which runs before any code exists.
    if (withCode) {
        hideMark(kCodeRow);
        // Counted in wide characters, not bytes: "123456" passes, while five digits flash the code
        // row.
        if (utf8ToWide(code_).size() != 6) {
            flashMark(kCodeRow);
            return false;
        }
    }
    return true;
}

void KVPUserRegister::onGetCodeTouched()
{
    // A tap while the countdown runs does nothing, not even the click sound.
    if (countdown_->isRunning())
        return;
    playClickSound();
    copyFieldTexts();
    if (!checkFields(false))
        return;
    // The request goes only with a countdown that began: a second tap can never send twice.
    if (countdown_->start(KVPLoginManager::getInstance()->getLanguage()))
        requestCode();
}

void KVPUserRegister::onRegisterTouched()
{
    playClickSound();
    copyFieldTexts();
    if (!checkFields(true))
        return;
    // The loading layer posted here is removed by onLoginAnswer or, for most failure codes, by
    // onFailure.
    postNotice(kNoticeCreateLoadingLayer);
    requestRegister();
}

void KVPUserRegister::openAgreement()
{
    playClickSound();
    if (auto* agreement = KVPAgreement::create())
        addChild(agreement);
}

void KVPUserRegister::leave()
{
    playClickSound();
    active_ = false;
    returnToLoginPage(this);
}

// ---- Requests and answers

void KVPUserRegister::requestCode()
{
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    JsonBody body;
    // The mail path is the default: overseas sends mail_, a domestic phone account uses the SMS
    // path with userName, and any other domestic account sends account_ as email.
    std::string path = kPassportSmsEmail;
    if (place_.overseas) {
        body.addString("email", mail_);
    } else if (accountKind_ == kAccountPhone) {
        path = kPassportSmsMessage;
        body.addString("userName", account_);
    } else {
        body.addString("email", account_);
    }
    body.addString("smsType", "1");
    body.addString("platformType", signIn->getPlatformType());
    sendPassportRequest(path, body, this, answerTo(this), kCodeTag);
}

void KVPUserRegister::requestRegister()
{
    JsonBody body;
    // Overseas sends both account and mail; domestic pages put the account in userName for a phone
    // kind and in mail otherwise, leaving the other key empty.
    if (place_.overseas) {
        body.addString("userName", account_);
        body.addString("mail", mail_);
    } else if (accountKind_ == kAccountPhone) {
        body.addString("userName", account_);
        body.addString("mail", "");
    } else {
        body.addString("userName", "");
        body.addString("mail", account_);
    }
    body.addString("password", password_);
    body.addString("smsType", "1");
    body.addString("code", code_);
    body.addString("platformType", KVPLoginManager::getInstance()->getPlatformType());
    sendPassportRequest(kPassportRegist, body, this, answerTo(this), kRegisterTag);
}

void KVPUserRegister::requestLogin()
{
    // password_ is replaced by its MD5 hex form; the sign-in uses the mail on overseas pages and
    // the account elsewhere.
    password_ = md5Hex(password_);
    requestSignIn(place_.overseas ? mail_ : account_, password_, this, answerTo(this));
}

void KVPUserRegister::onHttpResponse(stage::HttpClient*, stage::HttpResponse* response)
{
    // Null and non-200 responses are dropped with no dialog.
    if (response == nullptr || response->getResponseCode() != 200)
        return;
    const ServerAnswer answer = readServerAnswer(response);
    // Answers carry tokens: only the result is written down.
    stage::log("%s answered code %d", answer.tag.c_str(), answer.code);
    if (answer.code != 0) {
        onFailure(answer.code);
        return;
    }
    // Checked before the tag, so this message flashes the account row for any success answer.
    if (answer.message == kPhoneAlreadyRegistered) {
        flashMark(kAccountRow);
    } else if (answer.tag == kRegisterTag) {
        // The sign-in follows a register success only when both passwords still match; otherwise
        // the repeat row flashes.
        if (password_ == passwordAgain_) {
            requestLogin();
        } else {
            flashMark(kAgainRow);
        }
    } else if (answer.tag == kCodeTag) {
        // A code answer arriving after leave is ignored, so codeSent_ reflects only answers
        // received while the page is open.
        if (active_) {
            codeSent_ = true;
            hideMark(kCodeRow);
        }
    } else if (answer.tag == kLoginTag) {
        onLoginAnswer(answer);
    }
}

void KVPUserRegister::onLoginAnswer(const ServerAnswer& answer)
{
    postNotice(kNoticeRemoveLoadingLayer);
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    stage::UserDefault* settings = stage::UserDefault::getInstance();
    const RegionKeys keys = regionKeys(signIn->getServer());
    // A region that already remembers an account keeps it; the new account is stored only when
    // none is.
    if (settings->getStringForKey(keys.account).empty())
        settings->setStringForKey(keys.account, account_);
    // The token comes from the top level of the answer, the user fields from returnData.data.
    const JsonDocument data = jsonGetObject(jsonGetObject(answer.document, "returnData"), "data");
    signIn->setToken(jsonGetString(answer.document, "tokenId"));
    signIn->setUserId(jsonGetString(data, "_id"));
    const std::string mail = jsonGetString(data, "mail");
    const std::string phone = jsonGetString(data, "phone");
    signIn->setMail(mail);
    signIn->setPhone(phone);
    signIn->setAccountType(accountKindAfterSignIn(phone, mail, account_, signIn->getAccountType()));
    // A new account has no children yet, so the list is set empty.
    signIn->setChildren({});

    // keep holds this page across the removeFromParent call below while the method still runs.
    const stage::RefPtr<KVPUserRegister> keep(this);
    stage::Node* login = getParent();
    stage::Layer* choice = makeScreen(screenMakers().childChoice, "childChoice");
    // The parent is the login page: its notebook is shown again, the child choice opens on it and
    // the add-child page over the choice. Without a parent or a child choice the page is still
    // removed.
    if (login != nullptr && choice != nullptr) {
        if (stage::Node* notebook = login->findByPath("RootNode/Panel/notebook"))
            notebook->setVisible(true);
        login->addChild(choice);
        if (stage::Layer* addChild = makeScreen(screenMakers().addChild, "addChild"))
            choice->addChild(addChild);
    }
    removeFromParent();
}

void KVPUserRegister::onFailure(int code)
{
    // By default the dialog shows -1 with the raw code as extra; the listed codes show themselves,
    // except 7 and 1000, which may be changed.
    int shown = code;
    int extra = -1;
    bool removeLoading = true;
    switch (code) {
    // Code 5 keeps the loading layer and flashes the mail row on overseas pages, the account row
    // on domestic ones.
    case 5:
        countdown_->stop();
        flashMark(place_.overseas ? kMailRow : kAccountRow);
        removeLoading = false;
        break;
    case 6:
        flashMark(kCodeRow);
        break;
    case 7:
        countdown_->stop();
        flashMark(kCodeRow);
        // Shown as 8 when no code answer has been received on this page yet.
        shown = codeSent_ ? 7 : 8;
        break;
    case 1000:
        // A domestic account of neither kind returns at once: no mark, no dialog, no loading
        // removal, and the countdown keeps running.
        if (!place_.overseas && accountKind_ == kAccountNeither)
            return;
        countdown_->stop();
        flashMark(kAccountRow);
        // Domestic mail accounts are shown as 1001; all others keep 1000.
        shown = !place_.overseas && accountKind_ == kAccountMail ? 1001 : 1000;
        break;
    case 1001:
        countdown_->stop();
        if (place_.overseas)
            flashMark(kMailRow);
        break;
    case -1:
        countdown_->stop();
        flashMark(kCodeRow);
        break;
    case -4:
    case -5:
        countdown_->stop();
        break;
    default:
        shown = -1;
        extra = code;
        break;
    }
    if (removeLoading)
        postNotice(kNoticeRemoveLoadingLayer);
    // The focus ring is cleared before the dialog opens.
    ring_.clear();
    if (auto* dialog = KVPDialogBoard::create(shown, extra))
        addChild(dialog);
}
