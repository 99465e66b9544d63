// The add-child form and the picture editor, against the stand-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "formkit/kvp_cursor_text_field.h"
#include "platform/os/dialogs.h"
#include "platform/os/log.h"
#include "platform/stage/file_utils.h"
#include "platform/stage/image.h"
#include "platform/stage/input.h"
#include "platform/stage/notification_center.h"
#include "platform/stage/sprite.h"
#include "platform/stage/ui_check_box.h"
#include "platform/stage/ui_scroll_view.h"
#include "platform/stage/ui_text.h"
#include "platform/stage/user_default.h"
#include "profiles/child_rules.h"
#include "profiles/kvp_add_user.h"
#include "profiles/kvp_edit_user.h"
#include "profiles/kvp_upload_head_portrait.h"
#include "profiles/profile_notices.h"
#include "tests/profiles/profile_fixture.h"

namespace {

using ::testing::HasSubstr;

// Each row gives the expected verdict of isAcceptedChildName for the add form and for the edit
// form. The columns differ only for "Anna·Li", which the add form accepts and the edit form
// refuses, while "Anna.Li" passes both. Rows that fail both forms are one or five Chinese
// characters, two Latin letters, a space, a "!" and the empty name.
TEST(ChildRules, NamesFollowTheCharacterRulesOfEachForm)
{
    const struct {
        const char* name;
        bool added;
        bool edited;  // the edit form joins two runs with "." or one byte: not the two-byte "·"
    } cases[] = {
        {"李小明", true, true},   {"李", false, false},      {"李小明明明", false, false},
        {"Anna", true, true},     {"Al", false, false},      {"Anna.Li", true, true},
        {"Anna·Li", true, false}, {"Anna Li", false, false}, {"Anna3Li", true, true},
        {"", false, false},       {"Anna!", false, false},
    };
    // The name is streamed after each expectation so that a failing row names itself in the
    // output.
    for (const auto& row : cases) {
        EXPECT_EQ(isAcceptedChildName(row.name, ChildForm::Add), row.added) << row.name;
        EXPECT_EQ(isAcceptedChildName(row.name, ChildForm::Edit), row.edited) << row.name;
    }
}

// The last three arguments fix today at 2024-06-10, so no row depends on the clock. For example,
// 2020-02-29 passes, 2019-02-29 is a Day fault, 1899 and an empty year are Year faults, month 13
// is a Month fault, and April 31 is a Day fault.
TEST(ChildRules, BirthDatesAreCheckedAgainstToday)
{
    const struct {
        const char *year, *month, *day;
        BirthDateFault fault;
    } cases[] = {
        {"2020", "02", "29", BirthDateFault::None},  {"2019", "02", "29", BirthDateFault::Day},
        {"1900", "02", "29", BirthDateFault::None},  {"1899", "01", "01", BirthDateFault::Year},
        {"2024", "06", "11", BirthDateFault::Month}, {"2024", "07", "01", BirthDateFault::Year},
        {"2024", "06", "10", BirthDateFault::None},  {"2015", "13", "01", BirthDateFault::Month},
        {"2015", "04", "31", BirthDateFault::Day},   {"", "", "", BirthDateFault::Year},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(checkBirthDate(row.year, row.month, row.day, 2024, 6, 10), row.fault)
            << row.year << "-" << row.month << "-" << row.day;
    }
    // With ChildForm::Edit the same future dates are blamed one field lower than with the default.
    // 2024-07-01 becomes a Month fault instead of Year, and 2024-06-11 becomes a Day fault instead
    // of Month.
    EXPECT_EQ(checkBirthDate("2024", "07", "01", 2024, 6, 10, ChildForm::Edit), BirthDateFault::Month);
    EXPECT_EQ(checkBirthDate("2024", "06", "11", 2024, 6, 10, ChildForm::Edit), BirthDateFault::Day);
    // padDatePart adds a leading zero to a single digit and leaves two digits as they are. The add
    // test relies on this when a typed day "9" is stored as "09".
    EXPECT_EQ(padDatePart("5"), "05");
    EXPECT_EQ(padDatePart("12"), "12");
}

// This fixture serves the add form, the edit form and the picture editor. Its helpers fill fields
// by tapping and typing, make the open-file dialog answer with a chosen path, and find the shown
// form or editor by walking up from a named node.
class ChildFormTest : public ProfileTest {
protected:
    // The file dialog hook is process-wide, so it is reset here. Without the reset, a later test's
    // dialog would still answer with this test's picture path.
    ~ChildFormTest() override { os::setFileDialogHook({}); }

