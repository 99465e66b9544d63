/*
 * Runs the edit-child form for one child of the list in KVPLoginManager, chosen by its index. init
 * copies that child's record, builds the layout's nodes and text fields, fills them from the
 * record and the given picture, and then builds the focus ring and binds touches and keys. Saving
 * reads and pads the fields, checks them with the edit rules and sends the update; a successful
 * answer asks for the child list, whose answer stores the children, posts the refresh notice and
 * removes the form. m_ico holds the picture text that is sent, refreshed when the picture editor
 * posts its update-head notice.
 */
#include "profiles/kvp_edit_user.h"

#include <algorithm>

#include "formkit/form_fields.h"
#include "formkit/kvp_cursor_text_field.h"
#include "formkit/page_conventions.h"
#include "formkit/page_requests.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/http_response.h"
#include "platform/stage/log.h"
#include "platform/stage/notification_center.h"
#include "platform/stage/ui_helper.h"
#include "profiles/child_form_parts.h"
#include "profiles/head_picture.h"
#include "profiles/picture_choice.h"
#include "profiles/profile_notices.h"
#include "shell/child_list.h"
#include "shell/kvp_login_manager.h"
#include "shell/passport_names.h"
#include "shell/server_answer.h"

namespace {

const std::string kEditTag = "EditUser";
constexpr float kHeadScale = 2.1f;
constexpr float kShadeStretch = 1.01f;

}  // namespace

KVPEditUser* KVPEditUser::create(int childIndex, const std::string& picture)
{
    return stage::createObject<KVPEditUser>(childIndex, picture);
}

KVPEditUser::~KVPEditUser()
{
    stage::NotificationCenter::getInstance()->removeAllObservers(this);
}

bool KVPEditUser::init(int childIndex, const std::string& picture)
{
    if (!Layer::init())
        return false;
    m_childIndex = childIndex;
    // The index is checked against this copy, and child_ keeps its own record, so a later
    // setChildren does not change the values filled in.
    const std::vector<ChildRecord> children = KVPLoginManager::getInstance()->getChildren();
    if (childIndex < 0 || static_cast<std::size_t>(childIndex) >= children.size())
        return false;
    child_ = children[static_cast<std::size_t>(childIndex)];
    root_ = addLanguageLayout(this, "passport/EditUser");
    if (root_ == nullptr)
        return false;
    buildForm();
    // Every hint must exist, because fillForm hides each hint and the fields are built on them.
    if (std::ranges::find(hints_, nullptr) != hints_.end())
        return false;
    createTextFields();
    fillForm(picture);
    fillFocusRing();
    bindControls();
    listenToKeys(
        this, [this](stage::EventKeyboard::KeyCode code, stage::Event* event) { onKeyPressed(code, event); });
    return true;
}

void KVPEditUser::buildForm()
{
    static const char* kHints[kFields] = {"name", "year", "month", "day"};
    for (int field = 0; field < kFields; ++field)
        hints_[field] = root_->seekByName(kHints[field]);
    backButton_ = stage::ui::Helper::seekWidgetByName(root_, "back");
    addButton_ = stage::ui::Helper::seekWidgetByName(root_, "add");
    headButton_ = stage::ui::Helper::seekWidgetByName(root_, "headBtn");
    head_ = dynamic_cast<stage::Sprite*>(root_->seekByName("head"));
    sexChoice_ = findSexChoice(root_);
    if (stage::Node* shade = root_->seekByName("shade"))
        shade->setScaleX(kShadeStretch);
    findChildFormMarks(root_, headButton_, std::span(marks_).first<4>(), std::span(markers_).first<6>());
    // Unlike the add form, the back and save markers are children of their buttons.
    markers_[6] = backButton_ != nullptr ? backButton_->getChildByName("tab5") : nullptr;
    markers_[7] = addButton_ != nullptr ? addButton_->getChildByName("tab6") : nullptr;
    for (stage::Node* node : markers_) {
        if (node != nullptr)
            node->setVisible(false);
    }
    for (stage::Node* mark : marks_) {
        if (mark != nullptr)
            mark->setVisible(false);
    }
    centreBoard(root_->seekByName("openNotebook"));
    stage::NotificationCenter::getInstance()->addObserver(
        this,
        [this](stage::Ref*) {
            if (headButton_ != nullptr)
                headButton_->setTouchEnabled(true);
            // Taking the editor's new picture into m_ico makes sendUpdateChild send it instead of
            // the one the form opened with.
            m_ico = KVPLoginManager::getInstance()->getHeadImageData();
            reloadHeadPicture(head_);
        },
        kNoticeUpdateHead, nullptr);
}

