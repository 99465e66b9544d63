/*
 * Runs the add-child form from its layout through to the server. init finds the layout's nodes,
 * makes the text fields on their hints, builds the focus ring and binds touches and keys, in that
 * order. Submitting copies the fields into the m_ members, checks them, posts the loading notice
 * and sends the add request; a successful answer asks for the child list, whose answer stores the
 * children in KVPLoginManager and moves to the child choice. Asking for a code runs the same
 * checks without the code, starts the countdown and sends the code request. Answers are routed by
 * their tag, and the head picture is shared with the picture editor through KVPLoginManager and
 * the update-head notice.
 */
#include "profiles/kvp_add_user.h"

#include <algorithm>

#include "formkit/account_kinds.h"
#include "formkit/form_fields.h"
#include "formkit/kvp_cursor_text_field.h"
#include "formkit/page_conventions.h"
#include "formkit/page_requests.h"
#include "platform/stage/base64.h"
#include "platform/stage/director.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/file_utils.h"
#include "platform/stage/http_response.h"
#include "platform/stage/notification_center.h"
#include "platform/stage/texture_cache.h"
#include "platform/stage/ui_helper.h"
#include "profiles/child_form_parts.h"
#include "profiles/child_rules.h"
#include "profiles/kvp_user_select.h"
#include "profiles/picture_choice.h"
#include "profiles/profile_notices.h"
#include "shell/child_list.h"
#include "shell/kvp_dialog_board.h"
#include "shell/kvp_login_manager.h"
#include "shell/passport_names.h"
#include "shell/server_answer.h"
#include "shell/text_convert.h"

namespace {

using TouchType = stage::ui::Widget::TouchEventType;

// The request tags come back in ServerAnswer::tag and decide which branch of onHttpResponse
// handles an answer.
const std::string kAddTag = "AddUser";
const std::string kCodeTag = "AddUserMessage";
const std::string kDefaultHead = "passport/image/login/addUser/head.png";
constexpr float kFieldFontSize = 50;

}  // namespace

KVPAddUser* KVPAddUser::create()
{
    return stage::createObject<KVPAddUser>();
}

KVPAddUser::~KVPAddUser()
{
    stage::NotificationCenter::getInstance()->removeAllObservers(this);
}

bool KVPAddUser::init()
{
    if (!Layer::init())
        return false;
    root_ = addLanguageLayout(this, "passport/AddUser");
    if (root_ == nullptr)
        return false;
    buildForm();
    // Every hint must exist before createTextFields, which reads the code hint's width and builds
    // each field on its hint.
    if (std::ranges::find(hints_, nullptr) != hints_.end())
        return false;
    createTextFields();
    fillFocusRing();
    bindControls();
    listenToKeys(
        this, [this](stage::EventKeyboard::KeyCode code, stage::Event* event) { onKeyPressed(code, event); });
    // onHttpResponse reads this flag; close clears it so a late code answer no longer changes the
    // form.
    m_formOpen = true;
    return true;
}

bool KVPAddUser::hasChildren() const
{
    return !KVPLoginManager::getInstance()->getChildren().empty();
}

