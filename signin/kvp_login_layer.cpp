/*
 * Builds the login page: the saved language (Chinese when missing or unknown) picks the layout,
 * then buildPage binds nodes, runs the first-start introduction and restores the saved server, and
 * the fields, focus ring and touch handlers follow, in that order because the later steps capture
 * the fields. Each server region keeps its own account and password in the settings; choosing a
 * server saves it and restoreRegion swaps both fields. Choosing a language saves it and replaces
 * the whole page with a new one. A remembered password shows as a placeholder; at login the stored
 * password is used for it, any typed one is hashed. A 0.1-second watch empties the password when
 * the account differs from m_accountCopy.
 */
#include "signin/kvp_login_layer.h"

#include <algorithm>
#include <array>
#include <optional>

#include "formkit/form_fields.h"
#include "formkit/kvp_cursor_text_field.h"
#include "formkit/page_conventions.h"
#include "formkit/page_requests.h"
#include "platform/stage/cs_loader.h"
#include "platform/stage/director.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/file_utils.h"
#include "platform/stage/notification_center.h"
#include "platform/stage/scene.h"
#include "platform/stage/ui_layout.h"
#include "platform/stage/user_default.h"
#include "shell/json_helpers.h"
#include "shell/kvp_login_manager.h"
#include "shell/md5.h"
#include "shell/passport_names.h"
#include "shell/text_convert.h"
#include "signin/account_rules.h"
#include "signin/kvp_boot_page.h"
#include "signin/kvp_forget_password.h"
#include "signin/kvp_user_register.h"
#include "signin/login_settings.h"
#include "signin/remembered_password.h"

namespace {

using stage::ui::Widget;
using TouchType = stage::ui::Widget::TouchEventType;

const std::string kCountryPictures = "passport/image/login/login/";
const std::string kLanguagePictures = "passport/image/login/login/languageList/";
const std::string kInfoFile = "info.json";
constexpr int kBootPageZOrder = 100;
constexpr float kWatchSeconds = 0.1f;
constexpr float kFieldFontSize = 60;

struct RegionPictures {
    const std::string& server;
    const char* normal;
    const char* pressed;
};

// applyServer looks a server up here to pick the country button's pictures; buildPage accepts a
// saved server only when it is listed here.
const std::array<RegionPictures, 3> kRegionPictures{{
    {kServerChinese, "chinaUp.png", "chinaDown.png"},
    {kServerAus, "ausUp.png", "ausDown.png"},
    {kServerMy, "myUp.png", "myDown.png"},
}};

}  // namespace

KVPLoginLayer* KVPLoginLayer::create()
{
    return stage::createObject<KVPLoginLayer>();
}

KVPLoginLayer::~KVPLoginLayer()
{
    // Removes every notification observer registered with this layer as its target before it goes.
    stage::NotificationCenter::getInstance()->removeAllObservers(this);
}

bool KVPLoginLayer::init()
{
    if (!Layer::init())
        return false;
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    signIn->setSignedIn(true);

    stage::UserDefault* settings = stage::UserDefault::getInstance();
    std::string language = settings->getStringForKey(kLanguageKey);
    // Any saved value other than the two languages is replaced by Chinese and written back, so the
    // next start reads a valid one.
    if (language != kLanguageChinese && language != kLanguageEnglish) {
        language = kLanguageChinese;
        settings->setStringForKey(kLanguageKey, language);
    }
    signIn->setLanguage(language);

    // Each language has its own layout file.
    root_ = stage::CSLoader::createNode(language == kLanguageChinese ? "passport/KovaPassport.csb"
                                                                     : "passport/KovaPassportEn.csb");
    if (root_ == nullptr)
        return false;
    root_->setName("RootNode");
    addChild(root_);

    buildPage();
    // buildPage returns early when one of these four is missing, leaving the rest unbuilt, so init
    // must fail here too.
    if (notebook_ == nullptr || login_ == nullptr || accountHint_ == nullptr || passwordHint_ == nullptr)
        return false;
    buildLanguageList();
    createFields();
    fillFocusRing();
    registerTouchHandlers();

    listenToKeys(
        this, [this](stage::EventKeyboard::KeyCode code, stage::Event* event) { onKeyPressed(code, event); });

    // createFields restored the account with keepAccountCopy true, so the copy is first taken here
    // from what the field shows.
    m_accountCopy = accountField_->getText();
    // Every 0.1 seconds: a changed account empties the password within that time.
    schedule([this](float) { watchAccount(); }, kWatchSeconds, "checkAccountNumber");

    login_->setPositionX(1220);
    if (register_ != nullptr)
        register_->setVisible(true);
    if (forgetPassword_ != nullptr)
        forgetPassword_->setVisible(true);
    return true;
}