    // Signs in, shows the child choice over the login page, waits for loading to end, then taps
    // the add card. Finding "yanzhengma" proves the add form is up. These ASSERTs sit in a void
    // helper, so a failure returns from the helper only, not from the test.
    void openAddForm(const std::string& account)
    {
        signIn(account);
        showChildChoice();
        ASSERT_TRUE(waitUntilLoaded());
        ASSERT_TRUE(driver.tap("button"));  // the add card
        ASSERT_NE(driver.find("yanzhengma"), nullptr);
    }
    void fill(const std::string& region, const std::string& text)
    {
        // Tapping the click region focuses its field first. The text is then sent one char per
        // typeText call.
        ASSERT_TRUE(driver.tap(region));
        for (const char character : text)
            driver.typeText(std::string(1, character));
    }
    // Writes a plain picture of that size and lets the open-file dialog answer with it.
    std::string offerPicture(int width, int height, const std::string& name = "photo.png")
    {
        // The pixel data uses four bytes per pixel with every byte 200, which gives a uniform
        // image of width by height.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4), 200);
        const auto image = stage::makeRef<stage::Image>();
        image->initWithRawData(pixels, width, height);
        // The file is written into the test's home folder before it is offered to the dialog. The
        // path is returned so a test can offer it again later with offerFile.
        const std::string path = home.path() + name;
        image->saveToFile(path, false);
        offerFile(path);
        return path;
    }
    static void offerFile(const std::string& path)
    {
        // The hook ignores the dialog's title and filters and answers every call with the captured
        // path, as if the user had picked that file.
        os::setFileDialogHook([path](std::string_view, const std::vector<std::string>&) {
            return std::optional<std::string>(path);
        });
    }
    KVPAddUser* shownAddForm() const
    {
        // Walks up the parents of the "yanzhengma" node to the first KVPAddUser. It returns null
        // once the form or that node is gone, which lets the tests poll for the form closing.
        for (stage::Node* at = driver.find("yanzhengma"); at != nullptr; at = at->getParent()) {
            if (auto* form = dynamic_cast<KVPAddUser*>(at))
                return form;
        }
        return nullptr;
    }
    KVPUploadHeadPortrait* shownEditor() const
    {
        // Uses the same walk, starting from "blackgroundsmall", to reach the KVPUploadHeadPortrait
        // that holds it. Null means no editor is shown.
        for (stage::Node* at = driver.find("blackgroundsmall"); at != nullptr; at = at->getParent()) {
            if (auto* editor = dynamic_cast<KVPUploadHeadPortrait*>(at))
                return editor;
        }
        return nullptr;
    }
    std::vector<std::string> childNames() const
    {
        std::vector<std::string> names;
        // Reads the names from the login manager's stored child list. Polling the size of this
        // list tells a test when an add has been applied.
        for (const ChildRecord& child : KVPLoginManager::getInstance()->getChildren())
            names.push_back(child.realName);
        return names;
    }
};

// The account starts with one child, so the add form shows yanzhengma. offerPicture runs before
// the form opens, so the head button's dialog already has a picture to return.
TEST_F(ChildFormTest, AChildIsAddedWithACodeAndACroppedPictureAndShowsInTheRefreshedChoice)
{
    offerPicture(800, 600);
    openAddForm(newAccount(NewChild{"Lily", "0", "2016-05-09"}));
    EXPECT_TRUE(driver.find("yanzhengma")->isVisible());
    ASSERT_TRUE(driver.tap("headBtn"));
    driver.advanceFrames(2);
    KVPUploadHeadPortrait* editor = shownEditor();
    ASSERT_NE(editor, nullptr);
    // The head data from before the editor confirms. The crop must change it, and later the
    // server's stored icon must equal the new value.
    const std::string before = KVPLoginManager::getInstance()->getHeadImageData();
    ASSERT_TRUE(driver.tap(editor->findByPath("add")));
    ASSERT_TRUE(runFramesUntil([&] { return shownEditor() == nullptr; }));
    const std::string cropped = KVPLoginManager::getInstance()->getHeadImageData();
    ASSERT_NE(cropped, before);

    fill("NameClickRegion", "Nina");
    ASSERT_TRUE(driver.tap("FemaleClickRegion"));
    fill("YearClickRegion", "2015");
    fill("MonthClickRegion", "5");
    fill("DayClickRegion", "9");
    driver.pressKey(stage::EventKeyboard::KeyCode::KEY_TAB);  // leaves the day: "09"
    ASSERT_TRUE(driver.tap("messageBtn"));
    // The code must be there before the request that names it.
    ASSERT_TRUE(runFramesUntil([&] { return shownAddForm() != nullptr && shownAddForm()->codeSent(); }));
    // verificationCode() reads the server's setting, or falls back to a default when that setting
    // is empty.
    fill("VerifyClickRegion", verificationCode());
    ASSERT_TRUE(driver.tap("add"));
    // Two children means the add was accepted and the list reloaded. The form's removal is then
    // awaited on its own.
    ASSERT_TRUE(runFramesUntil([&] { return childNames().size() == 2; }));
    ASSERT_TRUE(runFramesUntil([&] { return driver.find("yanzhengma") == nullptr; }));
    const ChildRecord added = KVPLoginManager::getInstance()->getChildren().back();
    EXPECT_EQ(added.realName, "Nina");
    EXPECT_EQ(added.sex, "0");
    // The month "5" and day "9" were typed unpadded but are stored as 2015-05-09. The sex "0"
    // comes from the female region.
    EXPECT_EQ(added.birthday, "2015-05-09");
    // Asks the server directly for the icon by the child's ico, with the app's token and platform
    // type. This proves that the uploaded picture is exactly the cropped data.
    const HttpReply stored = standin_.post(standin_.passportBase(0) + "/kovaro-passport/user/getIconBase",
                                           jsonBody({{"ico", added.ico},
                                                     {"tokenId", KVPLoginManager::getInstance()->getToken()},
                                                     {"platformType", "PC.DIZOZ."}}));
    EXPECT_EQ(jsonGetString(jsonGetObject(parseJson(stored.body), "returnData"), "data"), cropped);

    // The refreshed choice shows the new child's card with the cropped picture.
    ASSERT_TRUE(waitUntilLoaded());
    // The cards in the scroll view are tagged by child index. The card with tag 1 and a "check"
    // child belongs to the newly added second child.
    stage::Node* card = nullptr;
    auto* view = dynamic_cast<stage::ui::ScrollView*>(driver.find("userView"));
    ASSERT_NE(view, nullptr);
    for (stage::Node* child : view->getInnerContainer()->getChildren()) {
        if (child->getTag() == 1 && child->getChildByName("check") != nullptr)
            card = child;
    }
    ASSERT_NE(card, nullptr);
    auto* head = dynamic_cast<stage::Sprite*>(card->findByPath("background/head"));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->getTexture()->getPixelsWide(), 280);
    EXPECT_EQ(head->getTexture()->getPixelsHigh(), 280);
    const std::string token = KVPLoginManager::getInstance()->getToken();
    // The session token must appear in no log line written during the whole flow.
    for (const std::string& line : driver.logLines())
        EXPECT_THAT(line, ::testing::Not(HasSubstr(token)));
}

