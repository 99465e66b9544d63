// Helper: finding widgets in a loaded tree. The searches go depth first, each child before
// the children of that child, and start with the root itself.
#pragma once

#include <string>

#include "platform/stage/ui_widget.h"

namespace stage::ui {

class Helper {
public:
    // The first widget with that name; null when none.
    static Widget* seekWidgetByName(Node* root, const std::string& name);
    static Widget* seekWidgetByTag(Node* root, int tag);
};

}  // namespace stage::ui