stage::Node* KVPLoginLayer::node(const std::string& name) const
{
    return root_->seekByName(name);
}

// ---- Building

void KVPLoginLayer::buildPage()
{
    // readInfoFile must come first, since the introduction check parses m_infoText.
    readInfoFile();
    showBootPageOnFirstRun();

    notebook_ = node("notebook");
    login_ = dynamic_cast<stage::ui::Button*>(node("login"));
    register_ = dynamic_cast<stage::ui::Button*>(node("register"));
    forgetPassword_ = dynamic_cast<stage::ui::Button*>(node("forgetPassword"));
    countryButton_ = dynamic_cast<stage::ui::Button*>(node("countryButton"));
    arrowButton_ = dynamic_cast<stage::ui::Button*>(node("arrowButton"));
    rememberBox_ = dynamic_cast<stage::ui::CheckBox*>(node("rememberCheckBox"));
    rememberLabel_ = dynamic_cast<Widget*>(node("rememberPassword"));
    countryList_ = node("countryBase2");
    languageList_ = node("languageBase2");
    languageListView_ = dynamic_cast<stage::ui::ListView*>(node("languageListView"));
    accountHint_ = node("Text_PhoneNumber");
    passwordHint_ = node("Text_Password");
    accountMark_ = node("wrongLight");
    passwordMark_ = node("wrongLight1");
    if (notebook_ == nullptr || login_ == nullptr || accountHint_ == nullptr || passwordHint_ == nullptr)
        return;

    for (const char* hidden : {"TeacherButton", "StudentButton", "ModeTab", "wrongLight", "wrongLight1"}) {
        if (stage::Node* found = node(hidden))
            found->setVisible(false);
    }
    // Every stop's marker, "tab" plus the stop's number, starts hidden; the ring shows them on
    // focus.
    for (int stop = kServerStop; stop <= kLoginStop; ++stop) {
        if (stage::Node* marker = node("tab" + std::to_string(stop)))
            marker->setVisible(false);
    }
    for (const char* shown : {"countryBase1", "languageBase1"}) {
        if (stage::Node* found = node(shown))
            found->setVisible(true);
    }
    setArrowOpen(false);

    const std::string server = stage::UserDefault::getInstance()->getStringForKey(kServerKey);
    const bool known =
        std::any_of(kRegionPictures.begin(), kRegionPictures.end(),
                    [&server](const RegionPictures& region) { return region.server == server; });
    // An empty or unknown saved server falls back to Chinese; applyServer sets it on the login
    // manager but does not save it.
    applyServer(known ? server : kServerChinese);

    if (rememberBox_ != nullptr) {
        rememberBox_->addEventListener(
            [this](stage::Ref*, stage::ui::CheckBox::EventType type) { onRememberChanged(type); });
    }
    centreBoard(notebook_);
    if (auto* panel = dynamic_cast<stage::ui::Layout*>(node("Panel"))) {
        panel->setBackGroundImage("passport/image/login/ground.png");
        panel->setAnchorPoint(stage::Vec2(0, 0));
        panel->setPosition(0, 0);
        panel->setContentSize(stage::Size(1920, 1080));
    }
    const bool remember = stage::UserDefault::getInstance()->getBoolForKey(kRememberKey);
    if (rememberBox_ != nullptr)
        rememberBox_->setSelected(remember);
    // With the box unchecked, stored passwords are forgotten at every start.
    if (!remember)
        forgetRememberedPasswords();
}

void KVPLoginLayer::readInfoFile()
{
    stage::FileUtils* files = stage::FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(kInfoFile);
    // Without the file the text is empty, parsing fails and no introduction is shown.
    m_infoText = path.empty() ? std::string() : files->getStringFromFile(path);
}

void KVPLoginLayer::showBootPageOnFirstRun()
{
    const JsonDocument info = parseJson(m_infoText);
    if (!info.isParsed() || !info.document.IsObject())
        return;
    // Only a literal true for "first" shows the introduction; a missing key, false or any other
    // value does not.
    const auto first = info.document.FindMember("first");
    if (first == info.document.MemberEnd() || !first->value.IsTrue())
        return;
    if (auto* boot = KVPBootPage::create())
        addChild(boot, kBootPageZOrder);
    // The file is rewritten with "first" false, at its full path and at the bare name, skipping a
    // full path that is empty, so the next start skips the introduction.
    m_infoText = R"({"first":false})";
    stage::FileUtils* files = stage::FileUtils::getInstance();
    for (const std::string& path : {files->fullPathForFilename(kInfoFile), kInfoFile}) {
        if (!path.empty())
            files->writeStringToFile(m_infoText, path);
    }
}

