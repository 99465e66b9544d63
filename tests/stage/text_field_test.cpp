/*
 * Checks how a text field takes keyboard input through the test driver: typed text and backspace
 * reach it only while it is attached to the input method, a newline ends the input and detaches
 * it, and a delegate can refuse attaching, inserts and deletions. The fixture puts one field with
 * a single-space placeholder into a scene run by the driver before each test. KeepingDelegate
 * records what it is offered and returns its refuse flags, and the tests read the result back
 * through getString, getShownText and the attach state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/stage/layer.h"
#include "platform/stage/scene.h"
#include "platform/stage/test_driver.h"
#include "platform/stage/text_field.h"

namespace {

using namespace stage;
using KeyCode = EventKeyboard::KeyCode;

// Keeps its own copy of the text, as the account pages' fields do, and refuses what it is told to.
class KeepingDelegate : public TextFieldDelegate {
public:
    // Returning true makes attachWithIME fail, as the third test shows.
    bool onTextFieldAttachWithIME(TextFieldTTF*) override { return refuseAttach; }
    // Returning true keeps the offered text out of the field; a refused newline also leaves the
    // field attached.
    bool onTextFieldInsertText(TextFieldTTF*, const char* text, std::size_t length) override
    {
        seen.emplace_back(text, length);
        return refuseInsert;
    }
    bool onTextFieldDeleteBackward(TextFieldTTF*, const char* deleted, std::size_t length) override
    {
        // Deletions are recorded with a leading "-" to tell them from inserts, so a backspace over
        // "x" is recorded as "-x".
        seen.push_back("-" + std::string(deleted, length));
        return refuseInsert;
    }

    bool refuseAttach = false;
    bool refuseInsert = false;
    std::vector<std::string> seen;
};

class TextFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Scene* scene = Scene::create();
        // The placeholder is one space, so an empty field shows " " while getString returns "".
        field = TextFieldTTF::textFieldWithPlaceHolder(" ", "passport/fonts/DFPHaiBaoW12-GB.ttf", 65);
        ASSERT_NE(field, nullptr);
        scene->addChild(field);
        driver.runScene(scene);
    }

    TestDriver driver;
    TextFieldTTF* field = nullptr;
};

TEST_F(TextFieldTest, TakesTypedTextAndBackspaceOnlyWhileAttached)
{
    // No attachWithIME has been called yet, so the typed text is dropped and the placeholder still
    // shows.
    driver.typeText("lost");
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(field->getShownText(), " ");

    ASSERT_TRUE(field->attachWithIME());
    driver.typeText("ab中");
    EXPECT_EQ(field->getString(), "ab中");
    // getCharCount counts characters, not bytes: "ab中" is five bytes in UTF-8 but three
    // characters, and one backspace removes the whole "中".
    EXPECT_EQ(field->getCharCount(), 3u);
    driver.pressKey(KeyCode::KEY_BACKSPACE);
    EXPECT_EQ(field->getString(), "ab");

    ASSERT_TRUE(field->detachWithIME());
    // Once detached, typing leaves the text unchanged.
    driver.typeText("c");
    EXPECT_EQ(field->getString(), "ab");
}

TEST_F(TextFieldTest, ANewLineEndsTheInputUnlessTheDelegateTakesIt)
{
    ASSERT_TRUE(field->attachWithIME());
    // The newline detaches the field, so "cd" arrives while detached and is lost.
    driver.typeText("ab\ncd");
    EXPECT_EQ(field->getString(), "ab");
    EXPECT_FALSE(field->isAttachedWithIME());

    KeepingDelegate delegate;
    delegate.refuseInsert = true;
    field->setDelegate(&delegate);
    ASSERT_TRUE(field->attachWithIME());
    // The delegate is offered the newline and refuses it, so the field neither ends the input nor
    // detaches.
    driver.typeText("\n");
    EXPECT_TRUE(field->isAttachedWithIME());
    EXPECT_EQ(delegate.seen, (std::vector<std::string>{"\n"}));
}

TEST_F(TextFieldTest, ADelegateMayKeepTheTextItselfOrRefuseTheInputMethod)
{
    KeepingDelegate delegate;
    field->setDelegate(&delegate);
    delegate.refuseAttach = true;
    EXPECT_FALSE(field->attachWithIME());

    delegate.refuseAttach = false;
    delegate.refuseInsert = true;
    ASSERT_TRUE(field->attachWithIME());
    // setString does not go through the delegate, so "x" lands in the field and is not in seen.
    field->setString("x");
    driver.typeText("7");
    driver.pressKey(KeyCode::KEY_BACKSPACE);
    // Both the insert and the backspace were refused: the text stays "x", while the delegate saw
    // "7" and the deleted "x".
    EXPECT_EQ(field->getString(), "x");
    EXPECT_EQ(delegate.seen, (std::vector<std::string>{"7", "-x"}));
    field->detachWithIME();
}

}  // namespace
