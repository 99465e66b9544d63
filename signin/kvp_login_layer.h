// The login page: the first screen of the game and the page every lost sign-in returns to.
// The user picks the server region and the language, types an account and a password (or
// keeps a remembered one) and signs in; a successful sign-in fetches the child list and opens
// the child choice over the page. The other account pages open as children of this page and
// hide its "notebook" while they are shown. Main thread only.
#pragma once

#include <string>

#include "formkit/focus_ring.h"
#include "platform/stage/event.h"
#include "platform/stage/event_listener.h"
#include "platform/stage/layer.h"
#include "platform/stage/ui_button.h"
#include "platform/stage/ui_check_box.h"
#include "platform/stage/ui_list_view.h"
#include "shell/json_helpers.h"

class KVPCursorTextField;
namespace stage {
class HttpClient;
class HttpResponse;
}  // namespace stage

class KVPLoginLayer : public stage::Layer {
public:
    // Shown in the password field for a remembered password; never sent.
    static constexpr const char* kRememberedPlaceholder = "5820316497";

    // Autoreleased; null when init fails. The caller adds it to a scene.
    static KVPLoginLayer* create();

    KVPLoginLayer() = default;
    ~KVPLoginLayer() override;
    // Marks the user signed in (message boxes over this page only close), settles the language
    // from the user default "Language" ("Chinese" when missing or unknown) and builds the page.
    bool init() override;
    std::string getDescription() const override { return describeAs("KVPLoginLayer"); }

    // Sign-in
    // The account check, the password's wire form, the loading layer and the request.
    void onLoginClicked();
    // Whole-text checks of the account for the current region; a failure blinks "wrongLight".
    bool checkAccount();
    void sendLogin();
    void sendChildrenList();
    void onHttpResponse(stage::HttpClient* client, stage::HttpResponse* response);

    // Focus ring and keys
    // The focus stops in Tab order, numbered as currentFocus gives them (the layout's markers
    // "tab1" to "tab8").
    enum Stop {
        kNoStop = 0,
        kServerStop,
        kLanguageStop,
        kAccountStop,
        kPasswordStop,
        kRememberStop,
        kForgetPasswordStop,
        kRegisterStop,
        kLoginStop
    };
    void focusNext() { ring_.focusNext(); }
    int currentFocus() const { return ring_.currentFocus(); }
    void onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event* event);
    void closeAllFields();

    // Server and language
    void selectNextServer();
    void selectPreviousServer();
    void toggleLanguage();

private:
    void buildPage();
    void readInfoFile();
    void showBootPageOnFirstRun();
    void buildLanguageList();
    void createFields();
    void registerTouchHandlers();
    void fillFocusRing();

    void applyServer(const std::string& server);
    void restoreRegion(bool keepAccountCopy);
    void onServerChosen(const std::string& server);
    // Stores and applies the region and restores its remembered account.
    void switchServer(const std::string& server);
    void onLanguageChosen(const std::string& language);
    void replaceWithNewPage();
    void setArrowOpen(bool open);
    void closeLists();

    void onRememberChanged(stage::ui::CheckBox::EventType type);
    void onRememberTouched();
    // Click sound, lists closed, page (registration or reset) over the hidden notebook.
    void openAccountPage(stage::Layer* page);

    void watchAccount();
    void onMouseDown(stage::EventMouse* event);

    void hideAccountMark();
    void hidePasswordMark();
    void flashAccountMark();
    void flashPasswordMark();
    void emptyPasswordField();
    void setButtonsTouchable(bool touchable);
    void onLoginAnswer(const JsonDocument& answer);
    void onChildrenListAnswer(const std::string& body);

    stage::Node* node(const std::string& name) const;

    // Widgets of the layout
    stage::Node* root_ = nullptr;
    stage::Node* notebook_ = nullptr;
    stage::ui::Button* login_ = nullptr;
    stage::ui::Button* register_ = nullptr;
    stage::ui::Button* forgetPassword_ = nullptr;
    stage::ui::Button* countryButton_ = nullptr;
    stage::ui::Button* arrowButton_ = nullptr;
    stage::ui::CheckBox* rememberBox_ = nullptr;
    stage::ui::Widget* rememberLabel_ = nullptr;
    stage::Node* countryList_ = nullptr;
    stage::Node* languageList_ = nullptr;
    stage::ui::ListView* languageListView_ = nullptr;
    stage::Node* accountHint_ = nullptr;
    stage::Node* passwordHint_ = nullptr;
    stage::Node* accountMark_ = nullptr;
    stage::Node* passwordMark_ = nullptr;
    KVPCursorTextField* accountField_ = nullptr;
    KVPCursorTextField* passwordField_ = nullptr;

    std::string m_accountCopy;
    std::string m_userName;
    std::string m_password;
    std::string m_infoText;
    FocusRing ring_;
    // The password field shows the remembered placeholder and has not been edited since: only
    // then does the login send the remembered password.
    bool placeholderShown_ = false;
};
