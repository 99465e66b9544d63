/*
 * Supplies the pieces of the child profile form. They locate the wrong-field marks and focus
 * markers by node name and build the focus stops in the order head, name, sex, year, month, day.
 * They bind sex selection to arrow keys, click regions, buttons and check boxes, where 1 is man
 * and 0 is woman, and swap the big and small pictures from a language-dependent folder. They also
 * reload the head picture and validate the entries, flashing the mark of the first bad field.
 */
#include "profiles/child_form_parts.h"

#include "formkit/form_fields.h"
#include "formkit/kvp_cursor_text_field.h"
#include "formkit/page_conventions.h"
#include "platform/stage/director.h"
#include "platform/stage/texture_cache.h"
#include "platform/stage/ui_helper.h"
#include "shell/kvp_login_manager.h"
#include "shell/passport_names.h"

namespace {

constexpr float kHeadSide = 200;
constexpr float kHeadScale = 2.1f;

}  // namespace

// Mark 0 belongs to the name and marks 1–3 to year, month and day. Markers run head, name, sex,
// then the three date lines, and a missing date line leaves both of its entries null.
void findChildFormMarks(stage::Node* root, stage::Node* headButton, std::span<stage::Node*, 4> marks,
                        std::span<stage::Node*, 6> markers)
{
    marks[0] = root->seekByName("lineWrong1");
    static const char* kDateLines[] = {"line2Year", "line2Month", "line2Day"};
    for (std::size_t at = 0; at < 3; ++at) {
        stage::Node* line = root->seekByName(kDateLines[at]);
        marks[1 + at] = line != nullptr ? line->getChildByName("lineWrong") : nullptr;
        markers[3 + at] = line != nullptr ? line->getChildByName("lineTab") : nullptr;
    }
    markers[0] = headButton != nullptr ? headButton->getChildByName("tab1") : nullptr;
    markers[1] = root->seekByName("tab2");
    markers[2] = root->seekByName("tab3");
}

std::vector<FocusStop> childFormStops(const ChildFormStops& parts, const EnterAction& head, int monthAndDay)
{
    std::vector<FocusStop> stops{
        buttonStop(kChildHeadStop, parts.markers[0], head),
        fieldStop(kChildNameStop, parts.markers[1], parts.fields[0], parts.hints[0]),
        buttonStop(kChildSexStop, parts.markers[2]),
        fieldStop(kChildYearStop, parts.markers[3], parts.fields[1], parts.hints[1]),
    };
    // Month and day share the stop id monthAndDay and use markers 4 and 5. When focus leaves
    // either one, a one-character entry is rewritten through padDatePart.
    for (std::size_t part = 2; part < 4; ++part) {
        KVPCursorTextField* field = parts.fields[part];
        FocusStop stop = fieldStop(monthAndDay, parts.markers[part + 2], field, parts.hints[part]);
        stop.left = [field] {
            const std::string text = field->getText();
            if (text.size() == 1)
                field->setString(padDatePart(text));
        };
        stops.push_back(std::move(stop));
    }
    return stops;
}

void chooseSexByArrow(stage::EventKeyboard::KeyCode code, const std::function<void(int)>& select)
{
    using Key = stage::EventKeyboard::KeyCode;
    // Left arrow selects 1 (man), right arrow selects 0, and all other keys are ignored.
    if (code == Key::KEY_LEFT_ARROW || code == Key::KEY_RIGHT_ARROW)
        select(code == Key::KEY_LEFT_ARROW ? 1 : 0);
}

SexChoiceWidgets findSexChoice(stage::Node* root)
{
    // dynamic_cast yields nullptr for a node of another type, which the other helpers check before
    // use.
    return {dynamic_cast<stage::ui::CheckBox*>(root->seekByName("manCheckBox")),
            dynamic_cast<stage::ui::CheckBox*>(root->seekByName("womanCheckBox")),
            dynamic_cast<stage::Sprite*>(root->seekByName("man")),
            dynamic_cast<stage::Sprite*>(root->seekByName("woman"))};
}

void bindSexChoice(stage::Node* root, const SexChoiceWidgets& widgets, const std::function<void(int)>& select)
{
    for (const char* name : {"MaleClickRegion", "manButton"})
        onRelease(stage::ui::Helper::seekWidgetByName(root, name), [select] { select(1); });
    for (const char* name : {"FemaleClickRegion", "womanButton"})
        onRelease(stage::ui::Helper::seekWidgetByName(root, name), [select] { select(0); });
    // Any event of a box chooses its sex: a second tap on the chosen box keeps it chosen.
    if (widgets.manBox != nullptr)
        widgets.manBox->addEventListener(
            [select](stage::Ref*, stage::ui::CheckBox::EventType) { select(1); });
    if (widgets.womanBox != nullptr)
        widgets.womanBox->addEventListener(
            [select](stage::Ref*, stage::ui::CheckBox::EventType) { select(0); });
}

void showSexChoice(const SexChoiceWidgets& widgets, int choice)
{
    // Any non-zero choice counts as man; the chosen side gets the big picture and the other the
    // small one.
    const bool man = choice != 0;
    if (widgets.manBox != nullptr)
        widgets.manBox->setSelected(man);
    if (widgets.womanBox != nullptr)
        widgets.womanBox->setSelected(!man);
    const std::string folder = KVPLoginManager::getInstance()->getLanguage() == kLanguageChinese
        ? "passport/image/login/addUser/"
        : "passport/image/login/addUserEn/";
    if (widgets.man != nullptr)
        widgets.man->setTexture(folder + (man ? "manBig.png" : "manSmall.png"));
    if (widgets.woman != nullptr)
        widgets.woman->setTexture(folder + (man ? "womanSmall.png" : "womanBig.png"));
}

void reloadHeadPicture(stage::Sprite* head)
{
    // The new picture has the old file name: nothing cached may stand in for it.
    stage::Director::getInstance()->purgeCachedData();
    // Every cached texture is dropped, not just the head picture's.
    stage::Director::getInstance()->getTextureCache()->removeAllTextures();
    if (head == nullptr)
        return;
    head->setTexture(KVPLoginManager::getInstance()->getHeadImagePath());
    const float width = head->getContentSize().width;
    // The width is scaled to kHeadSide × kHeadScale. For example, width 100 gives scale 200 / 100
    // × 2.1 = 4.2, drawn 420 wide, and a zero width leaves the scale unchanged rather than
    // dividing by zero.
    if (width > 0)
        head->setScale(kHeadSide / width * kHeadScale);
}

bool validateChildEntries(const std::string& name, const std::string& year, const std::string& month,
                          const std::string& day, const std::array<stage::Node*, 4>& marks, ChildForm form)
{
    // All marks are hidden first, so only the first failing check, name before date, shows its
    // mark.
    for (stage::Node* mark : marks) {
        if (mark != nullptr)
            mark->setVisible(false);
    }
    if (!isAcceptedChildName(name, form)) {
        flashWrongMark(marks[0]);
        return false;
    }
    int todayYear = 0;
    int todayMonth = 0;
    int todayDay = 0;
    // The birth date is checked against today's local date.
    localToday(todayYear, todayMonth, todayDay);
    switch (checkBirthDate(year, month, day, todayYear, todayMonth, todayDay, form)) {
    case BirthDateFault::Year:
        flashWrongMark(marks[1]);
        return false;
    case BirthDateFault::Month:
        flashWrongMark(marks[2]);
        return false;
    case BirthDateFault::Day:
        flashWrongMark(marks[3]);
        return false;
    case BirthDateFault::None:
        break;
    }
    return true;
}