// A new account has no children, so yanzhengma stays hidden and an add needs no code. Each bad
// entry shows its own wrong-marker and adds nothing.
TEST_F(ChildFormTest, TheFirstChildNeedsNoCodeAndAWrongEntryBlinksItsMarker)
{
    openAddForm(newAccount());
    EXPECT_FALSE(driver.find("yanzhengma")->isVisible());
    // "Al" has only two letters, which isAcceptedChildName refuses. Tapping add therefore marks
    // lineWrong1 and leaves the child list empty.
    fill("NameClickRegion", "Al");
    ASSERT_TRUE(driver.tap("add"));
    EXPECT_TRUE(driver.find("lineWrong1")->isVisible());
    EXPECT_EQ(childNames().size(), 0u);

    // setString puts the whole Chinese name into the field at once, without typing it.
    dynamic_cast<KVPCursorTextField*>(driver.find("nameField"))->setString("李小明");
    fill("YearClickRegion", "2016");
    fill("MonthClickRegion", "02");
    // 2016 is a leap year, so February 30 fails only on the day and line2Day/lineWrong shows.
    // Setting the day to 29 lets the next tap on add save the child.
    fill("DayClickRegion", "30");
    ASSERT_TRUE(driver.tap("add"));
    EXPECT_TRUE(driver.find("line2Day/lineWrong")->isVisible());
    dynamic_cast<KVPCursorTextField*>(driver.find("dayField"))->setString("29");
    ASSERT_TRUE(driver.tap("add"));
    ASSERT_TRUE(runFramesUntil([&] { return childNames().size() == 1; }));
    EXPECT_EQ(childNames()[0], "李小明");
}

