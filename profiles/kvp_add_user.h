// The add-child form: picture, name, sex, birth date and, when the account already has
// children, a verification code. A created child reloads the list and replaces the page that
// opened the form with a new child choice. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "formkit/focus_ring.h"
#include "formkit/verification_countdown.h"
#include "platform/stage/event.h"
#include "platform/stage/layer.h"
#include "platform/stage/sprite.h"
#include "platform/stage/ui_check_box.h"
#include "platform/stage/ui_widget.h"
#include "profiles/child_form_parts.h"

class KVPCursorTextField;
namespace stage {
class HttpClient;
class HttpResponse;
}  // namespace stage

class KVPAddUser : public stage::Layer {
public:
    static KVPAddUser* create();

    KVPAddUser() = default;
    ~KVPAddUser() override;
    bool init() override;
    std::string getDescription() const override { return describeAs("KVPAddUser"); }

    // The form's checks in order (name, date, code); a failure blinks its marker.
    bool validateForm(bool checkCode);
    void requestCode();
    void sendAddChild();
    void onHttpResponse(stage::HttpClient* client, stage::HttpResponse* response);

    // The focus stops in Tab order, numbered as currentFocus gives them: the year, month and
    // day share one number; the code stops stay in the ring while the code row is hidden.
    enum Stop {
        kNoStop = 0,
        kHeadStop = kChildHeadStop,
        kNameStop = kChildNameStop,
        kSexStop = kChildSexStop,
        kBirthDateStop = kChildYearStop,
        kCodeStop,
        kCodeButtonStop,
        kBackStop,
        kAddStop
    };
    int currentFocus() const { return ring_.currentFocus(); }
    void focusNext() { ring_.focusNext(); }
    void onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event* event);
    // A code request of this form was answered with success.
    bool codeSent() const { return m_codeSent; }

private:
    enum Field { kName = 0, kYear, kMonth, kDay, kCode, kFields };

    void buildForm();
    void createTextFields();
    void bindControls();
    void fillFocusRing();
    void selectSex(int choice);
    void copyFields(bool pad);
    void submit();
    // Enter's submit: the main Enter key also leaves the code button deaf to touches.
    void submitByKey(stage::EventKeyboard::KeyCode code);
    void onCodeRequested(bool pad);
    void close();
    void openPictureDialog();
    void onUpdateHead();
    void hideMarkers();
    bool hasChildren() const;

    stage::Node* root_ = nullptr;
    std::array<stage::Node*, kFields> hints_{};
    std::array<stage::Node*, kFields> marks_{};
    std::array<stage::Node*, 10>
        markers_{};  // head, name, sex, year, month, day, code, code button, back, add
    std::array<KVPCursorTextField*, kFields> fields_{};
    stage::ui::Widget* headButton_ = nullptr;
    stage::ui::Widget* codeButton_ = nullptr;
    stage::ui::Widget* backButton_ = nullptr;
    stage::ui::Widget* addButton_ = nullptr;
    stage::Sprite* head_ = nullptr;
    SexChoiceWidgets sexChoice_;
    std::unique_ptr<VerificationCountdown> countdown_;
    FocusRing ring_;
    std::string m_name;
    std::string m_year;
    std::string m_month;
    std::string m_day;
    std::string m_birthday;
    std::string m_sex;
    int m_sexChoice = 2;
    std::string m_code;
    bool m_codeSent = false;
    bool m_formOpen = false;
    int m_codeKind = 1;
};
