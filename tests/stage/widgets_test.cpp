/*
 * Drives ui widgets with TestDriver and the raw input functions, then checks the touch phases they
 * report and the pictures they show. Covers swallowing, widgets that let a touch pass, check
 * boxes, text length, name lookup, list views and scroll views. WidgetTest runs a scene holding
 * one layer; addButton places a button with normal, pressed and disabled pictures and records its
 * phases in the shared events vector, whose order each test checks. ListTest adds a 400x300 list
 * at (100, 100) with six 200x90 items and a margin of 10, so the inner container is 590 high and
 * sits at y -290 to show the top. Many expected coordinates below come from these numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/stage/input.h"
#include "platform/stage/layer.h"
#include "platform/stage/scene.h"
#include "platform/stage/test_driver.h"
#include "platform/stage/ui_button.h"
#include "platform/stage/ui_check_box.h"
#include "platform/stage/ui_helper.h"
#include "platform/stage/ui_list_view.h"
#include "platform/stage/ui_text.h"

namespace {

using namespace stage;
using namespace stage::ui;
using TouchType = Widget::TouchEventType;

// Writes "<name> <phase>" for every touch phase a widget reports.
void recordTouches(Widget* widget, std::vector<std::string>* events)
{
    const std::string name = widget->getName();
    widget->addTouchEventListener([events, name](Ref*, TouchType type) {
        // Indexed by the event type's integer value, so this order must match began, moved, ended,
        // cancelled.
        static const char* const kPhases[] = {"began", "moved", "ended", "cancelled"};
        // The name is copied when the listener is added, so later renames do not change what is
        // recorded.
        events->push_back(name + " " + kPhases[int(type)]);
    });
}

// A zero anchor makes frame.origin the bottom-left corner, and with adaptation off the frame's
// size is kept; the widget is returned for chaining.
template <typename T> T* placed(T* widget, const std::string& name, const Rect& frame)
{
    widget->setName(name);
    widget->ignoreContentAdaptWithSize(false);
    widget->setAnchorPoint(Vec2::ZERO);
    widget->setPosition(frame.origin);
    widget->setContentSize(frame.size);
    return widget;
}

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Scene* scene = Scene::create();
        layer = Layer::create();
        scene->addChild(layer);
        driver.runScene(scene);
    }

    Button* addButton(const std::string& name, const Rect& frame, Node* parent = nullptr)
    {
        Button* button = placed(Button::create("ok.png", "ok_down.png", "ok_off.png"), name, frame);
        (parent != nullptr ? parent : layer)->addChild(button);
        recordTouches(button, &events);
        return button;
    }

    TestDriver driver;
    Layer* layer = nullptr;
    std::vector<std::string> events;
};

TEST_F(WidgetTest, ButtonReportsBeganAndEndedForATapAndThenItsClick)
{
    Button* button = addButton("ok", Rect(100, 100, 200, 80));
    // The click arrives after the ended phase, with the button itself as sender.
    button->addClickEventListener([this](Ref* sender) {
        events.push_back(sender == layer->getChildByName("ok") ? "click" : "click from elsewhere");
    });

    ASSERT_TRUE(driver.tap("ok"));

    EXPECT_EQ(events, (std::vector<std::string>{"ok began", "ok ended", "click"}));
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(WidgetTest, ButtonShowsItsPressedPictureWhileHeldAndCancelsWhenTheFingerLeavesIt)
{
    Button* button = addButton("ok", Rect(100, 100, 200, 80));

    // (200, 140) lies inside the frame, which spans x 100 to 300 and y 100 to 180.
    input::touchBegan(0, Vec2(200, 140));
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(button->getShownPicture().name, "ok_down.png");
    // Leaving the frame drops the highlight but is reported as moved; ending outside is reported
    // as cancelled, not ended.
    input::touchMoved(0, Vec2(600, 140));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(button->getShownPicture().name, "ok.png");
    input::touchEnded(0, Vec2(600, 140));

    EXPECT_EQ(events, (std::vector<std::string>{"ok began", "ok moved", "ok cancelled"}));
}

TEST_F(WidgetTest, CancelledTouchReportsCancelled)
{
    addButton("ok", Rect(100, 100, 200, 80));
    input::touchBegan(0, Vec2(200, 140));
    input::touchCancelled(0, Vec2(200, 140));
    EXPECT_EQ(events, (std::vector<std::string>{"ok began", "ok cancelled"}));
}

TEST_F(WidgetTest, WidgetsThatCannotTakeATouchLetItPass)
{
    struct Case {
        const char* what;
        void (*change)(Button*);
    };
    // Each case leaves the top button unable to take the touch, so the tap should reach "below" at
    // the same frame unless the change also hits the panel.
    const Case cases[] = {
        {"touch off", [](Button* b) { b->setTouchEnabled(false); }},
        {"disabled", [](Button* b) { b->setEnabled(false); }},
        {"hidden", [](Button* b) { b->setVisible(false); }},
        {"hidden parent", [](Button* b) { b->getParent()->setVisible(false); }},
        {"disabled parent widget",
         [](Button* b) { static_cast<Widget*>(b->getParent())->setEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Everything is rebuilt each round so that one case's change does not carry into the next.
        layer->removeAllChildren();
        events.clear();
        Layout* panel = placed(Layout::create(), "panel", Rect(0, 0, 1920, 1080));
        layer->addChild(panel);
        Button* below = addButton("below", Rect(100, 100, 200, 80), panel);
        // A lower z order puts "below" behind "ok".
        below->setLocalZOrder(-1);
        Button* button = addButton("ok", Rect(100, 100, 200, 80), panel);
        c.change(button);
        driver.tapAt(Vec2(200, 140));
        // In the two parent cases the panel itself is hidden or disabled, so neither button takes
        // the touch and no events are expected.
        const bool belowCanTake = panel->isVisible() && panel->isEnabled();
        const std::vector<std::string> expected = belowCanTake
            ? std::vector<std::string>{"below began", "below ended"}
            : std::vector<std::string>{};
        EXPECT_EQ(events, expected);
    }
}

TEST_F(WidgetTest, SwallowingIsTheDefaultAndCanBeSwitchedOff)
{
    addButton("below", Rect(100, 100, 200, 80));
    Button* top = addButton("top", Rect(100, 100, 200, 80));
    driver.tapAt(Vec2(200, 140));
    // The top button swallows the touch, so "below" hears nothing.
    EXPECT_EQ(events, (std::vector<std::string>{"top began", "top ended"}));

    events.clear();
    top->setSwallowTouches(false);
    driver.tapAt(Vec2(200, 140));
    // Without swallowing, both buttons hear each phase, the top one first.
    EXPECT_EQ(events, (std::vector<std::string>{"top began", "below began", "top ended", "below ended"}));
}

TEST_F(WidgetTest, BrightAndEnabledChooseTheButtonsLook)
{
    Button* button = addButton("ok", Rect(100, 100, 200, 80));
    button->setBright(false);
    EXPECT_EQ(button->getShownPicture().name, "ok_off.png");
    // The flash of a dialog's key handler: touch off, bright, touch on gives the normal look.
    button->setTouchEnabled(false);
    button->setBright(true);
    button->setTouchEnabled(true);
    EXPECT_EQ(button->getShownPicture().name, "ok.png");
    button->setHighlighted(true);
    EXPECT_EQ(button->getShownPicture().name, "ok_down.png");
    // Disabling also clears bright and shows the disabled picture; enabling again brings back the
    // pressed picture, since the highlight was kept.
    button->setEnabled(false);
    EXPECT_FALSE(button->isBright());
    EXPECT_EQ(button->getShownPicture().name, "ok_off.png");
    button->setEnabled(true);
    EXPECT_EQ(button->getShownPicture().name, "ok_down.png");
}

TEST_F(WidgetTest, ACallbackMayRemoveItsOwnButton)
{
    Button* button = addButton("ok", Rect(100, 100, 200, 80));
    // This listener takes the place of the recorder that addButton set, so only "other" and
    // "ended" are expected.
    button->addTouchEventListener([this, button](Ref*, TouchType type) {
        events.push_back(type == TouchType::ENDED ? "ended" : "other");
        if (type == TouchType::ENDED)
            button->removeFromParent();
    });
    ASSERT_TRUE(driver.tap("ok"));
    driver.advanceFrames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"other", "ended"}));
    EXPECT_EQ(layer->getChildByName("ok"), nullptr);
}

TEST_F(WidgetTest, AButtonThatSwitchesItsTouchOffWhenPressedActsOnce)
{
    Button* button = addButton("back", Rect(100, 100, 200, 80));
    button->addTouchEventListener([this, button](Ref*, TouchType type) {
        if (type != TouchType::ENDED)
            return;
        button->setTouchEnabled(false);
        events.push_back("leave");
    });
    driver.tap("back");
    driver.tap("back");
    // The first tap switches touch off, so the second tap gets no phases and the listener runs
    // once.
    EXPECT_EQ(events, (std::vector<std::string>{"leave"}));
}

TEST_F(WidgetTest, CheckBoxFlipsOnEachTapAndReportsTheNewState)
{
    CheckBox* box = placed(CheckBox::create(), "man", Rect(10, 10, 60, 60));
    layer->addChild(box);
    std::vector<CheckBox::EventType> reported;
    box->addEventListener([&reported](Ref*, CheckBox::EventType type) { reported.push_back(type); });

    driver.tap("man");
    EXPECT_TRUE(box->isSelected());
    driver.tap("man");
    EXPECT_FALSE(box->isSelected());
    // Selecting from code sends no event, so only the two taps are reported.
    box->setSelected(true);

    EXPECT_EQ(
        reported,
        (std::vector<CheckBox::EventType>{CheckBox::EventType::SELECTED, CheckBox::EventType::UNSELECTED}));
    EXPECT_TRUE(box->isSelected());
}

TEST_F(WidgetTest, TextCountsCharactersAndTakesNoTouchesByDefault)
{
    Text* text = Text::create("第1课 Song", "font.ttf", 30);
    // Eight characters: 第, 1, 课, the space and four letters, although the string is 12 bytes in
    // UTF-8.
    EXPECT_EQ(text->getStringLength(), 8u);
    EXPECT_FALSE(text->isTouchEnabled());
    EXPECT_EQ(text->getFontSize(), 30);
}

TEST_F(WidgetTest, SeekWidgetByNameSearchesDepthFirstAndSkipsPlainNodes)
{
    Layout* root = placed(Layout::create(), "root", Rect(0, 0, 100, 100));
    Node* plain = Node::create();
    plain->setName("box");
    root->addChild(plain);
    Layout* first = placed(Layout::create(), "first", Rect(0, 0, 10, 10));
    root->addChild(first);
    Button* deep = placed(Button::create(), "box", Rect(0, 0, 10, 10));
    first->addChild(deep);
    Button* later = placed(Button::create(), "box", Rect(0, 0, 10, 10));
    root->addChild(later);

    // The search is depth first: "deep" inside "first" is found before "later", and the plain Node
    // named "box" is skipped.
    EXPECT_EQ(Helper::seekWidgetByName(root, "box"), deep);
    // The root itself is checked too.
    EXPECT_EQ(Helper::seekWidgetByName(root, "root"), root);
    EXPECT_EQ(Helper::seekWidgetByName(root, "none"), nullptr);
    EXPECT_EQ(Helper::seekWidgetByName(nullptr, "box"), nullptr);
    later->setTag(7);
    EXPECT_EQ(Helper::seekWidgetByTag(root, 7), later);
}

// Lists and scroll views

class ListTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        list = placed(ListView::create(), "list", Rect(100, 100, 400, 300));
        layer->addChild(list);
        list->setItemsMargin(10);
        for (int i = 0; i < 6; ++i) {
            Button* item = placed(Button::create(), "item" + std::to_string(i), Rect(0, 0, 200, 90));
            recordTouches(item, &events);
            list->pushBackCustomItem(item);
        }
        list->addEventListener([this](Ref*, ListView::EventType type) {
            events.push_back(
                std::string(type == ListView::EventType::ON_SELECTED_ITEM_END ? "end " : "start ") +
                std::to_string(list->getCurSelectedIndex()));
        });
    }

    ListView* list = nullptr;
};

TEST_F(ListTest, ItemsStackFromTheTopWithTheMargin)
{
    // Six items of 90 plus five margins of 10 make 590.
    EXPECT_EQ(list->getInnerContainerSize(), Size(400, 6 * 90 + 5 * 10));
    EXPECT_EQ(list->getInnerContainerPosition(), Vec2(0, 300 - 590));  // the top shows
    // Each item starts 100 below the previous one: 590 - 90 = 500, then 400, down to 0; x 100
    // centres a 200-wide item in the 400-wide container.
    EXPECT_EQ(list->getItem(0)->getPosition(), Vec2(100, 500));
    EXPECT_EQ(list->getItem(1)->getPosition(), Vec2(100, 400));
    EXPECT_EQ(list->getItem(5)->getPosition(), Vec2(100, 0));
}

TEST_F(ListTest, InsertingAndRemovingKeepTheOrder)
{
    Button* extra = placed(Button::create(), "extra", Rect(0, 0, 200, 40));
    list->insertCustomItem(extra, 1);
    EXPECT_EQ(list->getIndex(extra), 1);
    EXPECT_EQ(list->getItem(2)->getName(), "item1");
    // The container grows to 640; item1 now sits below item0, extra and their margins: 640 - 90 -
    // 10 - 40 - 10 - 90 = 400.
    EXPECT_EQ(list->getItem(2)->getPosition().y, 640 - 90 - 10 - 40 - 10 - 90);
    list->removeItem(0);
    // Removing item0 moves extra to index 0.
    EXPECT_EQ(list->getItem(0), extra);
    list->removeLastItem();
    EXPECT_EQ(list->getItems().size(), 5u);
    // removeLastItem removed item5, leaving item4 last.
    EXPECT_EQ(list->getItems().back()->getName(), "item4");
    // An index out of range is ignored.
    list->removeItem(99);
    list->removeAllItems();
    EXPECT_TRUE(list->getItems().empty());
    // The emptied container is no smaller than the 400x300 view.
    EXPECT_EQ(list->getInnerContainerSize(), Size(400, 300));
    EXPECT_EQ(list->getIndex(extra), -1);
}

TEST_F(ListTest, TappingAnItemSelectsIt)
{
    // Item 1 spans y 400..490 in the container, which sits at y -290 in the list at y 100.
    driver.tapAt(Vec2(300, 100 - 290 + 445));
    // The list hears each phase before the item's own listener does.
    EXPECT_EQ(events, (std::vector<std::string>{"start 1", "item1 began", "end 1", "item1 ended"}));
    EXPECT_EQ(list->getCurSelectedIndex(), 1);
}

TEST_F(ListTest, ADragScrollsTheListAndCancelsTheItemsTouch)
{
    // y 155 is y 345 in the container: item 2.
    input::touchBegan(0, Vec2(300, 155));
    // Four moves of 25 drag the finger 100 points up.
    for (int step = 1; step <= 4; ++step)
        input::touchMoved(0, Vec2(300, 155 + 25 * step));
    input::touchEnded(0, Vec2(300, 255));

    // The container follows the finger by 100 points, from -290 to -190.
    EXPECT_EQ(list->getInnerContainerPosition(), Vec2(0, -290 + 100));
    EXPECT_EQ(events.front(), "start 2");
    // Once the drag scrolls the list, the item's touch is cancelled and no selection end is
    // reported.
    EXPECT_EQ(events.back(), "item2 cancelled");
    EXPECT_EQ(std::count(events.begin(), events.end(), "end 2"), 0);
}

TEST_F(ListTest, ItemsScrolledOutOfTheClippedViewTakeNoTouches)
{
    // With the container at y 0, item 0 spans 500 to 590 in it, so its middle lies at world y 645,
    // above the view's top at 400.
    list->jumpToBottom();
    // Item 0 now lies above the view.
    const Vec2 item0 = list->getItem(0)->convertToWorldSpace(Vec2(100, 45));
    ASSERT_GT(item0.y, 400);
    driver.tapAt(item0);
    // The point is outside the clipped view, so neither the item nor the list reports anything.
    EXPECT_TRUE(events.empty());
}

TEST_F(ListTest, AListWithoutTouchLeavesItsItemsWorkingButSelectsNothing)
{
    list->setTouchEnabled(false);
    // (300, 155) is container y 345, inside item 2 at 300 to 390, which still takes the touch
    // while the list reports no selection.
    driver.tapAt(Vec2(300, 155));
    EXPECT_EQ(events, (std::vector<std::string>{"item2 began", "item2 ended"}));
    EXPECT_EQ(list->getCurSelectedIndex(), -1);
}

TEST_F(ListTest, JumpsToTheBottomAndToAnItemAtTheViewsBottomEdge)
{
    list->jumpToBottom();
    // The bottom shows when the container's y is 0.
    EXPECT_EQ(list->getInnerContainerPosition(), Vec2(0, 0));
    list->jumpToItem(3, Vec2::ZERO, Vec2::ZERO);
    // Item 3's bottom-left corner (y 200 in the container) at the view's bottom-left.
    EXPECT_EQ(list->getInnerContainerPosition(), Vec2(0, -200));
    list->jumpToItem(0, Vec2::ZERO, Vec2::ZERO);  // beyond the range: clamped to the top
    EXPECT_EQ(list->getInnerContainerPosition(), Vec2(0, -290));
}

TEST_F(ListTest, ItemsThatChangeSizeAreLaidOutAgainOnRequest)
{
    // Item 0 grows by 40.
    list->getItem(0)->setContentSize(Size(200, 130));
    // The new size takes effect only after doLayout is called.
    list->doLayout();
    EXPECT_EQ(list->getInnerContainerSize().height, 630);
    // Item1 now ends where item0 and the margin end: 630 - 130 - 10 - 90 = 400.
    EXPECT_EQ(list->getItem(1)->getPosition().y, 630 - 130 - 10 - 90);
}

TEST_F(WidgetTest, ScrollViewScrollsToAPercentOverTimeAndJumps)
{
    ScrollView* view = placed(ScrollView::create(), "view", Rect(0, 0, 500, 400));
    layer->addChild(view);
    // A 1400-high container in a 400-high view leaves 1000 points to scroll.
    view->setInnerContainerSize(Size(500, 1400));
    Node* picture = Node::create();
    // A child added to the view is put into its inner container.
    view->addChild(picture);
    EXPECT_EQ(picture->getParent(), view->getInnerContainer());
    // The top shows at y -1000, which counts as 0 percent.
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -1000));
    EXPECT_EQ(view->getScrolledPercentVertical(), 0);

    // 50 percent of the 1000-point range puts the container at -500, reached over one second.
    view->scrollToPercentVertical(50, 1, true);
    // The test treats 30 frames as half the one-second scroll and 60 as all of it.
    driver.advanceFrames(30);
    const float halfway = view->getInnerContainerPosition().y;
    EXPECT_GT(halfway, -1000 + 500 * 0.5f);  // easing out: more than half the way after half the time
    EXPECT_LT(halfway, -500);
    driver.advanceFrames(30);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -500));
    EXPECT_FALSE(view->isAutoScrolling());

    // 100 percent is the bottom, with the container at y 0.
    view->jumpToPercentVertical(100);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, 0));
    view->jumpToTop();
    EXPECT_EQ(view->getScrolledPercentVertical(), 0);
}

TEST_F(WidgetTest, HorizontalScrollViewScrollsSidewaysOnly)
{
    ScrollView* view = placed(ScrollView::create(), "cards", Rect(0, 0, 500, 400));
    layer->addChild(view);
    view->setDirection(ScrollView::Direction::HORIZONTAL);
    // A 1500-wide container in a 500-wide view leaves 1000 points, so 50 percent is x -500.
    view->setInnerContainerSize(Size(1500, 400));
    view->scrollToPercentHorizontal(50, 1, false);
    driver.advanceSeconds(1);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-500, 0));
    // Only the sideways part of the drag moves the container; the 80 points upward are ignored.
    ASSERT_TRUE(driver.drag("cards", Vec2(-200, 80)));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-700, 0));
    // The drag would carry the container past -1000, so it stops there.
    ASSERT_TRUE(driver.drag("cards", Vec2(-900, 0)));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-1000, 0));  // clamped at the right edge
    EXPECT_FLOAT_EQ(view->getScrolledPercentHorizontal(), 100);
}

TEST_F(WidgetTest, ScaledScrollViewMovesItsContentWithTheFinger)
{
    ScrollView* view = placed(ScrollView::create(), "cards", Rect(0, 0, 250, 200));
    layer->addChild(view);
    // At scale 2 the 250x200 view covers 500x400 on the screen.
    view->setScale(2);
    view->setDirection(ScrollView::Direction::HORIZONTAL);
    view->setInnerContainerSize(Size(750, 200));
    ASSERT_TRUE(driver.drag("cards", Vec2(-200, 0)));
    // 200 points on the screen are 100 in the view's own units.
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-100, 0));
}

}  // namespace