void KVPEditUser::createTextFields()
{
    const struct {
        int maxLength;
        float width;
        int mode;
        float fontSize;
    } kSpecs[kFields] = {
        {9, 800, KVPCursorTextField::kAnyText, 56},
        {4, 180, KVPCursorTextField::kDigits, 50},
        {2, 100, KVPCursorTextField::kDigits, 50},
        {2, 100, KVPCursorTextField::kDigits, 50},
    };
    for (int field = 0; field < kFields; ++field) {
        fields_[field] = makeFormField(hints_[field], kSpecs[field].maxLength, kSpecs[field].width,
                                       kSpecs[field].mode, kSpecs[field].fontSize);
    }
    static constexpr const char* kNames[kFields] = {"nameField", "yearField", "monthField", "dayField"};
    static constexpr const char* kRegions[kFields] = {"NameClickRegion", "YearClickRegion",
                                                      "MonthClickRegion", "DayClickRegion"};
    wireFormFields(root_, fields_, kNames, kRegions);
    // The name goes to the left end of its line, at half its own width, not to its hint's x.
    KVPCursorTextField* name = fields_[kName];
    name->setPosition(name->getContentSize().width / 2, name->getPositionY());
}

void KVPEditUser::fillForm(const std::string& picture)
{
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    // The given picture is stored in KVPLoginManager as the current head picture, and m_ico starts
    // from there.
    signIn->setHeadImageData(picture);
    m_ico = signIn->getHeadImageData();
    if (head_ != nullptr)
        showHeadPicture(head_, picture, kHeadScale);
    // "2012-05-09": a shorter text fills what it has.
    const std::string& birthday = child_.birthday;
    // substr shortens the length at the text's end, and a start past the end gives empty: a
    // 7-character birthday fills year and month and leaves the day empty.
    const auto part = [&birthday](std::size_t from, std::size_t length) {
        return from < birthday.size() ? birthday.substr(from, length) : std::string();
    };
    const std::array<std::string, kFields> values = {child_.realName, part(0, 4), part(5, 2), part(8, 2)};
    for (int field = 0; field < kFields; ++field) {
        fields_[field]->setString(values[field]);
        // Each hint is hidden, even when its value is empty.
        hints_[field]->setVisible(false);
    }
    // A sex text other than "1" or "0" leaves both boxes as the layout has them.
    if (child_.sex == "1")
        selectSex(1);
    if (child_.sex == "0")
        selectSex(0);
}

void KVPEditUser::bindControls()
{
    onMouseDownAnywhere(this, [this] { ring_.clear(); });
    onRelease(addButton_, [this] { submit(); });
    onRelease(backButton_, [this] { leave(true); });
    onRelease(headButton_, [this] {
        playClickSound();
        // The head button is deaf while choosePictureFor runs; the update-head observer also makes
        // it live again.
        headButton_->setTouchEnabled(false);
        choosePictureFor(this);
        headButton_->setTouchEnabled(true);
    });
    bindSexChoice(root_, sexChoice_, [this](int choice) { selectSex(choice); });
}

void KVPEditUser::selectSex(int choice)
{
    m_sexChoice = choice;
    showSexChoice(sexChoice_, choice);
}

// ---- Fields and focus

void KVPEditUser::fillFocusRing()
{
    using Key = stage::EventKeyboard::KeyCode;
    // The markers: head, name, sex, year, month, day, back, save.
    std::vector<FocusStop> stops = childFormStops(
        {std::span(markers_).first<6>(), fields_, hints_},
        [this](Key) {
            playClickSound();
            choosePictureFor(this);
        },
        kNoStop);
    // Only the keypad Enter makes the card read its child again.
    stops.push_back(
        buttonStop(kBackStop, markers_[6], [this](Key code) { leave(code == Key::KEY_KP_ENTER); }));
    stops.push_back(buttonStop(kSaveStop, markers_[7], [this](Key) { submit(); }));
    ring_.setStops(std::move(stops), kNoStop, [this](Key) { submit(); });
    // Escape, like a click on back, always asks the card to read its child again.
    ring_.setEscape([this] { leave(true); });
    ring_.setWakingButtons({backButton_, addButton_, headButton_});
}