TEST_F(ChildFormTest, ARegistrationOpensTheAddFormWhereTheFirstChildIsAdded)
{
    // Server and Language are stored before the login page is built, so the page starts with those
    // values.
    stage::UserDefault::getInstance()->setStringForKey("Server", "ServerAus");
    stage::UserDefault::getInstance()->setStringForKey("Language", "English");
    auto* scene = GVScene::create();
    scene->addChild(makeScreen(screenMakers().loginPage, "loginPage"));
    driver.runScene(scene);
    ASSERT_TRUE(driver.tap("register"));
    fill("Mail", "first.child@example.com");
    fill("CreatePassword", "secret12");
    fill("ReEnterPassword", "secret12");
    ASSERT_TRUE(driver.tap("message"));
    // The code must be there before the registration that names it.
    ASSERT_TRUE(runFramesUntil([&] {
        // Waits for the register page to log that the message request answered code 0. That means
        // the code the registration will name has been issued.
        return std::ranges::any_of(driver.logLines(), [](const std::string& line) {
            return line.starts_with("UserRegisterMessage answered code 0");
        });
    }));
    fill("Verify", verificationCode());
    ASSERT_TRUE(driver.tap("openNotebook/register"));
    // A successful registration opens the add form. It appears over the child choice, which is why
    // userView is present.
    ASSERT_TRUE(runFramesUntil([&] { return driver.find("yanzhengma") != nullptr; }));
    EXPECT_FALSE(driver.find("yanzhengma")->isVisible());  // the first child needs no code
    EXPECT_NE(driver.find("userView"), nullptr);

    fill("NameClickRegion", "Ada");
    fill("YearClickRegion", "2017");
    fill("MonthClickRegion", "03");
    fill("DayClickRegion", "14");
    ASSERT_TRUE(driver.tap("add"));
    ASSERT_TRUE(runFramesUntil([&] { return childNames().size() == 1; }));
    // nameField going away means the add form closed. userView staying present shows that the
    // child choice remains on screen.
    ASSERT_TRUE(runFramesUntil([&] { return driver.find("nameField") == nullptr; }));
    EXPECT_EQ(childNames()[0], "Ada");
    EXPECT_NE(driver.find("userView"), nullptr);
}

// Each row injects a fault on the /addChild path with the row's code. It then expects that row's
// dialog message and the lineWrong3 marker.
TEST_F(ChildFormTest, ACodeTheServerRefusesShowsItsMessage)
{
    const struct {
        const char* fault;
        const wchar_t* message;
    } cases[] = {{R"("code":6)", L"验证码错误。"}, {R"("code":7)", L"未获取验证码。"}};
    for (const auto& row : cases) {
        // The shared demo account 13800138000 is used here. Every add in this test is refused, so
        // its child list stays as later tests expect it.
        openAddForm("13800138000");
        fill("NameClickRegion", "Nina");
        fill("YearClickRegion", "2015");
        fill("MonthClickRegion", "05");
        fill("DayClickRegion", "09");
        fill("VerifyClickRegion", "000000");
        standin_.setFault(std::string(R"({"path":"/addChild","times":1,)") + row.fault + "}");
        ASSERT_TRUE(driver.tap("add"));
        KVPDialogBoard* dialog = nullptr;
        ASSERT_TRUE(runFramesUntil([&] { return (dialog = shownDialog()) != nullptr; }));
        EXPECT_EQ(dialog->getMessage(), row.message);
        EXPECT_TRUE(driver.find("lineWrong3")->isVisible());
    }
}

// A refusal with code -4 leaves the add button touch-disabled after the dialog is confirmed. A key
// press, here Tab, turns it back on, and the retried add then stores "Nina".
TEST_F(ChildFormTest, AKeyPressWakesTheAddButtonThatARefusedRequestLeftOff)
{
    openAddForm(newAccount());
    fill("NameClickRegion", "Nina");
    fill("YearClickRegion", "2015");
    fill("MonthClickRegion", "05");
    fill("DayClickRegion", "09");
    standin_.setFault(R"({"path":"/addChild","times":1,"code":-4})");
    ASSERT_TRUE(driver.tap("add"));
    ASSERT_TRUE(runFramesUntil([&] { return shownDialog() != nullptr; }));
    ASSERT_TRUE(driver.tap("confirmBtn"));
    driver.advanceFrames(1);
    EXPECT_FALSE(dynamic_cast<stage::ui::Widget*>(driver.find("add"))->isTouchEnabled());
    driver.pressKey(stage::EventKeyboard::KeyCode::KEY_TAB);
    ASSERT_TRUE(driver.tap("add"));
    EXPECT_TRUE(runFramesUntil([&] { return childNames() == std::vector<std::string>{"Nina"}; }));
}

// Two bad choices are tried in turn: a text file named .png and a picture one pixel wider than
// stage::Image::kMaxSide. For each, no editor opens, the head data is unchanged, the head button
// stays enabled, and exactly one message box mentioning 8192 reaches the platform log.
TEST_F(ChildFormTest, APictureFileThatDoesNotLoadSaysSoAndChangesNothing)
{
    home.write("notapicture.png", "plain text");
    const std::string tooWide = offerPicture(static_cast<int>(stage::Image::kMaxSide) + 1, 2, "wide.png");
    os::LogCapture platformLog;
    for (const std::string& path : {home.path() + "notapicture.png", tooWide}) {
        SCOPED_TRACE(path);
        // The log is cleared for each path, so each file must produce its own single message box
        // and the two are never counted together.
        platformLog.clear();
        // offerFile replaces the hook that offerPicture set, so the dialog answers with the path
        // of this loop pass.
        offerFile(path);
        openAddForm("13900139000");
        const std::string before = KVPLoginManager::getInstance()->getHeadImageData();
        ASSERT_TRUE(driver.tap("headBtn"));
        driver.advanceFrames(2);
        EXPECT_EQ(driver.find("blackgroundsmall"), nullptr);
        EXPECT_EQ(KVPLoginManager::getInstance()->getHeadImageData(), before);
        EXPECT_TRUE(dynamic_cast<stage::ui::Widget*>(driver.find("headBtn"))->isTouchEnabled());
        EXPECT_EQ(std::ranges::count_if(platformLog.lines(),
                                        [](const std::string& line) {
                                            return line.find("message box [") == 0 &&
                                                line.find("8192") != std::string::npos;
                                        }),
                  1);
    }
}