void KVPAddUser::buildForm()
{
    // The names follow the Field order, so hints_[kCode] is the "message" node.
    static const char* kHints[kFields] = {"name", "year", "month", "day", "message"};
    for (int field = 0; field < kFields; ++field)
        hints_[field] = root_->seekByName(kHints[field]);
    headButton_ = stage::ui::Helper::seekWidgetByName(root_, "headBtn");
    codeButton_ = stage::ui::Helper::seekWidgetByName(root_, "messageBtn");
    backButton_ = stage::ui::Helper::seekWidgetByName(root_, "back");
    addButton_ = stage::ui::Helper::seekWidgetByName(root_, "add");
    head_ = dynamic_cast<stage::Sprite*>(root_->seekByName("head"));
    sexChoice_ = findSexChoice(root_);
    // The shared helper fills the first four marks and six markers; the code mark and markers 6 to
    // 9 (code field, code button, back, add) are looked up here.
    findChildFormMarks(root_, headButton_, std::span(marks_).first<4>(), std::span(markers_).first<6>());
    marks_[kCode] = root_->seekByName("lineWrong3");
    markers_[6] = root_->seekByName("tab5");
    markers_[7] = root_->seekByName("tab6");
    markers_[8] = root_->seekByName("tab7");
    markers_[9] = root_->seekByName("tab8");

    // Man is shown as chosen while m_sexChoice stays at 2; copyFields turns any non-zero choice
    // into '1', so an untouched form sends the man value, matching the ticked box.
    if (sexChoice_.manBox != nullptr)
        sexChoice_.manBox->setSelected(true);
    for (stage::Node* marker : markers_) {
        if (marker != nullptr)
            marker->setVisible(false);
    }
    centreBoard(root_->seekByName("openNotebook"));
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    if (signIn->getServer() == kServerChinese)
        m_codeKind = signIn->getAccountType() == kAccountMail ? 2 : 1;
    // The children count is read once here, so the code row's visibility is fixed for the life of
    // the form, while the checks below read it again on each call.
    if (!hasChildren()) {
        // The first child of an account needs no verification code.
        if (codeButton_ != nullptr)
            codeButton_->setVisible(false);
        if (stage::Node* row = root_->seekByName("yanzhengma"))
            row->setVisible(false);
    }
    stage::NotificationCenter::getInstance()->addObserver(
        this, [this](stage::Ref*) { onUpdateHead(); }, kNoticeUpdateHead, nullptr);
    // This hides the wrong marks; the markers were hidden by the loop above.
    hideMarkers();
    // A child added without a chosen picture gets the default one.
    const std::vector<std::uint8_t> picture = stage::FileUtils::getInstance()->getDataFromFile(kDefaultHead);
    signIn->setHeadImageData(stage::base64Encode(picture));
    countdown_ = std::make_unique<VerificationCountdown>(this, codeButton_, false);
}

void KVPAddUser::createTextFields()
{
    // This hint is non-null, as init checks before calling; the code field takes its hint's width.
    const float codeWidth = hints_[kCode]->getContentSize().width;
    const struct {
        int maxLength;
        float width;
        int mode;
    } kSpecs[kFields] = {
        {9, 800, KVPCursorTextField::kAnyText},         {4, 180, KVPCursorTextField::kDigits},
        {2, 100, KVPCursorTextField::kDigits},          {2, 100, KVPCursorTextField::kDigits},
        {6, codeWidth, KVPCursorTextField::kDigitsToo},
    };
    for (int field = 0; field < kFields; ++field) {
        fields_[field] = makeFormField(hints_[field], kSpecs[field].maxLength, kSpecs[field].width,
                                       kSpecs[field].mode, kFieldFontSize);
    }
    static constexpr const char* kNames[kFields] = {"nameField", "yearField", "monthField", "dayField",
                                                    "codeField"};
    static constexpr const char* kRegions[kFields] = {
        "NameClickRegion", "YearClickRegion", "MonthClickRegion", "DayClickRegion", "VerifyClickRegion"};
    wireFormFields(root_, fields_, kNames, kRegions);
}

void KVPAddUser::bindControls()
{
    // Any mouse press anywhere drops the keyboard focus.
    onMouseDownAnywhere(this, [this] { ring_.clear(); });
    onRelease(headButton_, [this] {
        playClickSound();
        openPictureDialog();
    });
    onRelease(addButton_, [this] { submit(); });
    onRelease(backButton_, [this] {
        playClickSound();
        close();
    });
    onRelease(codeButton_, [this] {
        playClickSound();
        // A tap pads month and day before the checks, while the key path below does not; padding
        // changes only the copied text, since the checks read the leading numbers.
        onCodeRequested(true);
    });
    bindSexChoice(root_, sexChoice_, [this](int choice) { selectSex(choice); });
}

// ---- Sex, fields and focus

void KVPAddUser::selectSex(int choice)
{
    m_sexChoice = choice;
    showSexChoice(sexChoice_, choice);
}