void KVPLoginLayer::buildLanguageList()
{
    const bool english = KVPLoginManager::getInstance()->getLanguage() == kLanguageEnglish;
    const auto pictures = [](const std::string& name, bool chosen) -> std::pair<std::string, std::string> {
        // The chosen language uses its selected picture for both states, so it looks the same when
        // pressed.
        if (chosen)
            return {kLanguagePictures + name + "Select.png", kLanguagePictures + name + "Select.png"};
        return {kLanguagePictures + name + "Up.png", kLanguagePictures + name + "Down.png"};
    };
    if (languageListView_ != nullptr) {
        const auto chinese = pictures("Chinese", !english);
        const auto englishItem = pictures("English", english);
        auto* chineseButton = stage::ui::Button::create(chinese.first, chinese.second);
        // Tags 1 and 2 are read back per button and captured by value, mapping 1 to Chinese and 2
        // to English.
        chineseButton->setTag(1);
        auto* englishButton = stage::ui::Button::create(englishItem.first, englishItem.second);
        englishButton->setTag(2);
        for (auto* item : {chineseButton, englishButton}) {
            const int tag = item->getTag();
            onRelease(item,
                      [this, tag] { onLanguageChosen(tag == 1 ? kLanguageChinese : kLanguageEnglish); });
            languageListView_->pushBackCustomItem(item);
        }
        languageListView_->setItemsMargin(45);
        languageListView_->setTouchEnabled(false);
    }
    // Layout buttons for the languages, when present, lead to the same choice as the list items.
    onRelease(dynamic_cast<Widget*>(node("ChineseButton")), [this] { onLanguageChosen(kLanguageChinese); });
    onRelease(dynamic_cast<Widget*>(node("EnglishButton")), [this] { onLanguageChosen(kLanguageEnglish); });
}

void KVPLoginLayer::createFields()
{
    accountField_ = makeFormField(accountHint_, 50, 850, KVPCursorTextField::kMailCharacters, kFieldFontSize);
    accountField_->setName("accountField");
    passwordField_ = makeFormField(passwordHint_, 24, 850, KVPCursorTextField::kPassword, kFieldFontSize);
    passwordField_->setName("passwordField");
    // Any edit of the password field drops the placeholder flag, so onLoginClicked hashes whatever
    // is then typed.
    passwordField_->m_onChange = [this] { placeholderShown_ = false; };
    // true keeps m_accountCopy, which init sets afterwards from the restored account.
    restoreRegion(true);
}

