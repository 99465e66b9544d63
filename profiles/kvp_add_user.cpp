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

const std::string kAddTag = "AddUser";
const std::string kCodeTag = "AddUserMessage";
const std::string kDefaultHead = "passport/image/login/addUser/head.png";
constexpr float kFieldFontSize = 50;
// The marker slot of each text field (name, year, month, day, code); the slots are head, name,
// sex, year, month, day, code field, code button, back, add.
constexpr int kMarkerOf[] = {1, 3, 4, 5, 6};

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
    if (std::ranges::find(hints_, nullptr) != hints_.end())
        return false;
    createTextFields();
    bindControls();
    listenToKeys(
        this, [this](stage::EventKeyboard::KeyCode code, stage::Event* event) { onKeyPressed(code, event); });
    m_formOpen = true;
    return true;
}

bool KVPAddUser::hasChildren() const
{
    return !KVPLoginManager::getInstance()->getChildren().empty();
}

void KVPAddUser::buildForm()
{
    static const char* kHints[kFields] = {"name", "year", "month", "day", "message"};
    for (int field = 0; field < kFields; ++field)
        hints_[field] = root_->seekByName(kHints[field]);
    headButton_ = stage::ui::Helper::seekWidgetByName(root_, "headBtn");
    codeButton_ = stage::ui::Helper::seekWidgetByName(root_, "messageBtn");
    backButton_ = stage::ui::Helper::seekWidgetByName(root_, "back");
    addButton_ = stage::ui::Helper::seekWidgetByName(root_, "add");
    head_ = dynamic_cast<stage::Sprite*>(root_->seekByName("head"));
    sexChoice_ = findSexChoice(root_);
    findChildFormMarks(root_, headButton_, std::span(marks_).first<4>(), std::span(markers_).first<6>());
    marks_[kCode] = root_->seekByName("lineWrong3");
    markers_[6] = root_->seekByName("tab5");
    markers_[7] = root_->seekByName("tab6");
    markers_[8] = root_->seekByName("tab7");
    markers_[9] = root_->seekByName("tab8");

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
    if (!hasChildren()) {
        // The first child of an account needs no verification code.
        if (codeButton_ != nullptr)
            codeButton_->setVisible(false);
        if (stage::Node* row = root_->seekByName("yanzhengma"))
            row->setVisible(false);
    }
    stage::NotificationCenter::getInstance()->addObserver(
        this, [this](stage::Ref*) { onUpdateHead(); }, kNoticeUpdateHead, nullptr);
    hideMarkers();
    // A child added without a chosen picture gets the default one.
    const std::vector<std::uint8_t> picture = stage::FileUtils::getInstance()->getDataFromFile(kDefaultHead);
    signIn->setHeadImageData(stage::base64Encode(picture));
    countdown_ = std::make_unique<VerificationCountdown>(this, codeButton_, false);
}

void KVPAddUser::createTextFields()
{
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
    wireFormFields(
        root_, fields_, kNames, kRegions, [this](int field) { onFieldFocus(field); },
        [this](int field) { onFieldBlur(field); });
}

