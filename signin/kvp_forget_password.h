// The password reset page: the account, a new password twice and a verification code sent by
// text message or mail. A successful reset shows the login page again. It lies over the login
// page. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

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

    // 1-7: the first highlight shown ("tab1".."tab7"); 0 when none is.
    int currentFocus();
    void focusNext();
    void onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event* event);

private:
    enum Step { kAccount = 0, kPassword, kAgain, kCode, kSteps };

    void loadLayout();
    void createFields();
    void registerTouchHandlers();
    void onFieldFocus(int step);
    void onFieldBlur(int step);
    void closeAllFields();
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
    int tabStep_ = 0;
    int focusIndex_ = 0;
    std::string account_;
    std::string password_;
    std::string passwordAgain_;
    std::string code_;
    bool codeSent_ = false;
    bool active_ = false;
    FormPlace place_;
    int accountKind_ = 1;
};