void KVPLoginLayer::registerTouchHandlers()
{
    onRelease(login_, [this] { onLoginClicked(); });
    onRelease(register_, [this] { openAccountPage(KVPUserRegister::create()); });
    for (const char* name : {"forgetPassword", "ForgetPasswordTouchButton"}) {
        onRelease(dynamic_cast<Widget*>(node(name)),
                  [this] { openAccountPage(KVPForgetPassword::create()); });
    }
    onRelease(countryButton_, [this] {
        // The country button toggles its list and always closes the language list and the arrow.
        const bool open = countryList_ != nullptr && !countryList_->isVisible();
        if (countryList_ != nullptr)
            countryList_->setVisible(open);
        if (languageList_ != nullptr)
            languageList_->setVisible(false);
        setArrowOpen(false);
    });
    const auto toggleLanguageList = [this] {
        if (languageList_ == nullptr)
            return;
        const bool open = !languageList_->isVisible();
        languageList_->setVisible(open);
        setArrowOpen(open);
    };
    onRelease(arrowButton_, toggleLanguageList);
    onRelease(dynamic_cast<Widget*>(node("LanguageTouchButton")), toggleLanguageList);
    if (auto* panel = dynamic_cast<Widget*>(node("Panel"))) {
        panel->addTouchEventListener([this](stage::Ref*, TouchType type) {
            // Touching the background panel closes both lists as soon as the touch begins.
            if (type == TouchType::BEGAN)
                closeLists();
        });
    }
    const std::pair<const char*, const std::string&> servers[] = {
        {"ChineseServer", kServerChinese}, {"AustralianServer", kServerAus}, {"MalaysianServer", kServerMy}};
    for (const auto& [name, server] : servers) {
        onRelease(dynamic_cast<Widget*>(node(name)), [this, &server] { onServerChosen(server); });
    }
    onRelease(dynamic_cast<Widget*>(node("rememberPasswordTouchButton")), [this] { onRememberTouched(); });
    onRelease(dynamic_cast<Widget*>(node("AccountTouchButton")), [this] { accountField_->openIME(); });
    onRelease(dynamic_cast<Widget*>(node("PasswordTouchButton")), [this] { passwordField_->openIME(); });

    auto* mouse = stage::EventListenerMouse::create();
    mouse->onMouseDown = [this](stage::EventMouse* event) { onMouseDown(event); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(mouse, this);
}

// ---- Server and language

void KVPLoginLayer::applyServer(const std::string& server)
{
    // A server not in the table changes neither the button nor the login manager.
    for (const RegionPictures& region : kRegionPictures) {
        if (region.server != server)
            continue;
        if (countryButton_ != nullptr) {
            countryButton_->loadTextures(kCountryPictures + region.normal, kCountryPictures + region.pressed,
                                         "");
        }
        KVPLoginManager::getInstance()->setServer(server);
    }
}

void KVPLoginLayer::restoreRegion(bool keepAccountCopy)
{
    stage::UserDefault* settings = stage::UserDefault::getInstance();
    // Each server region has its own keys, so switching servers shows that region's saved account
    // and password.
    const RegionKeys keys = regionKeys(KVPLoginManager::getInstance()->getServer());
    const std::string account = settings->getStringForKey(keys.account);
    // The copy follows the field also when the region has no account: a touch that opens the
    // password field closes no account field, and a stale copy would empty what is typed there.
    if (!keepAccountCopy)
        m_accountCopy = account;
    accountField_->setString(account);
    accountHint_->setVisible(account.empty());
    const std::string stored = settings->getStringForKey(keys.password);
    // Remembered only when a password is stored, the remember setting is on and unprotectPassword
    // gives a value back.
    const bool remembered =
        !stored.empty() && settings->getBoolForKey(kRememberKey) && unprotectPassword(stored);
    if (remembered) {
        // The field shows the placeholder, never the stored password itself.
        passwordField_->setString(kRememberedPlaceholder);
        passwordHint_->setVisible(false);
    } else {
        emptyPasswordField();
    }
    placeholderShown_ = remembered;
}

void KVPLoginLayer::onServerChosen(const std::string& server)
{
    if (countryList_ != nullptr)
        countryList_->setVisible(false);
    if (languageList_ != nullptr)
        languageList_->setVisible(false);
    switchServer(server);
}

void KVPLoginLayer::switchServer(const std::string& server)
{
    // Saved before applying so the next start restores this server.
    stage::UserDefault::getInstance()->setStringForKey(kServerKey, server);
    applyServer(server);
    // false makes m_accountCopy the region's account, so watchAccount does not empty the restored
    // password.
    restoreRegion(false);
}

void KVPLoginLayer::selectNextServer()
{
    const std::string server = KVPLoginManager::getInstance()->getServer();
    // Forward goes Chinese, Australian, Malaysian and round again; an unknown server goes to
    // Chinese.
    switchServer(server == kServerChinese ? kServerAus : server == kServerAus ? kServerMy : kServerChinese);
}

void KVPLoginLayer::selectPreviousServer()
{
    const std::string server = KVPLoginManager::getInstance()->getServer();
    // Backward goes Chinese, Malaysian, Australian and round again; an unknown server goes to
    // Chinese.
    switchServer(server == kServerChinese ? kServerMy : server == kServerMy ? kServerAus : kServerChinese);
}

void KVPLoginLayer::onLanguageChosen(const std::string& language)
{
    KVPLoginManager::getInstance()->setLanguage(language);
    stage::UserDefault::getInstance()->setStringForKey(kLanguageKey, language);
    if (languageList_ != nullptr)
        languageList_->setVisible(false);
    // The new page reads the language just saved and builds the matching layout.
    replaceWithNewPage();
}

void KVPLoginLayer::toggleLanguage()
{
    stage::UserDefault* settings = stage::UserDefault::getInstance();
    const std::string language = settings->getStringForKey(kLanguageKey);
    if (language == kLanguageChinese) {
        settings->setStringForKey(kLanguageKey, kLanguageEnglish);
    } else if (language == kLanguageEnglish) {
        settings->setStringForKey(kLanguageKey, kLanguageChinese);
    } else {
        // A saved language other than the two leaves the page as it is.
        return;
    }
    replaceWithNewPage();
}

void KVPLoginLayer::replaceWithNewPage()
{
    const stage::RefPtr<KVPLoginLayer> keep(this);  // the page goes while its handler runs
    stage::Scene* scene = stage::Director::getInstance()->getRunningScene();
    if (scene == nullptr)
        return;
    // The new page is added before this one leaves, and it builds everything again from the
    // settings.
    if (auto* page = KVPLoginLayer::create())
        scene->addChild(page);
    removeFromParent();
}

void KVPLoginLayer::setArrowOpen(bool open)
{
    if (arrowButton_ == nullptr)
        return;
    if (open) {
        arrowButton_->loadTextures(kCountryPictures + "arrowUpUp.png", kCountryPictures + "arrowUpDown.png",
                                   "");
    } else {
        arrowButton_->loadTextures(kCountryPictures + "arrowDownUp.png",
                                   kCountryPictures + "arrowDownDown.png", "");
    }
}

void KVPLoginLayer::closeLists()
{
    if (countryList_ != nullptr && countryList_->isVisible()) {
        countryList_->setVisible(false);
        setArrowOpen(false);
    }
    if (languageList_ != nullptr)
        languageList_->setVisible(false);
}

void KVPLoginLayer::openAccountPage(stage::Layer* page)
{
    playClickSound();
    closeLists();
    setArrowOpen(false);
    // With no page, lists are still closed and the click plays, but the notebook stays visible.
    if (page == nullptr)
        return;
    addChild(page);
    // The notebook is hidden so only the added page is seen over the background.
    notebook_->setVisible(false);
}

// ---- Remember box

void KVPLoginLayer::onRememberChanged(stage::ui::CheckBox::EventType type)
{
    playClickSound();
    const bool remember = type == stage::ui::CheckBox::EventType::SELECTED;
    stage::UserDefault::getInstance()->setBoolForKey(kRememberKey, remember);
    // Unchecking empties the password field and forgets the stored passwords at once.
    if (!remember) {
        emptyPasswordField();
        forgetRememberedPasswords();
    }
}

void KVPLoginLayer::onRememberTouched()
{
    if (rememberBox_ != nullptr)
        rememberBox_->setSelected(!rememberBox_->isSelected());
    playClickSound();
}

// ---- Fields

void KVPLoginLayer::watchAccount()
{
    // For example, with a password typed, changing the account from "13812345678" to any other
    // text empties the password within 0.1 seconds.
    if (!passwordField_->getText().empty() && accountField_->getText() != m_accountCopy)
        emptyPasswordField();
}

void KVPLoginLayer::emptyPasswordField()
{
    passwordField_->setString("");
    passwordHint_->setVisible(true);
    placeholderShown_ = false;
}

void KVPLoginLayer::closeAllFields()
{
    ring_.clear();
}

void KVPLoginLayer::onMouseDown(stage::EventMouse* event)
{
    event->stopPropagation();
    closeAllFields();
    // A click anywhere clears field focus first, then the ring starts over.
    ring_.restart();
}

// ---- Focus ring and keys

void KVPLoginLayer::fillFocusRing()
{
    using Key = stage::EventKeyboard::KeyCode;
    const auto marker = [this](Stop stop) { return node("tab" + std::to_string(stop)); };
    const auto login = [this](Key) { onLoginClicked(); };
    FocusStop account = fieldStop(kAccountStop, marker(kAccountStop), accountField_, accountHint_, login);
    // Leaving the account field settles the copy on what it shows, so the password watch compares
    // against the last account left.
    account.left = [this] { m_accountCopy = accountField_->getText(); };
    ring_.setStops(
        {
            buttonStop(kServerStop, marker(kServerStop)),
            buttonStop(kLanguageStop, marker(kLanguageStop)),
            std::move(account),
            fieldStop(kPasswordStop, marker(kPasswordStop), passwordField_, passwordHint_, login),
            buttonStop(kRememberStop, marker(kRememberStop)),
            buttonStop(kForgetPasswordStop, marker(kForgetPasswordStop),
                       [this](Key) { openAccountPage(KVPForgetPassword::create()); }),
            buttonStop(kRegisterStop, marker(kRegisterStop),
                       [this](Key) { openAccountPage(KVPUserRegister::create()); }),
            buttonStop(kLoginStop, marker(kLoginStop), login),
        },
        kNoStop, login);
    ring_.setEscape([] {
        playClickSound();
        // Escape on the login page ends the director and so the application.
        stage::Director::getInstance()->end();
    });
    ring_.setWakingButtons({login_, register_, forgetPassword_, rememberLabel_});
    // Closing the account field also when it has no typing settles m_accountCopy on what it
    // shows, so a password typed next is not taken for one of another account and emptied.
    ring_.setClearClosesEveryField(true);
    // Clearing the ring also hides the mode tab and both lists.
    ring_.setAlsoClear([this] {
        if (stage::Node* modeTab = node("ModeTab"))
            modeTab->setVisible(false);
        if (languageList_ != nullptr)
            languageList_->setVisible(false);
        if (countryList_ != nullptr)
            countryList_->setVisible(false);
    });
}

void KVPLoginLayer::onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event* event)
{
    // The ring handles its keys first; only keys it leaves reach the arrows below.
    if (ring_.onKeyPressed(code, event))
        return;
    // The arrows choose the server and the language on their stops.
    using Key = stage::EventKeyboard::KeyCode;
    const bool back = code == Key::KEY_LEFT_ARROW || code == Key::KEY_UP_ARROW;
    const bool forward = code == Key::KEY_RIGHT_ARROW || code == Key::KEY_DOWN_ARROW;
    const int focus = currentFocus();
    if (focus == kServerStop && back)
        selectPreviousServer();
    if (focus == kServerStop && forward)
        selectNextServer();
    // Both directions toggle, since there are only two languages.
    if (focus == kLanguageStop && (back || forward))
        toggleLanguage();
}