void KVPAddUser::bindControls()
{
    onMouseDownAnywhere(this, [this] { clearFocus(); });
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

void KVPAddUser::onFieldFocus(int field)
{
    static constexpr int kNextAfter[kFields] = {3, 5, 6, 7, 8};
    focusFormField(fields_, field, hints_[field], markers_[kMarkerOf[field]]);
    m_nextFocus = kNextAfter[field];
}

void KVPAddUser::onFieldBlur(int field)
{
    if (field == kMonth || field == kDay)
        padDateField(fields_[field]);
    blurFormField(fields_[field], hints_[field], markers_[kMarkerOf[field]]);
}

void KVPAddUser::clearFocus()
{
    for (stage::Node* marker : markers_) {
        if (marker != nullptr)
            marker->setVisible(false);
    }
    for (KVPCursorTextField* field : fields_)
        field->blur();
    m_currentFocus = 0;
}

int KVPAddUser::currentFocus()
{
    // Marker slots in focus order: 1 head, 2 name, 3 sex, 4 any date, 5 code field, 6 code
    // button, 7 back, 8 add.
    static constexpr int kFocusOfSlot[10] = {1, 2, 3, 4, 4, 4, 5, 6, 7, 8};
    m_currentFocus = 0;
    for (int slot = 0; slot < 10; ++slot) {
        if (markers_[slot] != nullptr && markers_[slot]->isVisible()) {
            m_currentFocus = kFocusOfSlot[slot];
            break;
        }
    }
    return m_currentFocus;
}

void KVPAddUser::focusNext()
{
    static constexpr int kTargetAfterField[kFields] = {3, 5, 6, 7, 8};
    int target = m_nextFocus;
    for (int field = 0; field < kFields; ++field) {
        if (fields_[field]->isCursorShown())
            target = kTargetAfterField[field];
    }
    clearFocus();
    // Targets 0-10 show, in order: head, name (field), sex, year, month, day (fields), code field,
    // code button, back, add.
    static constexpr int kSlotOfTarget[11] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    static constexpr int kFieldOfTarget[11] = {-1, -1, kName, -1, kYear, kMonth, kDay, kCode, -1, -1, -1};
    target = std::clamp(target, 0, 10);
    if (stage::Node* marker = markers_[kSlotOfTarget[target]])
        marker->setVisible(true);
    if (kFieldOfTarget[target] >= 0)
        fields_[kFieldOfTarget[target]]->openIME();
    m_nextFocus = target <= 1 ? 2 : target == 10 ? 1 : target + 1;
}

void KVPAddUser::onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event* event)
{
    event->stopPropagation();
    for (stage::ui::Widget* button : {headButton_, backButton_, addButton_})
        resetPressedLook(button);
    if (hasChildren() && codeButton_ != nullptr) {
        codeButton_->setBright(true);
        codeButton_->setTouchEnabled(true);
    }
    using Key = stage::EventKeyboard::KeyCode;
    const int focus = currentFocus();
    if (readChildFormKey(
            code, focus, [this] { focusNext(); }, [this](int choice) { selectSex(choice); }))
        return;
    switch (code) {
    case Key::KEY_ESCAPE:
        playClickSound();
        close();
        break;
    case Key::KEY_KP_ENTER:
    case Key::KEY_ENTER:
        if (focus == 0 || focus == 8) {
            if (code == Key::KEY_ENTER && codeButton_ != nullptr)
                codeButton_->setTouchEnabled(false);
            submit();
        } else if (focus == 1) {
            playClickSound();
            openPictureDialog();
        } else if (focus == 6 && hasChildren()) {
            playClickSound();
            onCodeRequested(false);
        } else if (focus == 7) {
            playClickSound();
            close();
        }
        break;
    default:
        break;
    }
}

// ---- Actions

void KVPAddUser::copyFields(bool pad)
{
    m_name = fields_[kName]->getText();
    m_year = fields_[kYear]->getText();
    m_month = pad ? padDatePart(fields_[kMonth]->getText()) : fields_[kMonth]->getText();
    m_day = pad ? padDatePart(fields_[kDay]->getText()) : fields_[kDay]->getText();
    m_birthday = m_year + "-" + m_month + "-" + m_day;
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
    hideMarkers();
    if (!validateChildEntries(m_name, m_year, m_month, m_day,
                              {marks_[kName], marks_[kYear], marks_[kMonth], marks_[kDay]}, ChildForm::Add))
        return false;
    if (checkCode && hasChildren() && utf8ToWide(m_code).size() != 6) {
        flashWrongMark(marks_[kCode]);
        return false;
    }
    return true;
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
    const stage::RefPtr<KVPAddUser> keep(this);
    removeFromParent();
}

void KVPAddUser::openPictureDialog()
{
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
    body.addString("code", hasChildren() ? m_code : std::string());
    body.addString("platformType", signIn->getPlatformType());
    sendPassportRequest(kPassportAddChild, body, this, answerTo(this), kAddTag);
}

void KVPAddUser::onHttpResponse(stage::HttpClient*, stage::HttpResponse* response)
{
    if (response == nullptr || response->getResponseCode() != 200)
        return;
    const ServerAnswer answer = readServerAnswer(response);
    if (answer.code == 0) {
        if (answer.tag == kAddTag) {
            if (addButton_ != nullptr)
                addButton_->setTouchEnabled(true);
            requestChildList(this, answerTo(this));
        } else if (answer.tag == kCodeTag) {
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
    clearFocus();
    if (auto* dialog = KVPDialogBoard::create(shown, extra))
        addChild(dialog);
    if (answer.code == 6 || answer.code == 7)
        flashWrongMark(marks_[kCode]);
}
