/*
 * Feeds touches, keys, mouse and typed text through the input functions and checks which handlers
 * hear them and in what order. EventsTest starts a fresh scene running, and its helpers bind a
 * listener to a new Layer by scene-graph priority, each appending what it hears to one shared log.
 * The tests cover higher z first, swallowing, listeners that decline a touch, disabled or detached
 * nodes, and listeners removed with their node or during dispatch. They also cover key numbers,
 * the left mouse button acting as a touch, the IME delegate and layers with touch enabled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/stage/event_dispatcher.h"
#include "platform/stage/ime.h"
#include "platform/stage/input.h"
#include "platform/stage/layer.h"
#include "platform/stage/scene.h"
#include "stage_fixture.h"

namespace {

using namespace stage;
using KeyCode = EventKeyboard::KeyCode;

class EventsTest : public StageTest {
protected:
    // One tick makes the scene running; listeners on nodes that are not running are skipped.
    void SetUp() override
    {
        StageTest::SetUp();
        scene = Scene::create();
        director->runWithScene(scene);
        tickFrames(1);
        dispatcher = director->getEventDispatcher();
    }

    // A layer at z-order z whose touch listener logs under name and claims touches.
    EventListenerTouchOneByOne* addTouchLayer(const std::string& name, int z, bool swallow,
                                              Node* parent = nullptr)
    {
        Layer* layer = Layer::create();
        layer->setName(name);
        (parent ? parent : scene)->addChild(layer, z);
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        // Returning true claims the touch, so this listener also gets that touch's moves and its
        // end.
        listener->onTouchBegan = [this, name](Touch*, Event*) {
            log.push_back(name + " began");
            return true;
        };
        listener->onTouchMoved = [this, name](Touch*, Event*) { log.push_back(name + " moved"); };
        listener->onTouchEnded = [this, name](Touch* touch, Event*) {
            log.push_back(name + " ended");
            // Keeps where the last claimed touch began and ended, to check that a touch remembers
            // its start.
            lastStart = touch->getStartLocation();
            lastEnd = touch->getLocation();
        };
        listener->onTouchCancelled = [this, name](Touch*, Event*) { log.push_back(name + " cancelled"); };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, layer);
        return listener;
    }

    EventListenerKeyboard* addKeyLayer(const std::string& name, int z, bool stop)
    {
        Layer* layer = Layer::create();
        scene->addChild(layer, z);
        auto* listener = EventListenerKeyboard::create();
        // When stop is set, the press goes no further, so lower layers never hear it.
        listener->onKeyPressed = [this, name, stop](KeyCode code, Event* event) {
            log.push_back(name + " pressed " + std::to_string(int(code)));
            if (stop)
                event->stopPropagation();
        };
        listener->onKeyReleased = [this, name](KeyCode code, Event*) {
            log.push_back(name + " released " + std::to_string(int(code)));
        };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, layer);
        return listener;
    }

    // All three phases use touch id 1, so they form one touch.
    void tap(const Vec2& point, const Vec2& to)
    {
        input::touchBegan(1, point);
        input::touchMoved(1, to);
        input::touchEnded(1, to);
    }

    Scene* scene = nullptr;
    EventDispatcher* dispatcher = nullptr;
    std::vector<std::string> log;
    Vec2 lastStart, lastEnd;
};

TEST_F(EventsTest, TopmostNodeGetsTheTouchFirstAndASwallowingListenerKeepsIt)
{
    addTouchLayer("bottom", 0, false);
    addTouchLayer("top", 5, true);
    // The swallowing top layer claims the touch, so bottom never even sees it begin.
    tap(Vec2(10, 10), Vec2(30, 12));
    EXPECT_EQ(log, (std::vector<std::string>{"top began", "top moved", "top ended"}));
    EXPECT_EQ(lastStart, Vec2(10, 10));
    EXPECT_EQ(lastEnd, Vec2(30, 12));
}

TEST_F(EventsTest, NonSwallowingListenerLetsTheTouchThroughAndOnlyClaimersSeeTheEnd)
{
    // The layer the listener was bound to, used here as the parent of the next layer.
    Node* middle = addTouchLayer("middle", 1, false)->getAssociatedNode();
    addTouchLayer("top", 2, false);
    addTouchLayer("child of middle", 0, false, middle);
    // A listener that declines the touch never hears of it again.
    Layer* declining = Layer::create();
    scene->addChild(declining, 3);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this](Touch*, Event*) {
        log.push_back("declining began");
        return false;
    };
    listener->onTouchEnded = [this](Touch*, Event*) { log.push_back("declining ended"); };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, declining);

    input::touchBegan(1, Vec2(1, 1));
    input::touchEnded(1, Vec2(1, 1));
    // Declining (z 3) hears only the start. The others follow from the top down, a child before
    // its parent, and all three claimers get the end because none swallows.
    EXPECT_EQ(
        log,
        (std::vector<std::string>{"declining began", "top began", "child of middle began", "middle began",
                                  "top ended", "child of middle ended", "middle ended"}));
}

TEST_F(EventsTest, ListenersOfNodesNotRunningOrDisabledAreSkipped)
{
    // The RefPtr keeps the detached node alive, so its listener still exists but is not running.
    RefPtr<Node> removed = addTouchLayer("removed", 9, true)->getAssociatedNode();
    removed->removeFromParentAndCleanup(false);
    addTouchLayer("disabled", 7, true)->setEnabled(false);
    addTouchLayer("live", 0, true);
    tap(Vec2(0, 0), Vec2(0, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"live began", "live moved", "live ended"}));
}

TEST_F(EventsTest, ListenersGoWithTheirNode)
{
    Node* layer = addTouchLayer("gone", 0, true)->getAssociatedNode();
    addKeyLayer("keys", 0, false);
    const std::size_t before = dispatcher->getListenerCount();
    layer->removeFromParent();
    tickFrames(1);  // the autorelease pool lets go of the layer
    // Exactly one listener went with the layer; the key listener stays.
    EXPECT_EQ(dispatcher->getListenerCount(), before - 1);
    tap(Vec2(0, 0), Vec2(0, 0));
    // Nothing is left to take the tap, and the key layer ignores touches.
    EXPECT_TRUE(log.empty());
}

TEST_F(EventsTest, KeyPressesReachTheTopmostFirstAndStopWhereAHandlerStopsThem)
{
    addKeyLayer("page", 0, false);
    EventListenerKeyboard* loading = addKeyLayer("loading", 999, true);
    input::keyPressed(KeyCode::KEY_ENTER);
    input::keyReleased(KeyCode::KEY_ENTER);
    // Loading at z 999 stops the press before page, but the release was not stopped and reaches
    // both.
    EXPECT_EQ(log,
              (std::vector<std::string>{"loading pressed 164", "loading released 164", "page released 164"}));
    log.clear();
    loading->setEnabled(false);
    // A disabled listener is passed over, so the press reaches page.
    input::keyPressed(KeyCode::KEY_ESCAPE);
    EXPECT_EQ(log, (std::vector<std::string>{"page pressed 6"}));
}

TEST_F(EventsTest, KeyCodesHaveTheEngineNumbers)
{
    const std::pair<KeyCode, int> codes[] = {
        {KeyCode::KEY_ESCAPE, 6},      {KeyCode::KEY_BACKSPACE, 7},    {KeyCode::KEY_TAB, 8},
        {KeyCode::KEY_HOME, 21},       {KeyCode::KEY_DELETE, 23},      {KeyCode::KEY_END, 24},
        {KeyCode::KEY_LEFT_ARROW, 26}, {KeyCode::KEY_RIGHT_ARROW, 27}, {KeyCode::KEY_UP_ARROW, 28},
        {KeyCode::KEY_DOWN_ARROW, 29}, {KeyCode::KEY_KP_ENTER, 35},    {KeyCode::KEY_H, 131},
        {KeyCode::KEY_A, 124},         {KeyCode::KEY_Z, 149},          {KeyCode::KEY_0, 76},
        {KeyCode::KEY_9, 85},          {KeyCode::KEY_ENTER, 164},
    };
    // The logs above print key codes as numbers, so each code's integer value is pinned here.
    for (const auto& [code, number] : codes)
        EXPECT_EQ(int(code), number);
}

TEST_F(EventsTest, MouseButtonIsAlsoTouchZeroAndWheelCarriesItsSteps)
{
    addTouchLayer("page", 0, true);
    Layer* layer = Layer::create();
    scene->addChild(layer, 1);
    auto* mouse = EventListenerMouse::create();
    mouse->onMouseDown = [this](EventMouse* event) {
        log.push_back("mouse down " + std::to_string(int(event->getMouseButton())));
    };
    mouse->onMouseScroll = [this](EventMouse* event) {
        log.push_back("scroll " + std::to_string(int(event->getScrollY())));
        event->stopPropagation();
    };
    dispatcher->addEventListenerWithSceneGraphPriority(mouse, layer);
    // The left button also starts a touch, which page hears before the mouse listener and which
    // mouse up ends; the right button gives only the mouse event.
    input::mouseDown(Vec2(5, 5), EventMouse::MouseButton::BUTTON_LEFT);
    input::mouseUp(Vec2(5, 5), EventMouse::MouseButton::BUTTON_LEFT);
    input::mouseDown(Vec2(5, 5), EventMouse::MouseButton::BUTTON_RIGHT);
    // Two steps down reach the mouse listener, which stops the scroll there.
    input::mouseScroll(Vec2(5, 5), 0, -2);
    EXPECT_EQ(
        log,
        (std::vector<std::string>{"page began", "mouse down 0", "page ended", "mouse down 1", "scroll -2"}));
}

TEST_F(EventsTest, HandlerMayRemoveListenersWhileAnEventIsDispatched)
{
    addTouchLayer("bottom", 0, false);
    Layer* top = Layer::create();
    scene->addChild(top, 1);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this](Touch*, Event*) {
        log.push_back("escape");
        // Clearing every listener mid-dispatch: bottom is not called, and the rest of the tap
        // finds no listener.
        dispatcher->removeAllEventListeners();
        return true;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, top);
    tap(Vec2(0, 0), Vec2(0, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"escape"}));
    EXPECT_EQ(dispatcher->getListenerCount(), 0u);
}

TEST_F(EventsTest, NodeThatRemovesItselfInItsHandlerLivesUntilTheHandlerReturns)
{
    struct Dialog : Layer {
        int closes = 0;
    };
    auto* dialog = createObject<Dialog>();
    scene->addChild(dialog);
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [dialog](KeyCode, Event* event) {
        event->stopPropagation();
        dialog->removeFromParent();  // the scene held the only reference
        ++dialog->closes;            // still our own memory (checked by the sanitizer)
    };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, dialog);
    // The tick drains the autorelease pool, leaving the scene with the only reference to the
    // dialog.
    tickFrames(1);
    input::keyPressed(KeyCode::KEY_ENTER);
    // The second press finds no listener, since it went with the dialog.
    input::keyPressed(KeyCode::KEY_ENTER);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_EQ(dispatcher->getListenerCount(), 0u);
}

TEST_F(EventsTest, TypedTextAndBackspaceGoToTheAttachedDelegate)
{
    struct Field : IMEDelegate {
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
    Field first;
    Field second;
    // Text typed while no delegate is attached is dropped.
    input::textInput("lost");
    ASSERT_TRUE(first.attachWithIME());
    input::textInput("ab");
    // Backspace reaches the attached delegate as deleteBackward, taking back the b.
    input::keyPressed(KeyCode::KEY_BACKSPACE);
    input::textInput("c");
    // Attaching second detaches first, so only one delegate gets text at a time.
    ASSERT_TRUE(second.attachWithIME());
    EXPECT_FALSE(first.isAttachedWithIME());
    input::textInput("z");
    EXPECT_EQ(first.text, "ac");
    EXPECT_EQ(second.text, "z");
}

// A page that takes touches the engine's older way, through its own handlers.
class TouchPage : public Layer {
public:
    // Points at the test's log; set right after creation.
    std::vector<std::string>* log = nullptr;
    bool onTouchBegan(Touch*, Event*) override
    {
        log->push_back("page began");
        return true;
    }
    void onTouchEnded(Touch*, Event*) override { log->push_back("page ended"); }
};

TEST_F(EventsTest, LayerWithTouchEnabledTakesTouchesInItsHandlersAndSwallowsThemUnlessTold)
{
    addTouchLayer("bottom", 0, false);
    TouchPage* page = createObject<TouchPage>();
    page->log = &log;
    scene->addChild(page, 5);
    const auto touch = [] {
        input::touchBegan(1, Vec2(10, 10));
        input::touchEnded(1, Vec2(10, 10));
    };
    // Turning touch on makes the layer's own handlers take touches, and by default it swallows
    // them, so bottom hears nothing.
    page->setTouchEnabled(true);
    EXPECT_TRUE(page->isTouchEnabled());
    touch();
    EXPECT_EQ(log, (std::vector<std::string>{"page began", "page ended"}));

    log.clear();
    page->setSwallowsTouches(false);
    touch();
    // Without swallowing both claim the touch, with page (z 5) first at each phase.
    EXPECT_EQ(log, (std::vector<std::string>{"page began", "bottom began", "page ended", "bottom ended"}));

    log.clear();
    // Turning touch off again leaves only bottom.
    page->setTouchEnabled(false);
    touch();
    EXPECT_EQ(log, (std::vector<std::string>{"bottom began", "bottom ended"}));
}

}  // namespace
