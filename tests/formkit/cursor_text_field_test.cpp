/*
 * Tests KVPCursorTextField in scenes run by the screen fixture: each test builds a field with
 * makeField, then types, presses keys or taps through the driver and checks the stored text, the
 * shown string, the caret and the cursor sprite. Every makeField call runs a new scene and points
 * parent_ at the new parent node, so cursor() always searches the latest field's parent. focused_
 * and blurred_ count the field's focus and blur callbacks over the whole test.
 */
#include "formkit/kvp_cursor_text_field.h"

#include <gtest/gtest.h>

#include "platform/stage/ime.h"
#include "platform/stage/input.h"
#include "platform/stage/label.h"
#include "platform/stage/scene.h"
#include "shell/text_convert.h"
#include "tests/support/screen_fixture/screen_test.h"

namespace {

using Key = stage::EventKeyboard::KeyCode;

class CursorTextFieldTest : public ScreenTest {
protected:
    // The field is anchored at its left middle and placed at (200, 540), so its text starts at x
    // 200, the value the cursor position checks build on.
    KVPCursorTextField* makeField(int mode, float fontSize = 60)
    {
        auto* scene = stage::Scene::create();
        parent_ = stage::Node::create();
        scene->addChild(parent_);
        auto* field = KVPCursorTextField::create(parent_, fontSize);
        field->m_inputMode = mode;
        field->m_onFocus = [this] { ++focused_; };
        field->m_onBlur = [this] { ++blurred_; };
        field->setAnchorPoint(stage::Vec2(0, 0.5f));
        field->setPosition(stage::Vec2(200, 540));
        parent_->addChild(field);
        driver.runScene(scene);
        return field;
    }
    static std::string shown(const KVPCursorTextField* field) { return field->getString(); }
    // The first Sprite among parent_'s children counts as the cursor; create is handed parent_,
    // and the field is a child there as well.
    stage::Node* cursor() const
    {
        for (stage::Node* child : parent_->getChildren()) {
            if (dynamic_cast<stage::Sprite*>(child) != nullptr)
                return child;
        }
        return nullptr;
    }

