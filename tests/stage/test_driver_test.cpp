/*
 * Tests TestDriver, which runs a scene and drives it as a user would: it finds nodes by name or
 * slash-separated path, taps them, types text, presses keys, advances a manual clock, prints the
 * visible tree, and collects log lines and message boxes. The fixture builds one scene in which a
 * scaled notebook node holds three buttons, one hidden and one fully transparent, and every
 * accepted tap is written to the shared log. The timing tests rely on advanceSeconds to drive
 * schedulers and actions without the wall clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/stage/actions.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/ime.h"
#include "platform/stage/layer.h"
#include "platform/stage/message_box.h"
#include "platform/stage/notification_center.h"
#include "platform/stage/scene.h"
#include "platform/stage/test_driver.h"

namespace {

using namespace stage;
using KeyCode = EventKeyboard::KeyCode;

// A button as widgets will make one: it takes a touch that begins inside it and acts on the end.
class Button : public Node {
public:
    static Button* create(const std::string& name, const Rect& frame, std::vector<std::string>* log)
    {
        auto* button = createObject<Button>();
        button->setName(name);
        button->setPosition(frame.origin);
        button->setContentSize(frame.size);
        button->log_ = log;
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        // The touch is taken only when the button is visible on screen and the point, converted
        // into the button's own space, lies inside its content rectangle. Returning false lets the
        // touch go elsewhere, so onTouchEnded never runs for it. Swallowing keeps a touch that was
        // taken from listeners underneath.
        listener->onTouchBegan = [button](Touch* touch, Event*) {
            const Vec2 local = button->convertToNodeSpace(touch->getLocation());
            return button->isVisibleOnScreen() &&
                Rect(Vec2::ZERO, button->getContentSize()).containsPoint(local);
        };
        listener->onTouchEnded = [button](Touch*, Event*) {
            button->log_->push_back("tapped " + button->getName());
        };
        button->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, button);
        return button;
    }
    std::string getDescription() const override { return describeAs("Button"); }

private:
    std::vector<std::string>* log_ = nullptr;
};

class Field : public Node, public IMEDelegate {
public:
    std::string text;
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* added, std::size_t length) override { text.append(added, length); }
    void deleteBackward() override
    {
        if (!text.empty())
            text.pop_back();
    }
};

class TestDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Scene* scene = Scene::create();
        Node* panel = Node::create();
        panel->setName("Panel");
        Node* notebook = Node::create();
        notebook->setName("notebook");
        // The scale and centred position mean a tap lands only if screen points are converted into
        // the button's space, not compared as raw coordinates.
        notebook->setScale(0.485f);
        notebook->setPosition(960, 540);
        panel->addChild(notebook);
        notebook->addChild(Button::create("login", Rect(100, 100, 300, 80), &log));
        Node* hidden = Button::create("register", Rect(100, 300, 300, 80), &log);
        hidden->setVisible(false);
        notebook->addChild(hidden);
        Node* faded = Button::create("wrongLight", Rect(0, 0, 10, 10), &log);
        // Opacity 0 leaves the node visible, so the tree still lists it, marked transparent, while
        // the hidden register button is left out.
        faded->setOpacity(0);
        notebook->addChild(faded);
        scene->addChild(panel);
        driver.runScene(scene);
    }

    TestDriver driver;
    std::vector<std::string> log;
};

TEST_F(TestDriverTest, FindsNodesByPathAndTapsThem)
{
    Node* login = driver.find("Panel/notebook/login");
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(driver.find("login"), login);
    EXPECT_TRUE(driver.tap("Panel/notebook/login"));
    EXPECT_TRUE(driver.tap("register"));  // found, but hidden: the button does not take it
    // tap reports false when the path matches no node.
    EXPECT_FALSE(driver.tap("Panel/nothing"));
    EXPECT_EQ(log, (std::vector<std::string>{"tapped login"}));
}

TEST_F(TestDriverTest, PrintsTheVisibleTree)
{
    EXPECT_EQ(driver.visibleTree(),
              "Scene\n"
              "  Node \"Panel\"\n"
              "    Node \"notebook\"\n"
              "      Button \"login\"\n"
              "      Button \"wrongLight\" (transparent)\n");
}

TEST_F(TestDriverTest, KeysTextAndTimeReachTheScreen)
{
    Layer* page = Layer::create();
    driver.getRunningScene()->addChild(page);
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [this](KeyCode code, Event*) { log.push_back("key " + std::to_string(int(code))); };
    page->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, page);
    auto* field = createObject<Field>();
    page->addChild(field);
    ASSERT_TRUE(field->attachWithIME());
    int ticks = 0;
    // A 0.1 s interval over one advanced second gives 10 calls.
    page->schedule([&ticks](float) { ++ticks; }, 0.1f, "checkAccountNumber");

    driver.typeText("kid@example.com");
    // Backspace reaches the field, removing the final character, and also the keyboard listener as
    // code 7; tab arrives as code 8.
    driver.pressKey(KeyCode::KEY_BACKSPACE);
    driver.pressKey(KeyCode::KEY_TAB);
    driver.advanceSeconds(1);
    EXPECT_EQ(field->text, "kid@example.co");
    EXPECT_EQ(log, (std::vector<std::string>{"key 7", "key 8"}));
    EXPECT_EQ(ticks, 10);
}

// The loading layer's time-out, built from the layer's own parts: a notification starts a
// 100 s sequence on a layer, another stops every action of that layer.
TEST_F(TestDriverTest, NotificationsAndActionsOnTheManualClockMakeATimeOut)
{
    Layer* loading = Layer::create();
    driver.getRunningScene()->addChild(loading, 999);
    int dialogs = 0;
    NotificationCenter* centre = NotificationCenter::getInstance();
    centre->addObserver(
        loading,
        [loading, &dialogs](Ref*) {
            loading->runAction(
                Sequence::create({DelayTime::create(100), CallFunc::create([&dialogs] { ++dialogs; })}));
        },
        "createLoadingLayer", nullptr);
    centre->addObserver(
        loading, [loading](Ref*) { loading->stopAllActions(); }, "removeLoadingLayer", nullptr);

    // Every createLoadingLayer post starts its own 100 s sequence. Posts at t=0 and t=30 fire at
    // t=100 and t=130: after 30+70 s there is one dialog, after a further 29.9 s still one, and
    // after 0.1 s more there are two.
    centre->postNotification("createLoadingLayer");
    driver.advanceSeconds(30);
    centre->postNotification("createLoadingLayer");
    driver.advanceSeconds(70);
    EXPECT_EQ(dialogs, 1) << "the first time-out, exactly 100 s after its post";
    driver.advanceSeconds(29.9);
    EXPECT_EQ(dialogs, 1);
    driver.advanceSeconds(0.1);
    EXPECT_EQ(dialogs, 2);

    // Posted at t=130 and stopped at t=180, before its t=230 deadline, so the following 100 s add
    // no dialog.
    centre->postNotification("createLoadingLayer");
    driver.advanceSeconds(50);
    centre->postNotification("removeLoadingLayer");
    driver.advanceSeconds(100);
    EXPECT_EQ(dialogs, 2);
    // Destroying the centre drops this test's registrations so that later tests start without
    // them.
    NotificationCenter::destroyInstance();
}

TEST_F(TestDriverTest, CollectsLogLinesAndMessageBoxes)
{
    stage::log("ScreenX is %d", 1920);
    stage::MessageBox("提示异常（w0）", "KV_ P");
    // Message boxes are recorded among the log lines as "title: message", in the order they
    // happened.
    EXPECT_EQ(driver.logLines(), (std::vector<std::string>{"ScreenX is 1920", "KV_ P: 提示异常（w0）"}));
}

}  // namespace
