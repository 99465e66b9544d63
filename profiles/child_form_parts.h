// What the add-child and edit-child forms do alike: the marks and markers of their common rows,
// the sex choice with its pictures, the padded date parts, the head picture reloaded after the
// picture editor, and the checks of name and birth date.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "formkit/focus_ring.h"
#include "platform/stage/event.h"
#include "platform/stage/node.h"
#include "platform/stage/sprite.h"
#include "platform/stage/ui_check_box.h"
#include "profiles/child_rules.h"

// The wrong marks of the name ("lineWrong1") and of year, month and day, and the focus markers
// the forms begin with: head ("tab1" on headButton), name ("tab2"), sex ("tab3"), year, month,
// day (a date part's line holds its "lineWrong" and "lineTab").
void findChildFormMarks(stage::Node* root, stage::Node* headButton, std::span<stage::Node*, 4> marks,
                        std::span<stage::Node*, 6> markers);

// The focus stops both forms begin with, numbered as their currentFocus gives them.
inline constexpr int kChildHeadStop = 1;
inline constexpr int kChildNameStop = 2;
inline constexpr int kChildSexStop = 3;
inline constexpr int kChildYearStop = 4;

// The fields and markers of those stops: head, name, sex, year, month, day.
struct ChildFormStops {
    std::span<stage::Node* const, 6> markers;
    // name, year, month, day, and their hints
    std::span<KVPCursorTextField* const, 4> fields;
    std::span<stage::Node* const, 4> hints;
};
// The first six stops of a child form: Enter on the head runs head; the month and day, numbered
// monthAndDay, get a leading zero for one digit when they lose the typing.
std::vector<FocusStop> childFormStops(const ChildFormStops& parts, const EnterAction& head, int monthAndDay);

struct SexChoiceWidgets {
    stage::ui::CheckBox* manBox = nullptr;
    stage::ui::CheckBox* womanBox = nullptr;
    stage::Sprite* man = nullptr;
    stage::Sprite* woman = nullptr;
};

// The sex widgets of a child form's layout.
SexChoiceWidgets findSexChoice(stage::Node* root);
// select(1) from the man controls (click region, button, box), select(0) from the woman ones.
void bindSexChoice(stage::Node* root, const SexChoiceWidgets& widgets,
                   const std::function<void(int)>& select);

// The arrows on the sex stop of both forms: left selects man (1), right woman (0).
void chooseSexByArrow(stage::EventKeyboard::KeyCode code, const std::function<void(int)>& select);

// choice 1 man, 0 woman: the boxes and the big and small pictures of the sign-in language.
void showSexChoice(const SexChoiceWidgets& widgets, int choice);

// Drops the cached pictures and shows KVPLoginManager::getHeadImagePath on head, 200 units
// wide at scale 2.1.
void reloadHeadPicture(stage::Sprite* head);

// Name, then birth date against today; the first failure blinks its marker (name, year, month,
// day) and gives false.
bool validateChildEntries(const std::string& name, const std::string& year, const std::string& month,
                          const std::string& day, const std::array<stage::Node*, 4>& marks, ChildForm form);