void KVPEditUser::onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event* event)
{
    if (!ring_.onKeyPressed(code, event) && currentFocus() == kSexStop)
        chooseSexByArrow(code, [this](int choice) { selectSex(choice); });
}

// Click sound; back to the card, which reads its child again when refreshCard.
void KVPEditUser::leave(bool refreshCard)
{
    playClickSound();
    if (refreshCard) {
        postNotice(kNoticeCreateLoadingLayer);
        postNotice(kNoticeRefreshInfo);
    }
    const stage::RefPtr<KVPEditUser> keep(this);
    removeFromParent();
}

// ---- Saving

bool KVPEditUser::validateForm()
{
    // All four marks go in Field order, so a failed check blinks the mark of its own field.
    return validateChildEntries(m_name, m_year, m_month, m_day, marks_, ChildForm::Edit);
}

void KVPEditUser::submit()
{
    playClickSound();
    m_name = fields_[kName]->getText();
    m_year = fields_[kYear]->getText();
    // Both parts are always padded here, so month "5" and day "9" are sent as "05" and "09".
    m_month = padDatePart(fields_[kMonth]->getText());
    m_day = padDatePart(fields_[kDay]->getText());
    m_birthday = m_year + "-" + m_month + "-" + m_day;
    // Only choice 0 gives '0'; any other value gives '1'.
    m_sex = m_sexChoice == 0 ? '0' : '1';
    if (!validateForm())
        return;
    // The save button stays deaf until an answer makes it live again.
    if (addButton_ != nullptr)
        addButton_->setTouchEnabled(false);
    postNotice(kNoticeCreateLoadingLayer);
    sendUpdateChild();
}

void KVPEditUser::sendUpdateChild()
{
    if (addButton_ != nullptr)
        addButton_->setTouchEnabled(false);
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    JsonBody body;
    body.addString("id", signIn->getUserId());
    body.addString("tokenId", signIn->getToken());
    body.addString("childrenId", signIn->getChildId());
    body.addString("sex", m_sex);
    body.addString("realName", m_name);
    body.addString("birthday", m_birthday);
    body.addString("ico", m_ico);
    body.addString("platformType", signIn->getPlatformType());
    // What is sent, without the token (and without the picture's long text).
    stage::log("EditUser postData : childrenId=%s sex=%s birthday=%s", signIn->getChildId().c_str(),
               m_sex.c_str(), m_birthday.c_str());
    sendPassportRequest(kPassportUpdateChild, body, this, answerTo(this), kEditTag);
}

void KVPEditUser::onHttpResponse(stage::HttpClient*, stage::HttpResponse* response)
{
    if (response == nullptr)
        return;
    // A non-200 answer makes the save button live again and ends here.
    if (response->getResponseCode() != 200) {
        if (addButton_ != nullptr)
            addButton_->setTouchEnabled(true);
        return;
    }
    const ServerAnswer answer = readServerAnswer(response);
    // Any non-zero code makes saving possible again, drops the focus and shows the dialog that
    // failedAnswerDialog builds for that code.
    if (answer.code != 0) {
        if (addButton_ != nullptr)
            addButton_->setTouchEnabled(true);
        postNotice(kNoticeRemoveLoadingLayer);
        ring_.clear();
        if (auto* dialog = failedAnswerDialog(answer.code))
            addChild(dialog);
        return;
    }
    if (answer.tag == kEditTag) {
        if (addButton_ != nullptr)
            addButton_->setTouchEnabled(true);
        // The list's answer comes back with kChildrenListTag and is handled by the branch below.
        requestChildList(this, answerTo(this));
    } else if (answer.tag == kChildrenListTag) {
        postNotice(kNoticeRemoveLoadingLayer);
        const std::vector<char>& data = response->getResponseData();
        KVPLoginManager::getInstance()->setChildren(
            parseChildList(std::string(data.data(), data.size()).c_str()));
        // The refresh notice goes out after the new list is stored, so the card reads the updated
        // child.
        postNotice(kNoticeRefreshInfo);
        // The reference keeps this object alive until the function returns, even if
        // removeFromParent drops the last other reference.
        const stage::RefPtr<KVPEditUser> keep(this);
        removeFromParent();
    }
}