// Adds an opener for a child's edit form and a reader of a text field's contents.
class EditFormTest : public ChildFormTest {
protected:
    // Opens the card of the account's child index, then its edit form.
    // Callers stop when it fails: ASSERT_NO_FATAL_FAILURE(openEditForm(0)).
    void openEditForm(int index, const std::string& account = "13800138000")
    {
        signIn(account);
        showChildChoice();
        ASSERT_TRUE(waitUntilLoaded());
        auto* view = dynamic_cast<stage::ui::ScrollView*>(driver.find("userView"));
        // Taps the check of the card whose tag equals index. If no card matches, nothing is
        // tapped, and the later tap on "edit" fails the helper.
        for (stage::Node* card : view->getInnerContainer()->getChildren()) {
            if (card->getTag() == index && card->getChildByName("check") != nullptr) {
                ASSERT_TRUE(driver.tap(card->getChildByName("check")));
            }
        }
        ASSERT_TRUE(waitUntilLoaded());
        ASSERT_TRUE(driver.tap("edit"));
        ASSERT_NE(driver.find("nameField"), nullptr);
    }
    std::string text(const std::string& field) const
    {
        // The cast is not checked, so field must name a KVPCursorTextField that is on screen.
        return dynamic_cast<KVPCursorTextField*>(driver.find(field))->getText();
    }
};

// The form opens with the birthday split into year, month and day, and with the girl's "0" shown
// as womanCheckBox selected. The month typed as "6" is saved as "06", and the male region saves
// sex "1".
TEST_F(EditFormTest, OpensWithTheChildsValuesAndSavesTheChanges)
{
    ASSERT_NO_FATAL_FAILURE(openEditForm(0, newAccount(NewChild{"Lily", "0", "2016-05-09"})));
    EXPECT_EQ(text("nameField"), "Lily");
    EXPECT_EQ(text("yearField"), "2016");
    EXPECT_EQ(text("monthField"), "05");
    EXPECT_EQ(text("dayField"), "09");
    EXPECT_TRUE(dynamic_cast<stage::ui::CheckBox*>(driver.find("womanCheckBox"))->isSelected());

    dynamic_cast<KVPCursorTextField*>(driver.find("nameField"))->setString("Lilian");
    dynamic_cast<KVPCursorTextField*>(driver.find("monthField"))->setString("6");
    ASSERT_TRUE(driver.tap("MaleClickRegion"));
    ASSERT_TRUE(driver.tap("add"));
    ASSERT_TRUE(runFramesUntil([&] { return driver.find("nameField") == nullptr; }));
    const ChildRecord saved = KVPLoginManager::getInstance()->getChildren()[0];
    EXPECT_EQ(saved.realName, "Lilian");
    EXPECT_EQ(saved.birthday, "2016-06-09");
    EXPECT_EQ(saved.sex, "1");
    // Two frames let the child choice redraw before its text is inspected.
    driver.advanceFrames(2);
    EXPECT_THAT(driver.visibleTree(), HasSubstr("Lilian"));  // the card read its child again
    EXPECT_EQ(dynamic_cast<stage::ui::Text*>(driver.find("sexualDistinction"))->getString(), "男");
    for (const std::string& line : driver.logLines()) {
        EXPECT_THAT(line, ::testing::Not(HasSubstr(KVPLoginManager::getInstance()->getToken())));
    }
}

// The editor lies over the whole form and takes every touch, so the head button, on again once
// the picture was chosen, opens no second dialog or editor beneath it.
TEST_F(EditFormTest, WhileThePictureEditorIsOpenTheHeadButtonOpensNothingMore)
{
    offerPicture(800, 600);
    ASSERT_NO_FATAL_FAILURE(openEditForm(1));
    ASSERT_TRUE(driver.tap("headBtn"));
    driver.advanceFrames(2);
    KVPUploadHeadPortrait* editor = shownEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(driver.tap("headBtn"));
    driver.advanceFrames(2);
    // Counts the KVPUploadHeadPortrait nodes among the editor's siblings. One editor, and
    // shownEditor still returning the same one, shows that the second tap opened nothing.
    const auto editors =
        std::ranges::count_if(editor->getParent()->getChildren(), [](const stage::Node* node) {
            return dynamic_cast<const KVPUploadHeadPortrait*>(node) != nullptr;
        });
    EXPECT_EQ(editors, 1);
    EXPECT_EQ(shownEditor(), editor);
}