    stage::Node* parent_ = nullptr;
    int focused_ = 0;
    int blurred_ = 0;
};

TEST_F(CursorTextFieldTest, EachModeLetsOnlyItsCharactersIn)
{
    // Each row names a mode, the characters typed and the text expected to remain.
    const struct {
        int mode;
        const char* typed;  // typed one insertion at a time
        const char* kept;
    } cases[] = {
        {KVPCursorTextField::kAnyText, "aZ9 ;中", "aZ9 ;中"},
        {KVPCursorTextField::kSignedDigits, "-1a2.", "-12"},
        {KVPCursorTextField::kMailCharacters, "a.b_c@d9-#", "a.b_c@d9"},
        {KVPCursorTextField::kDigits, "1a2 3", "123"},
        {KVPCursorTextField::kDigitsToo, "x45", "45"},
        {KVPCursorTextField::kDecimal, "1.5e", "1.5"},
        {KVPCursorTextField::kPassword, "aB3!?[] 中\\", "aB3!?[]\\"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.mode);
        KVPCursorTextField* field = makeField(row.mode);
        // Raising m_maxLength to 50 keeps the length limit from cutting any row short.
        field->m_maxLength = 50;
        field->openIME();
        const std::wstring typed = utf8ToWide(row.typed);
        // Each wide character goes in as its own UTF-8 insertion, so a multi-byte character like 中
        // arrives whole and the filtered modes, which refuse multi-character insertions, see one
        // character at a time.
        for (const wchar_t character : typed)
            driver.typeText(wideToUtf8(std::wstring(1, character)));
        EXPECT_EQ(field->getText(), row.kept);
    }
}

TEST_F(CursorTextFieldTest, FilteredModesRefuseSeveralCharactersAtOnceAndNoModeTakesANewLine)
{
    KVPCursorTextField* digits = makeField(KVPCursorTextField::kDigits);
    digits->openIME();
    // "12" as a single insertion is refused whole by kDigits; kAnyText takes "ab" but drops the
    // newline and stays attached to the IME.
    driver.typeText("12");
    EXPECT_EQ(digits->getText(), "");
    KVPCursorTextField* free = makeField(KVPCursorTextField::kAnyText);
    free->openIME();
    driver.typeText("ab\n");
    EXPECT_EQ(free->getText(), "ab");
    EXPECT_TRUE(free->isAttachedWithIME());
}

TEST_F(CursorTextFieldTest, StopsInsertingAtTheMaximumLength)
{
    KVPCursorTextField* field = makeField(KVPCursorTextField::kAnyText);
    field->openIME();
    field->setString("123456789012345");  // 15
    driver.typeText("ab");                // accepted whole: 17
    EXPECT_EQ(field->getText().size(), 17u);
    // At 17 characters even a single "c" is refused, while at 15 the two-character "ab" still went
    // in whole.
    driver.typeText("c");
    EXPECT_EQ(field->getText().size(), 17u);
}

TEST_F(CursorTextFieldTest, APasswordShowsStarsWithTheCursorAfterTheLast)
{
    KVPCursorTextField* field = makeField(KVPCursorTextField::kPassword);
    field->openIME();
    driver.typeText("a");
    driver.typeText("b");
    driver.typeText("c");
    EXPECT_EQ(shown(field), "***");
    EXPECT_EQ(field->getText(), "abc");
    // The expected cursor x is the field's left edge, 200, plus the width of "***" in the field's
    // font at size 60.
    auto* measure = stage::Label::createWithTTF("***", "passport/fonts/DFPHaiBaoW12-GB.ttf", 60);
    EXPECT_FLOAT_EQ(cursor()->getPositionX(), 200 + measure->getContentSize().width);
}

TEST_F(CursorTextFieldTest, AWideTextShowsTheCaretsEndAndHomeShowsItsStart)
{
    KVPCursorTextField* field = makeField(KVPCursorTextField::kAnyText);
    // With m_maxWidth 200 the sixteen letters do not all fit, so the shown string is a tail ending
    // at the caret; Home shows the start and brings the cursor back to x 200.
    field->m_maxWidth = 200;
    field->m_maxLength = 100;
    field->openIME();
    for (const char* letter :
         {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"}) {
        driver.typeText(letter);
    }
    const std::string end = shown(field);
    EXPECT_LT(end.size(), 16u);
    EXPECT_EQ(end.back(), 'p');
    driver.pressKey(Key::KEY_HOME);
    EXPECT_EQ(shown(field).front(), 'a');
    EXPECT_EQ(field->getCaret(), 0);
    EXPECT_FLOAT_EQ(cursor()->getPositionX(), 200);
}

TEST_F(CursorTextFieldTest, CaretKeysEditInsideTheTextAlsoOverChineseCharacters)
{
    KVPCursorTextField* field = makeField(KVPCursorTextField::kAnyText);
    field->openIME();
    // The caret counts characters, not UTF-8 bytes: after three Chinese characters, Left then
    // Backspace removes only the middle one.
    driver.typeText("中文字");
    driver.pressKey(Key::KEY_LEFT_ARROW);
    driver.pressKey(Key::KEY_BACKSPACE);  // removes 文
    EXPECT_EQ(field->getText(), "中字");
    driver.pressKey(Key::KEY_DELETE);  // removes 字
    driver.pressKey(Key::KEY_DELETE);  // nothing after the caret
    EXPECT_EQ(field->getText(), "中");
    // Right stops at the end, which is 1 here, and Left stops at 0.
    driver.pressKey(Key::KEY_RIGHT_ARROW);
    driver.pressKey(Key::KEY_RIGHT_ARROW);
    EXPECT_EQ(field->getCaret(), 1);
    driver.pressKey(Key::KEY_HOME);
    driver.pressKey(Key::KEY_LEFT_ARROW);
    EXPECT_EQ(field->getCaret(), 0);
    driver.pressKey(Key::KEY_END);
    EXPECT_EQ(field->getCaret(), 1);

    field->setString("一二三四五");
    driver.pressKey(Key::KEY_END);
    field->setString("一");  // shorter than the caret: the caret comes back inside
    EXPECT_EQ(field->getCaret(), 1);
    // Typing inserts at the clamped caret, after 一.
    driver.typeText("x");
    EXPECT_EQ(field->getText(), "一x");
}

TEST_F(CursorTextFieldTest, KeysEditOnlyAFocusedField)
{
    // The field was never opened by openIME or a tap, so Home and Delete leave the text alone.
    KVPCursorTextField* field = makeField(KVPCursorTextField::kAnyText);
    field->setString("ab");
    driver.pressKey(Key::KEY_HOME);
    driver.pressKey(Key::KEY_DELETE);
    EXPECT_EQ(field->getText(), "ab");
}

TEST_F(CursorTextFieldTest, ATapInsideFocusesOutsideBlursAndADriftedTapDoesNeither)
{
    KVPCursorTextField* field = makeField(KVPCursorTextField::kAnyText);
    field->setString("hello");
    // (250, 540) lies inside the field, which begins at x 200 on y 540, and (250, 900) lies
    // outside it.
    driver.tapAt(stage::Vec2(250, 540));
    EXPECT_TRUE(field->isCursorShown());
    EXPECT_TRUE(field->isAttachedWithIME());
    EXPECT_EQ(focused_, 1);
    driver.tapAt(stage::Vec2(250, 900));
    EXPECT_FALSE(field->isCursorShown());
    EXPECT_EQ(blurred_, 1);
    // A touch that ends one pixel away from where it began counts as no tap at all, so both
    // counters stay unchanged.
    stage::input::touchBegan(0, stage::Vec2(250, 540));
    stage::input::touchEnded(0, stage::Vec2(251, 540));
    EXPECT_EQ(focused_, 1);
    EXPECT_EQ(blurred_, 1);
}

TEST_F(CursorTextFieldTest, TheCursorBarServesFontsTallerThanAnyFixedBuffer)
{
    // Even at font size 400 the cursor sprite is created, and it stays hidden while the field has
    // no focus.
    makeField(KVPCursorTextField::kAnyText, 400);
    ASSERT_NE(cursor(), nullptr);
    EXPECT_FALSE(cursor()->isVisible());
}

}  // namespace
