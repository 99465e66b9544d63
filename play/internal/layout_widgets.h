// Finding and setting the layout's widgets of the game screens, where a node the layout lacks
// is skipped rather than followed.
#pragma once

#include "platform/stage/node.h"
#include "platform/stage/ui_helper.h"
#include "platform/stage/ui_text.h"
#include "platform/stage/ui_widget.h"

#include <string>

namespace layoutwidgets {

inline stage::ui::Widget* widgetIn(stage::Node* parent, const std::string& name)
{
    return parent ? stage::ui::Helper::seekWidgetByName(parent, name) : nullptr;
}

inline stage::Node* nodeIn(stage::Node* parent, const std::string& name)
{
    return parent ? parent->seekByName(name) : nullptr;
}

inline void showNode(stage::Node* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}

inline void setHighlighted(stage::ui::Widget* widget, bool highlighted)
{
    if (widget)
        widget->setHighlighted(highlighted);
}

inline void setEnabled(stage::ui::Widget* widget, bool enabled)
{
    if (widget)
        widget->setEnabled(enabled);
}

// A text is laid out anew on every change: the frame's displays set only what changed.
inline void setText(stage::ui::Text* text, const std::string& value)
{
    if (text && text->getString() != value)
        text->setString(value);
}

}  // namespace layoutwidgets
