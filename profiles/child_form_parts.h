// What the add-child and edit-child forms do alike: the marks and markers of their common rows,
// the sex choice with its pictures, the padded date parts, the head picture reloaded after the
// picture editor, and the checks of name and birth date.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>

#include "platform/stage/event.h"
#include "platform/stage/node.h"
#include "platform/stage/sprite.h"
#include "platform/stage/ui_check_box.h"
#include "profiles/child_rules.h"

class KVPCursorTextField;

// The wrong marks of the name ("lineWrong1") and of year, month and day, and the focus markers
// the forms begin with: head ("tab1" on headButton), name ("tab2"), sex ("tab3"), year, month,
// day (a date part's line holds its "lineWrong" and "lineTab").
void findChildFormMarks(stage::Node* root, stage::Node* headButton, std::span<stage::Node*, 4> marks,
                        std::span<stage::Node*, 6> markers);

// A month or day of one digit gets its leading zero.
void padDateField(KVPCursorTextField* field);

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

// The keys both forms read alike: Tab runs focusNext, and while the sex row has the focus (3) the
// left arrow selects man (1) and the right arrow woman (0). False for the keys the form reads
// itself.
bool readChildFormKey(stage::EventKeyboard::KeyCode code, int focus, const std::function<void()>& focusNext,
                      const std::function<void(int)>& select);

// choice 1 man, 0 woman: the boxes and the big and small pictures of the sign-in language.
void showSexChoice(const SexChoiceWidgets& widgets, int choice);

// Drops the cached pictures and shows KVPLoginManager::getHeadImagePath on head, 200 units
// wide at scale 2.1.
void reloadHeadPicture(stage::Sprite* head);

// Name, then birth date against today; the first failure blinks its marker (name, year, month,
// day) and gives false.
bool validateChildEntries(const std::string& name, const std::string& year, const std::string& month,
                          const std::string& day, const std::array<stage::Node*, 4>& marks, ChildForm form);
