// The registration form: account, password twice and a verification code (and an e-mail
// address on the overseas servers). A registered account is signed in at once and lands on
// the child choice with the add-child form open. It lies over the login page. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "formkit/focus_ring.h"
#include "formkit/verification_countdown.h"
#include "platform/stage/event.h"
#include "platform/stage/layer.h"
#include "platform/stage/ui_widget.h"
#include "shell/server_answer.h"
#include "signin/account_form.h"

class KVPCursorTextField;
namespace stage {
class HttpClient;
class HttpResponse;
}  // namespace stage

class KVPUserRegister : public stage::Layer {
public:
    // Autoreleased; null when init fails (also for a language or server without a layout).
    static KVPUserRegister* create();

    KVPUserRegister() = default;
    ~KVPUserRegister() override;
    bool init() override;
    std::string getDescription() const override { return describeAs("KVPUserRegister"); }

    // The field checks of the account rules; a failure blinks the field's wrong mark.
    bool checkFields(bool withCode);
    void requestCode();
    void requestRegister();
    void requestLogin();
    void onHttpResponse(stage::HttpClient* client, stage::HttpResponse* response);

    // The focus stops, numbered as currentFocus gives them (the layout's "tab0" to "tab8"). Tab
    // walks the fields from the first row of the server (the mail row on the overseas ones),
    // then get-code, agreement, existing account and register.
    enum Stop {
        kMailStop = 0,
        kAccountStop,
        kPasswordStop,
        kAgainStop,
        kCodeStop,
        kGetCodeStop,
        kExistingAccountStop,
        kRegisterStop,
        kAgreementStop,
        kNoStop = 10
    };
    int currentFocus() const { return ring_.currentFocus(); }
    void focusNext() { ring_.focusNext(); }
    void onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event* event)
    {
        ring_.onKeyPressed(code, event);
    }

private:
    enum Row { kMailRow = 0, kAccountRow, kPasswordRow, kAgainRow, kCodeRow, kRows };

    void loadLayout();
    void createFields();
    void registerHandlers();
    // Closes the fields and hides the highlights (the overseas form keeps the agreement's).
    void onMouseDown();
    void fillFocusRing();
    void copyFieldTexts();
    void onGetCodeTouched();
    void onRegisterTouched();
    void openAgreement();
    void leave();
    void onLoginAnswer(const ServerAnswer& answer);
    void onFailure(int code);
    void flashMark(int row);
    void hideMark(int row);

    stage::Node* root_ = nullptr;
    std::array<stage::Node*, kRows> hints_{};
    std::array<stage::Node*, kRows> marks_{};
    std::array<stage::Node*, 9> highlights_{};
    std::array<KVPCursorTextField*, kRows> fields_{};
    stage::Node* passwordHint_ = nullptr;
    stage::ui::Widget* message_ = nullptr;
    stage::ui::Widget* register_ = nullptr;
    stage::ui::Widget* existingAccount_ = nullptr;
    stage::ui::Widget* agreement_ = nullptr;
    std::unique_ptr<VerificationCountdown> countdown_;
    FocusRing ring_;
    std::string mail_;
    std::string account_;
    std::string password_;
    std::string passwordAgain_;
    std::string code_;
    bool codeSent_ = false;
    bool active_ = false;
    FormPlace place_;
    int accountKind_ = 1;
};