// ---- Wrong-input markers

void KVPLoginLayer::hideAccountMark()
{
    if (accountMark_ != nullptr)
        accountMark_->setVisible(false);
}

void KVPLoginLayer::hidePasswordMark()
{
    if (passwordMark_ != nullptr)
        passwordMark_->setVisible(false);
}

void KVPLoginLayer::flashAccountMark()
{
    flashWrongMark(accountMark_);
}

void KVPLoginLayer::flashPasswordMark()
{
    flashWrongMark(passwordMark_);
}

// ---- Login click

bool KVPLoginLayer::checkAccount()
{
    hideAccountMark();
    hidePasswordMark();
    // The snapshot is taken here so the tests read the same text the login sends.
    m_userName = accountField_->getText();
    m_password = passwordField_->getText();
    const bool mail = matchesMailPattern(m_userName);
    const bool mobile = matchesMobilePattern(m_userName);
    // Empty text matches neither pattern anyway, so it always fails.
    bool passes = (mail || mobile) && !m_userName.empty();
    if (passes) {
        const std::string server = KVPLoginManager::getInstance()->getServer();
        const bool mobileOnly = mobile && !mail;
        // On the Chinese server a text that is only a mobile number needs 11 characters:
        // "13812345678" passes, "013812345678" fails; an e-mail passes on any server.
        if (server == kServerChinese) {
            passes = m_userName.size() == 11 || !mobileOnly;
        } else if (server == kServerAus || server == kServerMy) {
            // On the Australian and Malaysian servers a mobile-only text needs at least 6
            // characters; on any other server a pattern match is enough.
            passes = m_userName.size() >= 6 || !mobileOnly;
        }
    }
    if (!passes)
        flashAccountMark();
    return passes;
}

void KVPLoginLayer::onLoginClicked()
{
    playClickSound();
    if (!checkAccount())
        return;
    setArrowOpen(false);
    accountField_->blur();
    passwordField_->blur();
    m_userName = accountField_->getText();
    const std::string typed = passwordField_->getText();
    std::optional<std::string> remembered;
    // The stored password is used only when the placeholder was never edited, the field still
    // holds it and the remember setting is on.
    if (placeholderShown_ && typed == kRememberedPlaceholder &&
        stage::UserDefault::getInstance()->getBoolForKey(kRememberKey)) {
        const RegionKeys keys = regionKeys(KVPLoginManager::getInstance()->getServer());
        remembered = unprotectPassword(stage::UserDefault::getInstance()->getStringForKey(keys.password));
    }
    // When unprotectPassword gives nothing, remembered stays empty and the typed text is hashed:
    // the MD5 hex of its wide form, back in UTF-8.
    m_password = remembered ? *remembered : wideToUtf8(md5HexOfWide(utf8ToWide(typed)));
    // The loading notice goes up before the request, so it shows while the answer is awaited.
    postNotice(kNoticeCreateLoadingLayer);
    sendLogin();
}
