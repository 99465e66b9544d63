// The edit-child form over the child card: picture, name, sex and birth date filled from the
// child, saved with the update request; saving or going back makes the card read its child
// again ("RefreshInfo"). Main thread only.
#pragma once

#include <array>
#include <string>

#include "formkit/focus_ring.h"
#include "platform/stage/event.h"
#include "platform/stage/layer.h"
#include "platform/stage/sprite.h"
#include "platform/stage/ui_check_box.h"
#include "platform/stage/ui_widget.h"
#include "profiles/child_form_parts.h"
#include "shell/child_record.h"

class KVPCursorTextField;
namespace stage {
class HttpClient;
class HttpResponse;
}  // namespace stage

class KVPEditUser : public stage::Layer {
public:
    // picture: the card's base64 picture of the child. Null when the index is outside the
    // account's child list or init fails.
    static KVPEditUser* create(int childIndex, const std::string& picture);

    KVPEditUser() = default;
    ~KVPEditUser() override;
    bool init(int childIndex, const std::string& picture);
    std::string getDescription() const override { return describeAs("KVPEditUser"); }

    void submit();
    bool validateForm();
    void sendUpdateChild();
    void onHttpResponse(stage::HttpClient* client, stage::HttpResponse* response);

    // The focus stops, numbered as currentFocus gives them. Tab walks head, name, sex, year, month,
    // day, back and save; the month and day stops count as none, so Enter saves there.
    enum Stop {
        kNoStop = 0,
        kHeadStop = kChildHeadStop,
        kNameStop = kChildNameStop,
        kSexStop = kChildSexStop,
        kYearStop = kChildYearStop,
        kBackStop,
        kSaveStop
    };
    int currentFocus() const { return ring_.currentFocus(); }
    void focusNext() { ring_.focusNext(); }
    void onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event* event);

private:
    enum Field { kName = 0, kYear, kMonth, kDay, kFields };

    void buildForm();
    void createTextFields();
    void fillForm(const std::string& picture);
    void bindControls();
    void fillFocusRing();
    void selectSex(int choice);
    void leave(bool refreshCard);

    stage::Node* root_ = nullptr;
    ChildRecord child_;
    std::array<stage::Node*, kFields> hints_{};
    std::array<stage::Node*, kFields> marks_{};
    // head, name, sex, year, month, day, back, add
    std::array<stage::Node*, 8> markers_{};
    std::array<KVPCursorTextField*, kFields> fields_{};
    stage::ui::Widget* backButton_ = nullptr;
    stage::ui::Widget* addButton_ = nullptr;
    stage::ui::Widget* headButton_ = nullptr;
    stage::Sprite* head_ = nullptr;
    SexChoiceWidgets sexChoice_;
    std::string m_name;
    std::string m_year;
    std::string m_month;
    std::string m_day;
    std::string m_birthday;
    std::string m_sex;
    int m_sexChoice = 1;
    std::string m_ico;
    int m_childIndex = 0;
    FocusRing ring_;
};