TEST_F(EditFormTest, TheNameFieldStandsAtHalfTheWidthItHadEmpty)
{
    ASSERT_NO_FATAL_FAILURE(openEditForm(1));
    stage::Node* hint = driver.find("line1/name");
    // A fresh field holding empty text gives the reference width. The edit form's nameField must
    // stand at half that width in x, at the hint's y, and under the same parent.
    auto* empty = KVPCursorTextField::create(stage::Node::create(), 56);
    ASSERT_NE(empty, nullptr);
    empty->setString("");
    stage::Node* field = driver.find("nameField");
    EXPECT_FLOAT_EQ(field->getPositionX(), empty->getContentSize().width / 2);
    EXPECT_FLOAT_EQ(field->getPositionY(), hint->getPositionY());
    EXPECT_EQ(field->getParent(), hint->getParent());
}

TEST_F(EditFormTest, TheTabRingAndTheBackStopFollowTheForm)
{
    ASSERT_NO_FATAL_FAILURE(openEditForm(1));
    KVPEditUser* form = nullptr;
    for (stage::Node* at = driver.find("nameField"); at != nullptr && form == nullptr; at = at->getParent())
        form = dynamic_cast<KVPEditUser*>(at);
    ASSERT_NE(form, nullptr);
    std::vector<int> ring;
    // Nine Tab presses walk the ring and come back to the head, so the ring has eight stops. The
    // year, month and day stops each report 0.
    for (int step = 0; step < 9; ++step) {
        driver.pressKey(stage::EventKeyboard::KeyCode::KEY_TAB);
        ring.push_back(form->currentFocus());
    }
    // head, name, sex, year, month and day (no index of their own), back, add, head again
    EXPECT_EQ(ring, (std::vector<int>{1, 2, 3, 4, 0, 0, 5, 6, 1}));
    // Six more presses make fifteen in all. Press 15 matches press 7 of the eight-stop ring, which
    // is back with index 5.
    for (int step = 0; step < 6; ++step)
        driver.pressKey(stage::EventKeyboard::KeyCode::KEY_TAB);
    ASSERT_EQ(form->currentFocus(), 5);
    int refreshes = 0;
    // Counts kNoticeRefreshInfo posts. The observer is removed before the checks, so the lambda
    // never runs after the local counter is gone.
    stage::NotificationCenter::getInstance()->addObserver(
        driver.getRunningScene(), [&refreshes](stage::Ref*) { ++refreshes; }, kNoticeRefreshInfo, nullptr);
    driver.pressKey(stage::EventKeyboard::KeyCode::KEY_ENTER);  // Enter on back: no refresh
    driver.advanceFrames(1);
    stage::NotificationCenter::getInstance()->removeAllObservers(driver.getRunningScene());
    // Enter on back closes the form, since nameField is gone, and posts no refresh.
    EXPECT_EQ(driver.find("nameField"), nullptr);
    EXPECT_EQ(refreshes, 0);
}

TEST_F(EditFormTest, TheArrowsChooseTheSexOnlyOnTheSexRow)
{
    ASSERT_NO_FATAL_FAILURE(openEditForm(1));
    auto* man = dynamic_cast<stage::ui::CheckBox*>(driver.find("manCheckBox"));
    auto* woman = dynamic_cast<stage::ui::CheckBox*>(driver.find("womanCheckBox"));
    ASSERT_NE(man, nullptr);
    ASSERT_NE(woman, nullptr);
    using Key = stage::EventKeyboard::KeyCode;
    // Three Tabs bring the focus to the sex row. There the right arrow selects woman and the left
    // arrow selects man.
    for (int step = 0; step < 3; ++step)
        driver.pressKey(Key::KEY_TAB);  // head, name, sex
    driver.pressKey(Key::KEY_RIGHT_ARROW);
    EXPECT_TRUE(woman->isSelected());
    EXPECT_FALSE(man->isSelected());
    driver.pressKey(Key::KEY_LEFT_ARROW);
    EXPECT_TRUE(man->isSelected());
    EXPECT_FALSE(woman->isSelected());
    driver.pressKey(Key::KEY_TAB);  // the year
    // On the year row the right arrow leaves man selected.
    driver.pressKey(Key::KEY_RIGHT_ARROW);
    EXPECT_TRUE(man->isSelected());
}

