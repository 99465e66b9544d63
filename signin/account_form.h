// What the registration and password-reset forms build alike: the layout of the sign-in state's
// server and language, and the scrolling password hint of the English layouts.
#pragma once

#include <string>

#include "platform/stage/node.h"

// Which of the four layouts of a registration or password-reset form is shown.
struct FormPlace {
    bool overseas = false;  // the Australian and Malaysian servers
    bool english = false;
};

// Loads the form layout "passport/<name><suffix>.csb" of the sign-in state's server and language
// (suffix "En" English overseas, "CnEn" English in China, "EnCn" Chinese overseas, none Chinese
// in China), adds it to page and sets place; null when there is no layout for them or it does
// not load.
stage::Node* addFormLayout(stage::Node* page, const std::string& name, FormPlace& place);

// The picture at (30, y) in panel; wider than 350 it scrolls left 2 units every 0.05 s on
// owner (key tickerKey) and comes back from the right. Returns the sprite.
stage::Node* showScrollingHint(stage::Node* owner, stage::Node* panel, const std::string& picture, float y,
                               const std::string& tickerKey);
