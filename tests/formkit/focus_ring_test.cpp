/*
 * Tests FocusRing on a page built by the fixture: four hidden markers, two hints, two cursor text
 * fields and two buttons form the ring's stops, with an Enter action, a callback for keys without
 * focus, an Escape action and a waking button. Key presses reach ring_.onKeyPressed through
 * listenToKeys, and its result lands in read_, so a test can check whether the ring consumed the
 * last key. Tests then read which markers show, the current focus number, the fields' cursors and
 * hints, and what the callbacks recorded.
 */
#include "formkit/focus_ring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formkit/page_conventions.h"
#include "platform/stage/scene.h"
#include "platform/stage/ui_button.h"
#include "tests/support/screen_fixture/screen_test.h"

namespace {

using Key = stage::EventKeyboard::KeyCode;

// A page of two fields and two buttons: field "a" (1), field "b" numbered like no focus (0),
// button "c" (2) with an Enter action, button "d" sharing its number and without one.
class FocusRingTest : public ScreenTest {
protected:
    FocusRingTest()
    {
        auto* scene = stage::Scene::create();
        page_ = stage::Node::create();
        scene->addChild(page_);
        // addNode hides every marker and hint, so a marker shows only while the ring has put focus
        // on its stop.
        for (const char* name : {"a", "b", "c", "d"})
            markers_.push_back(addNode(std::string("marker ") + name));
        for (std::size_t at = 0; at < 2; ++at) {
            hints_.push_back(addNode("hint"));
            KVPCursorTextField* field = KVPCursorTextField::create(page_, 60);
            page_->addChild(field);
            fields_.push_back(field);
        }
        // The order of the list is the Tab order a, b, c, d; withoutFocus_ records the keys handed
        // to the callback passed after the list.
        ring_.setStops({fieldStop(1, markers_[0], fields_[0], hints_[0]),
                        fieldStop(0, markers_[1], fields_[1], hints_[1]),
                        buttonStop(2, markers_[2], [this](Key key) { entered_.push_back(key); }),
                        buttonStop(2, markers_[3])},
                       0, [this](Key key) { withoutFocus_.push_back(key); });
        ring_.setEscape([this] { ++escapes_; });
        sleepy_ = stage::ui::Button::create("button.png");
        page_->addChild(sleepy_);
        ring_.setWakingButtons({sleepy_, nullptr});
        // read_ is overwritten on every key press, so it reflects only the most recent one.
        listenToKeys(page_,
                     [this](Key code, stage::Event* event) { read_ = ring_.onKeyPressed(code, event); });
        driver.runScene(scene);
    }
    stage::Node* addNode(const std::string& name)
    {
        stage::Node* node = stage::Node::create();
        node->setName(name);
        node->setVisible(false);
        page_->addChild(node);
        return node;
    }
    // The stops whose marker shows, by letter.
    std::string shownMarkers() const
    {
        std::string shown;
        // Letters follow the index in markers_: index 0 gives 'a' and index 3 gives 'd', so "bd"
        // would mean b and d both show.
        for (std::size_t at = 0; at < markers_.size(); ++at) {
            if (markers_[at]->isVisible())
                shown += static_cast<char>('a' + at);
        }
        return shown;
    }

