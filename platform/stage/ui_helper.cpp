/*
 * Both searches share one depth-first walk that returns the first widget its predicate accepts.
 * Nodes that are not widgets are never matched, but their children are still searched.
 */
#include "platform/stage/ui_helper.h"

namespace stage::ui {
namespace {

template <typename Matches> Widget* seekWidget(Node* node, const Matches& matches)
{
    // A null root, or a null child, yields null.
    if (node == nullptr)
        return nullptr;
    auto* widget = dynamic_cast<Widget*>(node);
    if (widget != nullptr && matches(widget))
        return widget;
    for (Node* child : node->getChildren()) {
        if (Widget* found = seekWidget(child, matches))
            return found;
    }
    return nullptr;
}

}  // namespace

Widget* Helper::seekWidgetByName(Node* root, const std::string& name)
{
    return seekWidget(root, [&name](const Widget* widget) { return widget->getName() == name; });
}

Widget* Helper::seekWidgetByTag(Node* root, int tag)
{
    return seekWidget(root, [tag](const Widget* widget) { return widget->getTag() == tag; });
}

}  // namespace stage::ui
