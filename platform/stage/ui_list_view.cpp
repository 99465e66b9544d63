/*
 * Keeps items_ in list order beside the scroll view's inner container, and places every item again
 * with doLayout after each change to the items, margin, gravity, direction or view size. doLayout
 * sizes the inner container to the items' scaled lengths plus the margins. It then walks the items
 * from the top (vertical) or the left (horizontal), placing each by its anchor, with gravity
 * deciding its place across the list. Jumping and scrolling to an item reuse the positions
 * doLayout set. Selection is read from touches passed up from descendants and mapped back to the
 * item that holds the touched widget.
 */
#include "platform/stage/ui_list_view.h"

#include <algorithm>
#include <cmath>

#include "platform/stage/log.h"

namespace stage::ui {
namespace {

Size shownSize(const Node* node)
{
    const Size& size = node->getContentSize();
    // Absolute scales let flipped items still take up room; a 50 by 20 item at scale (-2, 1) takes
    // 100 by 20.
    return Size(size.width * std::fabs(node->getScaleX()), size.height * std::fabs(node->getScaleY()));
}

}  // namespace

ListView::ListView() = default;

ListView::~ListView() = default;

ListView* ListView::create()
{
    return createObject<ListView>();
}

std::string ListView::getDescription() const
{
    std::string text = describeAs("ListView") + " items=" + std::to_string(items_.size());
    if (curSelectedIndex_ >= 0)
        text += " selected=" + std::to_string(curSelectedIndex_);
    describeLayout(text);
    describeState(text);
    return text;
}

// Items

void ListView::addChild(Node* child, int localZOrder)
{
    auto* item = dynamic_cast<Widget*>(child);
    // A widget that already has a parent is refused, so the same widget cannot be added twice.
    if (item == nullptr || item->getParent() != nullptr) {
        log("stage: a list view takes only widgets without a parent as items");
        return;
    }
    items_.push_back(item);
    // Qualified so the child goes to the scroll view without coming back into this override.
    ScrollView::addChild(item, localZOrder);
    doLayout();
}

void ListView::removeChild(Node* child, bool cleanup)
{
    const auto found = std::find(items_.begin(), items_.end(), child);
    if (found != items_.end())
        items_.erase(found);
    ScrollView::removeChild(child, cleanup);
    doLayout();
}

void ListView::removeAllChildren()
{
    // Routed through removeAllItems, so items_ and the children stay in step and the selection is
    // reset.
    removeAllItems();
}

void ListView::pushBackCustomItem(Widget* item)
{
    insertCustomItem(item, items_.size());
}

void ListView::insertCustomItem(Widget* item, std::size_t index)
{
    if (item == nullptr || item->getParent() != nullptr) {
        log("stage: a list view takes only widgets without a parent as items");
        return;
    }
    // The index is clamped; inserting at 7 into 3 items puts the item at position 3, the end.
    items_.insert(items_.begin() + long(std::min(index, items_.size())), item);
    ScrollView::addChild(item, item->getLocalZOrder());
    doLayout();
}

void ListView::removeItem(std::size_t index)
{
    if (index >= items_.size())
        return;
    // Goes through removeChild, so items_, the container and the layout are updated together.
    removeChild(items_[index]);
}

void ListView::removeLastItem()
{
    if (!items_.empty())
        removeItem(items_.size() - 1);
}

void ListView::removeAllItems()
{
    items_.clear();
    ScrollView::removeAllChildren();
    // The old index no longer names an item, so the selection goes back to none.
    curSelectedIndex_ = -1;
    doLayout();
}

Widget* ListView::getItem(std::size_t index) const
{
    return index < items_.size() ? items_[index] : nullptr;
}

long ListView::getIndex(const Widget* item) const
{
    const auto found = std::find(items_.begin(), items_.end(), item);
    return found == items_.end() ? -1 : long(found - items_.begin());
}

// Layout

void ListView::setItemsMargin(float margin)
{
    itemsMargin_ = margin;
    doLayout();
}

void ListView::setGravity(Gravity gravity)
{
    gravity_ = gravity;
    doLayout();
}

void ListView::setDirection(Direction direction)
{
    if (direction != Direction::VERTICAL && direction != Direction::HORIZONTAL) {
        log("stage: a list view is vertical or horizontal");
        return;
    }
    ScrollView::setDirection(direction);
    // Changing the direction resets gravity to centred across the new direction, so set the
    // gravity after the direction.
    gravity_ = direction == Direction::VERTICAL ? Gravity::CENTER_HORIZONTAL : Gravity::CENTER_VERTICAL;
    doLayout();
}

void ListView::setContentSize(const Size& size)
{
    ScrollView::setContentSize(size);
    doLayout();
}

void ListView::doLayout()
{
    // With no inner container yet, nothing is sized or placed.
    if (getInnerContainer() == nullptr)
        return;
    const bool vertical = getDirection() == Direction::VERTICAL;
    float length = 0;
    for (const Widget* item : items_) {
        const Size size = shownSize(item);
        length += vertical ? size.height : size.width;
    }
    // Margins go only between items; 3 items 40 high with a margin of 10 give 140.
    if (items_.size() > 1)
        length += itemsMargin_ * float(items_.size() - 1);
    const Size& view = getContentSize();
    setInnerContainerSize(vertical ? Size(view.width, length) : Size(length, view.height));
    // Read back, so items are placed against the size the scroll view actually stored rather than
    // the computed length.
    const Size inner = getInnerContainerSize();

    float cursor = vertical ? inner.height : 0;  // top edge (vertical) or left edge of the next item
    for (Widget* item : items_) {
        const Size size = shownSize(item);
        const Vec2& anchor = item->getAnchorPoint();
        Vec2 position;
        if (vertical) {
            // With an inner height of 140, a first item 40 high with anchor 0.5 gets y = 140 - 40
            // + 20 = 120, and the cursor moves to 90 with a margin of 10.
            position.y = cursor - size.height + anchor.y * size.height;
            cursor -= size.height + itemsMargin_;
            switch (gravity_) {
            case Gravity::LEFT:
                position.x = anchor.x * size.width;
                break;
            case Gravity::RIGHT:
                position.x = inner.width - size.width + anchor.x * size.width;
                break;
            default:
                // The default covers CENTER_HORIZONTAL and any vertical gravity; an inner width of
                // 200 and an item 50 wide with anchor 0 give x = 75.
                position.x = (inner.width - size.width) / 2 + anchor.x * size.width;
                break;
            }
        } else {
            position.x = cursor + anchor.x * size.width;
            cursor += size.width + itemsMargin_;
            switch (gravity_) {
            case Gravity::TOP:
                position.y = inner.height - size.height + anchor.y * size.height;
                break;
            case Gravity::BOTTOM:
                position.y = anchor.y * size.height;
                break;
            default:
                // The default covers CENTER_VERTICAL and any horizontal gravity, centring the item
                // in the row's height.
                position.y = (inner.height - size.height) / 2 + anchor.y * size.height;
                break;
            }
        }
        item->setPosition(position);
    }
}

Vec2 ListView::itemTargetPosition(std::size_t index, const Vec2& positionRatioInView,
                                  const Vec2& itemAnchorPoint) const
{
    // Indexes are not checked here; both callers check them first.
    const Widget* item = items_[index];
    const Size size = shownSize(item);
    const Vec2 bottomLeft = item->getPosition() -
        Vec2(item->getAnchorPoint().x * size.width, item->getAnchorPoint().y * size.height);
    const Vec2 itemPoint = bottomLeft + Vec2(itemAnchorPoint.x * size.width, itemAnchorPoint.y * size.height);
    const Size& view = getContentSize();
    // Gives the container position that moves the item's point onto the view point; an item whose
    // bottom-left is at y 500, targeted at ratio 0.5 of a 300-high view, gives y = 150 - 500 =
    // -350.
    return Vec2(positionRatioInView.x * view.width, positionRatioInView.y * view.height) - itemPoint;
}

void ListView::jumpToItem(std::size_t index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint)
{
    if (index >= items_.size())
        return;
    // Any running auto-scroll is stopped first, so it does not carry the container away from the
    // jump.
    stopAutoScroll();
    setInnerContainerPosition(itemTargetPosition(index, positionRatioInView, itemAnchorPoint));
}

void ListView::scrollToItem(std::size_t index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                            float timeInSec)
{
    if (index >= items_.size())
        return;
    startAutoScroll(itemTargetPosition(index, positionRatioInView, itemAnchorPoint), timeInSec, true);
}

// Selection

void ListView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch)
{
    // Keeps the list alive while the scroll view's handling and the listener run.
    const RefPtr<ListView> keep(this);
    ScrollView::interceptTouchEvent(type, sender, touch);
    // A touch on the list itself belongs to no item.
    if (!isTouchEnabled() || sender == this)
        return;
    const Node* node = sender;
    // Climbs to the ancestor that sits directly in the inner container, so touching a button
    // inside an item selects that item; if there is none, the climb ends at null and getIndex
    // gives -1.
    while (node != nullptr && node->getParent() != getInnerContainer())
        node = node->getParent();
    const long index = getIndex(dynamic_cast<const Widget*>(node));
    if (index < 0)
        return;
    if (type == TouchEventType::BEGAN) {
        curSelectedIndex_ = index;
        // The index is taken at every start, but START is sent only while the sender is
        // highlighted.
        if (sender->isHighlighted())
            selectedItemEvent(EventType::ON_SELECTED_ITEM_START);
    } else if (type == TouchEventType::ENDED && sender->isHighlighted()) {
        curSelectedIndex_ = index;
        selectedItemEvent(EventType::ON_SELECTED_ITEM_END);
    }
}

void ListView::selectedItemEvent(EventType type)
{
    if (!eventCallback_)
        return;
    // Calls a copy, so the listener can replace itself during the call.
    const EventCallback callback = eventCallback_;
    callback(this, type);
}

}  // namespace stage::ui