void KVPAddUser::fillFocusRing()
{
    using Key = stage::EventKeyboard::KeyCode;
    // The markers: head, name, sex, year, month, day, code field, code button, back, add.
    const auto choosePicture = [this](Key) {
        playClickSound();
        openPictureDialog();
    };
    std::vector<FocusStop> stops = childFormStops(
        {std::span(markers_).first<6>(), std::span(fields_).first<4>(), std::span(hints_).first<4>()},
        choosePicture, kBirthDateStop);
    stops.push_back(fieldStop(kCodeStop, markers_[6], fields_[kCode], hints_[kCode]));
    stops.push_back(buttonStop(kCodeButtonStop, markers_[7], [this](Key) {
        // While the account has no children the code row is hidden, so Enter on this stop does
        // nothing.
        if (!hasChildren())
            return;
        playClickSound();
        onCodeRequested(false);
    }));
    stops.push_back(buttonStop(kBackStop, markers_[8], [this](Key) {
        playClickSound();
        close();
    }));
    // The add stop and the ring's last argument both go to submitByKey.
    stops.push_back(buttonStop(kAddStop, markers_[9], [this](Key code) { submitByKey(code); }));
    ring_.setStops(std::move(stops), kNoStop, [this](Key code) { submitByKey(code); });
    ring_.setEscape([this] {
        playClickSound();
        close();
    });
    ring_.setWakingButtons({headButton_, backButton_, addButton_});
}

void KVPAddUser::onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event* event)
{
    // Any key press makes the code button live again when the account has children, undoing what
    // submitByKey did for Enter.
    if (hasChildren() && codeButton_ != nullptr) {
        codeButton_->setBright(true);
        codeButton_->setTouchEnabled(true);
    }
    // Arrows choose the sex only when the ring did not take the key and the sex stop has the
    // focus.
    if (!ring_.onKeyPressed(code, event) && currentFocus() == kSexStop)
        chooseSexByArrow(code, [this](int choice) { selectSex(choice); });
}

// ---- Actions

void KVPAddUser::copyFields(bool pad)
{
    m_name = fields_[kName]->getText();
    m_year = fields_[kYear]->getText();
    // Without padding, month "5" and day "9" make the birthday text end in "-5-9"; with it,
    // "-05-09".
    m_month = pad ? padDatePart(fields_[kMonth]->getText()) : fields_[kMonth]->getText();
    m_day = pad ? padDatePart(fields_[kDay]->getText()) : fields_[kDay]->getText();
    m_birthday = m_year + "-" + m_month + "-" + m_day;
    // The initial choice 2 also gives '1' here.
    m_sex = m_sexChoice != 0 ? '1' : '0';
    m_code = fields_[kCode]->getText();
}

void KVPAddUser::hideMarkers()
{
    for (stage::Node* mark : marks_) {
        if (mark != nullptr)
            mark->setVisible(false);
    }
}

bool KVPAddUser::validateForm(bool checkCode)
{
    // Marks from an earlier attempt are hidden first, so only the failure found now is shown.
    hideMarkers();
    if (!validateChildEntries(m_name, m_year, m_month, m_day,
                              {marks_[kName], marks_[kYear], marks_[kMonth], marks_[kDay]}, ChildForm::Add))
        return false;
    // The code is counted in wide characters and checked only on submit and only when the account
    // has children; five digits flash the code mark.
    if (checkCode && hasChildren() && utf8ToWide(m_code).size() != 6) {
        flashWrongMark(marks_[kCode]);
        return false;
    }
    return true;
}

void KVPAddUser::submitByKey(stage::EventKeyboard::KeyCode code)
{
    // Only the main Enter key disables the code button; the next key press enables it again if the
    // account has children.
    if (code == stage::EventKeyboard::KeyCode::KEY_ENTER && codeButton_ != nullptr)
        codeButton_->setTouchEnabled(false);
    submit();
}

void KVPAddUser::submit()
{
    playClickSound();
    copyFields(false);
    if (!validateForm(true))
        return;
    postNotice(kNoticeCreateLoadingLayer);
    sendAddChild();
}

void KVPAddUser::onCodeRequested(bool pad)
{
    // While a countdown is running, a request is ignored before any field is read.
    if (countdown_->isRunning())
        return;
    copyFields(pad);
    if (!validateForm(false))
        return;
    // The request goes only with a countdown that began: a second tap can never send twice.
    if (countdown_->start(KVPLoginManager::getInstance()->getLanguage()))
        requestCode();
}

void KVPAddUser::close()
{
    m_formOpen = false;
    // The reference keeps this object alive until the function returns, even if removeFromParent
    // drops the last other reference.
    const stage::RefPtr<KVPAddUser> keep(this);
    removeFromParent();
}

void KVPAddUser::openPictureDialog()
{
    // The head button is deaf while choosePictureFor runs; onUpdateHead also makes it live again
    // when the editor posts its notice.
    if (headButton_ != nullptr)
        headButton_->setTouchEnabled(false);
    choosePictureFor(this);
    if (headButton_ != nullptr)
        headButton_->setTouchEnabled(true);
}