// Each row makes /updateChild answer with its code and expects that row's message. Afterwards the
// add button is touch-enabled again. The save fails, so child 0 of the demo account stays
// unchanged.
TEST_F(EditFormTest, AFailedSaveShowsItsMessageAndKeepsTheForm)
{
    const struct {
        const char* fault;
        const wchar_t* message;
    } cases[] = {{R"("code":4)", L"会话超时，请重新登录。"}, {R"("code":5)", L"校验失败，错误码：5"}};
    for (const auto& row : cases) {
        ASSERT_NO_FATAL_FAILURE(openEditForm(0));
        standin_.setFault(std::string(R"({"path":"/updateChild","times":1,)") + row.fault + "}");
        ASSERT_TRUE(driver.tap("add"));
        KVPDialogBoard* dialog = nullptr;
        ASSERT_TRUE(runFramesUntil([&] { return (dialog = shownDialog()) != nullptr; }));
        EXPECT_EQ(dialog->getMessage(), row.message);
        EXPECT_TRUE(dynamic_cast<stage::ui::Widget*>(driver.find("add"))->isTouchEnabled());
    }
}

TEST_F(EditFormTest, AChildOutsideTheListOrAShortBirthdayNeverBreaksTheForm)
{
    signIn("13800138000");
    // create returns null for an index below zero or past the end of the child list.
    EXPECT_EQ(KVPEditUser::create(-1, ""), nullptr);
    EXPECT_EQ(KVPEditUser::create(99, ""), nullptr);
    std::vector<ChildRecord> children = KVPLoginManager::getInstance()->getChildren();
    // Only the copy stored in the login manager is shortened; the server's record is left alone.
    children[0].birthday = "2016";
    KVPLoginManager::getInstance()->setChildren(children);
    showChildChoice();
    // A picture string that holds no picture still yields a form. The four-character birthday
    // fills the year and leaves the month empty.
    auto* form = KVPEditUser::create(0, "not a picture");
    ASSERT_NE(form, nullptr);
    driver.getRunningScene()->addChild(form);
    driver.advanceFrames(1);
    EXPECT_EQ(text("yearField"), "2016");
    EXPECT_EQ(text("monthField"), "");
}

// Opens the editor on a fresh picture through the add form of account 13900139000, then drives its
// crop box with raw touches.
class PictureEditorTest : public ChildFormTest {
protected:
    KVPUploadHeadPortrait* openEditor(int width, int height)
    {
        offerPicture(width, height);
        openAddForm("13900139000");
        EXPECT_TRUE(driver.tap("headBtn"));
        driver.advanceFrames(2);
        return shownEditor();
    }
    // A drag of the given corner (0 top-left ... 3 bottom-right order of the box) in screen units.
    void dragCorner(KVPUploadHeadPortrait* editor, int corner, const stage::Vec2& by)
    {
        // The corner's position is in the box parent's space, so it is converted to world space
        // before touching. One begin, one move and one end are sent, then one frame is advanced so
        // the box updates.
        const stage::Vec2 start = editor->getBox()->getParent()->convertToWorldSpace(
            editor->getBox()->corner(corner)->getPosition());
        stage::input::touchBegan(0, start);
        stage::input::touchMoved(0, start + by);
        stage::input::touchEnded(0, start + by);
        driver.advanceFrames(1);
    }
    float screenHalfSide(KVPUploadHeadPortrait* editor) const
    {
        // Scales the box's half side by 0.485. With that scale, a 20-unit screen drag in the
        // resize test moves this value by 20.
        return editor->getBox()->getHalfSide() * 0.485f;
    }
};

TEST_F(PictureEditorTest, ThePictureFitsTheAreaAndTheFrameResizesByItsCorners)
{
    // The 2800 by 700 picture is four times wider than tall, so the fit scale is the area's width
    // over 2800.
    KVPUploadHeadPortrait* editor = openEditor(2800, 700);
    ASSERT_NE(editor, nullptr);
    const stage::Size area = driver.find("blackgroundsmall")->getContentSize();
    EXPECT_FLOAT_EQ(editor->getFitScale(), area.width / 2800);
    // Each expected size below is relative to start: +20, then +15, then -5.
    const float start = screenHalfSide(editor);
    dragCorner(editor, 0, stage::Vec2(-20, -5));  // top-left: left out, down in: grows by 20
    EXPECT_NEAR(screenHalfSide(editor), start + 20, 0.01);
    dragCorner(editor, 0, stage::Vec2(20, -5));  // both inward: shrinks by the smaller, 5
    EXPECT_NEAR(screenHalfSide(editor), start + 15, 0.01);
    dragCorner(editor, 1, stage::Vec2(-20, -5));  // top-right inward: shrinks by the larger, 20
    EXPECT_NEAR(screenHalfSide(editor), start - 5, 0.01);
    dragCorner(editor, 2, stage::Vec2(-500, 500));  // never to a factor of 0.2 or below
    EXPECT_GT(editor->getBox()->getFactor(), 0.2f);
    const float kept = screenHalfSide(editor);
    dragCorner(editor, 0, stage::Vec2(-1000, 0));  // never past the picture area
    EXPECT_NEAR(screenHalfSide(editor), kept, 0.01);
}

