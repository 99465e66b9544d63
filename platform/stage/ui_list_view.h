// ListView: a scroll view whose children are items laid out in one column (vertical) or one
// row (horizontal), in order, with a margin between them. A touch that begins and ends on an
// item without scrolling selects it: the current selected index becomes the item's index and
// the listener hears ON_SELECTED_ITEM_START (0) at the start and ON_SELECTED_ITEM_END (1) at
// the end. Items are laid out again at once after every change; an item that changes its
// own size asks for it with doLayout().
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/stage/ui_scroll_view.h"

namespace stage::ui {

class ListView : public ScrollView {
public:
    enum class EventType { ON_SELECTED_ITEM_START = 0, ON_SELECTED_ITEM_END = 1 };
    enum class Gravity { LEFT, RIGHT, CENTER_HORIZONTAL, TOP, BOTTOM, CENTER_VERTICAL };
    using EventCallback = std::function<void(Ref*, EventType)>;

    ListView();
    ~ListView() override;
    static ListView* create();
    std::string getDescription() const override;

    // Items. Widgets added as children become items at the end; other nodes are refused (logged).
    using ScrollView::addChild;
    void addChild(Node* child, int localZOrder) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void pushBackCustomItem(Widget* item);
    // index past the end appends.
    void insertCustomItem(Widget* item, std::size_t index);
    // Out-of-range indexes do nothing.
    void removeItem(std::size_t index);
    void removeLastItem();
    void removeAllItems();
    Widget* getItem(std::size_t index) const;  // null when out of range
    const std::vector<Widget*>& getItems() const { return items_; }
    // -1 when item is not an item of this list.
    long getIndex(const Widget* item) const;

    // Layout
    float getItemsMargin() const { return itemsMargin_; }
    void setItemsMargin(float margin);
    Gravity getGravity() const { return gravity_; }
    void setGravity(Gravity gravity);
    // Only vertical and horizontal lists exist; other directions are refused (logged).
    void setDirection(Direction direction);
    void setContentSize(const Size& size) override;
    void doLayout();
    void forceDoLayout() { doLayout(); }
    void requestDoLayout() { doLayout(); }

    // Places the item so that its point at itemAnchorPoint (unit coordinates of the item) lies
    // at positionRatioInView (unit coordinates of the view), as far as the scroll range allows.
    void jumpToItem(std::size_t index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    void scrollToItem(std::size_t index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                      float timeInSec = 1.0f);

    // Selection
    // -1 until an item has been touched.
    long getCurSelectedIndex() const { return curSelectedIndex_; }
    void addEventListener(EventCallback callback) { eventCallback_ = std::move(callback); }
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override;

private:
    Vec2 itemTargetPosition(std::size_t index, const Vec2& positionRatioInView,
                            const Vec2& itemAnchorPoint) const;
    void selectedItemEvent(EventType type);

    std::vector<Widget*> items_;  // children of the inner container, in list order
    float itemsMargin_ = 0;
    Gravity gravity_ = Gravity::CENTER_HORIZONTAL;
    long curSelectedIndex_ = -1;
    EventCallback eventCallback_;
};

}  // namespace stage::ui
