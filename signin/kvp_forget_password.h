// The password reset page: the account, a new password twice and a verification code sent by
// text message or mail. A successful reset shows the login page again. It lies over the login
// page. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "formkit/focus_ring.h"
#include "formkit/verification_countdown.h"
#include "platform/stage/event.h"
#include "platform/stage/layer.h"
#include "platform/stage/ui_widget.h"
#include "signin/account_form.h"

class KVPCursorTextField;
namespace stage {
class HttpClient;
class HttpResponse;
}  // namespace stage

class KVPForgetPassword : public stage::Layer {
public:
    // Autoreleased; null when init fails (also for a language or server without a layout).
    static KVPForgetPassword* create();

    KVPForgetPassword() = default;
    bool init() override;
    std::string getDescription() const override { return describeAs("KVPForgetPassword"); }

    bool checkInputs(bool withCode);
    void requestCode();
    void requestReset();
    void onHttpResponse(stage::HttpClient* client, stage::HttpResponse* response);

    // The focus stops in Tab order, numbered as currentFocus gives them (the layout's "tab1" to
    // "tab7"): the four fields, get-code, back, reset.
    enum Stop {
        kNoStop = 0,
        kAccountStop,
        kPasswordStop,
        kAgainStop,
        kCodeStop,
        kGetCodeStop,
        kBackStop,
        kResetStop
    };
    int currentFocus() const { return ring_.currentFocus(); }
    void focusNext() { ring_.focusNext(); }
    void onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event* event)
    {
        ring_.onKeyPressed(code, event);
    }

private:
    enum Step { kAccount = 0, kPassword, kAgain, kCode, kSteps };

    void loadLayout();
    void createFields();
    void registerTouchHandlers();
    void fillFocusRing();
    void copyFieldTexts();
    bool classifyAccount();
    void onGetCodeClicked();
    void onResetClicked();
    void leave();
    void onFailure(int code);

    stage::Node* root_ = nullptr;
    std::array<stage::Node*, kSteps> hints_{};
    std::array<stage::Node*, kSteps> marks_{};
    std::array<stage::Node*, 7> highlights_{};
    std::array<KVPCursorTextField*, kSteps> fields_{};
    stage::Node* passwordHint_ = nullptr;
    stage::ui::Widget* message_ = nullptr;
    stage::ui::Widget* back_ = nullptr;
    stage::ui::Widget* reset_ = nullptr;
    std::unique_ptr<VerificationCountdown> countdown_;
    FocusRing ring_;
    std::string account_;
    std::string password_;
    std::string passwordAgain_;
    std::string code_;
    bool codeSent_ = false;
    bool active_ = false;
    FormPlace place_;
    int accountKind_ = 1;
};