void KVPAddUser::onUpdateHead()
{
    if (headButton_ != nullptr)
        headButton_->setTouchEnabled(true);
    reloadHeadPicture(head_);
}

// ---- Requests and answers

void KVPAddUser::requestCode()
{
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    JsonBody body;
    // The mail path is the default: mail accounts on the Chinese server send only the mail, the
    // phone kind switches to the message path with the phone, and other servers send both phone
    // and mail.
    std::string path = kPassportSmsEmail;
    if (signIn->getServer() == kServerChinese) {
        if (m_codeKind == 1) {
            path = kPassportSmsMessage;
            body.addString("userName", signIn->getPhone());
        } else {
            body.addString("email", signIn->getMail());
        }
    } else {
        body.addString("userName", signIn->getPhone());
        body.addString("email", signIn->getMail());
    }
    body.addString("smsType", "8");
    body.addString("platformType", signIn->getPlatformType());
    body.addString("tokenId", signIn->getToken());
    sendPassportRequest(path, body, this, answerTo(this), kCodeTag);
}

void KVPAddUser::sendAddChild()
{
    // The add button stays deaf until an answer comes; onHttpResponse makes it live again except
    // when the answer code is 4, -4 or -5.
    if (addButton_ != nullptr)
        addButton_->setTouchEnabled(false);
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    JsonBody body;
    body.addString("id", signIn->getUserId());
    body.addString("tokenId", signIn->getToken());
    body.addString("sex", m_sex);
    body.addString("realName", m_name);
    body.addString("smsType", "8");
    body.addString("birthday", m_birthday);
    body.addString("ico", signIn->getHeadImageData());
    // An account's first child is sent with an empty code, since its code row is hidden.
    body.addString("code", hasChildren() ? m_code : std::string());
    body.addString("platformType", signIn->getPlatformType());
    sendPassportRequest(kPassportAddChild, body, this, answerTo(this), kAddTag);
}

void KVPAddUser::onHttpResponse(stage::HttpClient*, stage::HttpResponse* response)
{
    // A missing answer or any HTTP status but 200 is dropped with nothing changed.
    if (response == nullptr || response->getResponseCode() != 200)
        return;
    const ServerAnswer answer = readServerAnswer(response);
    if (answer.code == 0) {
        if (answer.tag == kAddTag) {
            if (addButton_ != nullptr)
                addButton_->setTouchEnabled(true);
            // The child list's answer comes back with kChildrenListTag and is handled by the
            // branch below.
            requestChildList(this, answerTo(this));
        } else if (answer.tag == kCodeTag) {
            // A code answer that arrives after close leaves m_codeSent and the code mark alone.
            if (m_formOpen) {
                m_codeSent = true;
                if (marks_[kCode] != nullptr)
                    marks_[kCode]->setVisible(false);
            }
        } else if (answer.tag == kChildrenListTag) {
            postNotice(kNoticeRemoveLoadingLayer);
            const std::vector<char>& data = response->getResponseData();
            KVPLoginManager::getInstance()->setChildren(
                parseChildList(std::string(data.data(), data.size()).c_str()));
            KVPUserSelect::replaceUnder(this);
        }
        return;
    }
    // Failures map to the dialog's numbers: 4, -4 and -5 keep the add button deaf, stop the
    // countdown and show their own code; 7 stops the countdown and shows 8 if no code was sent
    // yet, otherwise 7; 6 shows 6; any other code, say 3, shows -1 with 3 as its extra number.
    int shown = answer.code;
    int extra = -1;
    const bool ends = answer.code == 4 || answer.code == -4 || answer.code == -5;
    if (!ends && addButton_ != nullptr)
        addButton_->setTouchEnabled(true);
    if (ends || answer.code == 7)
        countdown_->stop();
    if (answer.code == 7 && !m_codeSent)
        shown = 8;
    if (!ends && answer.code != 6 && answer.code != 7) {
        shown = -1;
        extra = answer.code;
    }
    postNotice(kNoticeRemoveLoadingLayer);
    ring_.clear();
    if (auto* dialog = KVPDialogBoard::create(shown, extra))
        addChild(dialog);
    // Only codes 6 and 7 flash the code mark, after the dialog is added.
    if (answer.code == 6 || answer.code == 7)
        flashWrongMark(marks_[kCode]);
}