    stage::Node* page_ = nullptr;
    std::vector<stage::Node*> markers_;
    std::vector<stage::Node*> hints_;
    std::vector<KVPCursorTextField*> fields_;
    FocusRing ring_;
    std::vector<Key> entered_;
    std::vector<Key> withoutFocus_;
    int escapes_ = 0;
    stage::ui::Button* sleepy_ = nullptr;
    bool read_ = false;
};

TEST_F(FocusRingTest, TabWalksTheStopsInTurnOpeningTheFieldsOnTheWay)
{
    // Each row is the state after one more Tab; the fifth Tab wraps back to a. b carries focus
    // number 0, and c and d share 2.
    const struct {
        const char* shown;
        int focus;
        bool aTyping;
        bool bTyping;
    } steps[] = {
        {"a", 1, true, false},  {"b", 0, false, true}, {"c", 2, false, false},
        {"d", 2, false, false}, {"a", 1, true, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.shown);
        driver.pressKey(Key::KEY_TAB);
        ASSERT_TRUE(read_);
        EXPECT_EQ(shownMarkers(), step.shown);
        EXPECT_EQ(ring_.currentFocus(), step.focus);
        EXPECT_EQ(fields_[0]->isCursorShown(), step.aTyping);
        EXPECT_EQ(fields_[1]->isCursorShown(), step.bTyping);
        // a's hint shows exactly while a is not typing, because a stays empty throughout.
        EXPECT_EQ(hints_[0]->isVisible(), !step.aTyping);
    }
}

TEST_F(FocusRingTest, AFieldTouchedMovesTheRingAndOnlyRestartGoesBackToTheFirstStop)
{
    driver.pressKey(Key::KEY_TAB);  // a
    fields_[1]->openIME();          // a touch on b takes the typing from a
    EXPECT_FALSE(fields_[0]->isCursorShown());
    EXPECT_EQ(shownMarkers(), "b");
    driver.typeText("x");
    // clear hides every marker and closes b; b's hint stays hidden because b holds "x", and a's
    // shows because a is empty.
    ring_.clear();
    EXPECT_EQ(shownMarkers(), "");
    EXPECT_FALSE(fields_[1]->isCursorShown());
    EXPECT_FALSE(hints_[1]->isVisible());  // b has text
    EXPECT_TRUE(hints_[0]->isVisible());
    // After clear, focusNext goes on from the stop last focused (b to c, then c to d); only
    // restart makes it begin again at a.
    ring_.focusNext();
    EXPECT_EQ(shownMarkers(), "c");
    ring_.clear();
    ring_.focusNext();
    EXPECT_EQ(shownMarkers(), "d");
    ring_.restart();
    ring_.focusNext();
    EXPECT_EQ(shownMarkers(), "a");
}

TEST_F(FocusRingTest, EnterRunsTheFocusedStopsActionOrTheOneWithoutFocusAndOtherKeysPass)
{
    // Enter with no stop focused, keypad Enter included, goes to the callback for keys without
    // focus; so does Enter on b, whose number 0 counts as no focus.
    driver.pressKey(Key::KEY_KP_ENTER);  // no focus
    EXPECT_TRUE(read_);
    driver.pressKey(Key::KEY_TAB);
    driver.pressKey(Key::KEY_TAB);
    driver.pressKey(Key::KEY_ENTER);  // b counts as no focus
    driver.pressKey(Key::KEY_TAB);
    driver.pressKey(Key::KEY_ENTER);  // c
    driver.pressKey(Key::KEY_TAB);
    driver.pressKey(Key::KEY_ENTER);  // d: nothing
    driver.pressKey(Key::KEY_TAB);
    driver.pressKey(Key::KEY_ENTER);  // a: nothing
    EXPECT_EQ(withoutFocus_, (std::vector<Key>{Key::KEY_KP_ENTER, Key::KEY_ENTER}));
    EXPECT_EQ(entered_, (std::vector<Key>{Key::KEY_ENTER}));
    driver.pressKey(Key::KEY_ESCAPE);
    EXPECT_TRUE(read_);
    EXPECT_EQ(escapes_, 1);
    // Keys other than Tab, Enter and Escape are not consumed (read_ false) and leave the focus on
    // a.
    for (const Key other : {Key::KEY_LEFT_ARROW, Key::KEY_HOME}) {
        driver.pressKey(other);
        EXPECT_FALSE(read_);
    }
    EXPECT_EQ(shownMarkers(), "a");
}

TEST_F(FocusRingTest, AnyKeyWakesTheButtonsARequestLeftOff)
{
    // The button is switched off by hand; Home, a key the ring does not consume, still switches it
    // back on.
    sleepy_->setTouchEnabled(false);
    sleepy_->setBright(false);
    driver.pressKey(Key::KEY_HOME);
    EXPECT_TRUE(sleepy_->isTouchEnabled());
    EXPECT_TRUE(sleepy_->isBright());
}

}  // namespace