TEST_F(PictureEditorTest, TheFrameMovesOnlyInsideThePictureArea)
{
    KVPUploadHeadPortrait* editor = openEditor(800, 800);
    ASSERT_NE(editor, nullptr);
    const stage::Vec2 centre =
        editor->getBox()->getParent()->convertToWorldSpace(editor->getBox()->getCenter());
    stage::input::touchBegan(0, centre);
    // The frame is dragged right in 100 moves of 10 units each, up to 1000. Its right edge must
    // end inside the area's right edge and less than 11 units short of it. getMoved must equal the
    // centre's world-space shift.
    for (int step = 0; step < 100; ++step)
        stage::input::touchMoved(0, centre + stage::Vec2(10 * (step + 1), 0));
    stage::input::touchEnded(0, centre + stage::Vec2(1000, 0));
    const stage::Node* area = driver.find("blackgroundsmall");
    const stage::Rect areaBox = area->getBoundingBox();
    const stage::Vec2 right =
        editor->getBox()->getParent()->convertToWorldSpace(stage::Vec2(areaBox.getMaxX(), 0));
    const stage::Vec2 now = editor->getBox()->getParent()->convertToWorldSpace(editor->getBox()->getCenter());
    EXPECT_LT(now.x + screenHalfSide(editor), right.x);
    EXPECT_GT(now.x + screenHalfSide(editor), right.x - 11);
    EXPECT_NEAR(editor->getMoved().x, now.x - centre.x, 0.01);
}

TEST_F(PictureEditorTest, ConfirmingWritesA280PixelSquareAndLeavesNoCapturesBehind)
{
    KVPUploadHeadPortrait* editor = openEditor(800, 600);
    ASSERT_NE(editor, nullptr);
    int updates = 0;
    // Counts kNoticeUpdateHead posts; this test expects exactly one after add is tapped.
    stage::NotificationCenter::getInstance()->addObserver(
        driver.getRunningScene(), [&updates](stage::Ref*) { ++updates; }, kNoticeUpdateHead, nullptr);
    ASSERT_TRUE(driver.tap("add"));
    ASSERT_TRUE(runFramesUntil([&] { return updates == 1; }));
    const std::string path = KVPLoginManager::getInstance()->getHeadImagePath();
    // The picture is written as HeadPortrait.png in the writable path. It is then read back to
    // check that it is 280 by 280.
    EXPECT_EQ(path, stage::FileUtils::getInstance()->getWritablePath() + "HeadPortrait.png");
    const auto written = stage::makeRef<stage::Image>();
    ASSERT_TRUE(written->initWithImageFile(path));
    EXPECT_EQ(written->getWidth(), 280);
    EXPECT_EQ(written->getHeight(), 280);
    EXPECT_FALSE(KVPLoginManager::getInstance()->getHeadImageData().empty());
    driver.advanceFrames(2);
    EXPECT_EQ(driver.find("blackgroundsmall"), nullptr);
    // A "res" folder under the writable path must be absent or empty after confirming.
    const std::filesystem::path captures = stage::FileUtils::getInstance()->getWritablePath() + "res";
    EXPECT_TRUE(!std::filesystem::exists(captures) || std::filesystem::is_empty(captures));
    stage::NotificationCenter::getInstance()->removeAllObservers(driver.getRunningScene());
}

TEST_F(PictureEditorTest, AFailedSaveKeepsTheOldPictureSaysSoAndLetsTheUserTryAgain)
{
    KVPUploadHeadPortrait* editor = openEditor(800, 600);
    ASSERT_NE(editor, nullptr);
    const std::string before = KVPLoginManager::getInstance()->getHeadImageData();
    int updates = 0;
    stage::NotificationCenter::getInstance()->addObserver(
        driver.getRunningScene(), [&updates](stage::Ref*) { ++updates; }, kNoticeUpdateHead, nullptr);
    stage::FileUtils* files = stage::FileUtils::getInstance();
    const std::string writable = files->getWritablePath();
    // The writable path points at a folder that does not exist, so the write fails. Ten frames
    // later there is no update notice, the data is unchanged, the editor is still open, and one
    // message box line is in the log.
    files->setWritablePath("/proc/kv-no-such-folder/");
    os::LogCapture platformLog;
    ASSERT_TRUE(driver.tap("add"));
    driver.advanceFrames(10);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(KVPLoginManager::getInstance()->getHeadImageData(), before);
    EXPECT_NE(driver.find("blackgroundsmall"), nullptr);
    EXPECT_EQ(std::ranges::count_if(
                  platformLog.lines(),
                  [](const std::string& line) { return line.find("message box [图片] 头像没能保存") == 0; }),
              1);

    files->setWritablePath(writable);  // the folder is back: a second "add" goes through
    ASSERT_TRUE(driver.tap("add"));
    ASSERT_TRUE(runFramesUntil([&] { return updates == 1; }));
    // Removed so the lambda's reference to the local counter is never used after the test ends.
    stage::NotificationCenter::getInstance()->removeAllObservers(driver.getRunningScene());
}

}  // namespace
