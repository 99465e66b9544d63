// The registration form: account, password twice and a verification code (and an e-mail
// address on the overseas servers). A registered account is signed in at once and lands on
// the child choice with the add-child form open. It lies over the login page. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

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

    // 0-8: the first highlight shown ("tab0".."tab8"); 10 when none is.
    int currentFocus();
    void focusNext();
    void onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event* event);

private:
    enum Row { kMailRow = 0, kAccountRow, kPasswordRow, kAgainRow, kCodeRow, kRows };

    void loadLayout();
    void createFields();
    void registerHandlers();
    void onFieldFocus(int row);
    void onFieldBlur(int row);
    void closeAll();
    void copyFieldTexts();
    void onGetCodeTouched();
    void onRegisterTouched();
    void openAgreement();
    void leave();
    void onLoginAnswer(const ServerAnswer& answer);
    void onFailure(int code);
    void flashMark(int row);
    void hideMark(int row);
    void showHighlight(int number);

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
    int tabCounter_ = 0;
    int focusIndex_ = 10;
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
