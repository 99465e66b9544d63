// What the registration and password-reset forms build alike: their text fields on the hint
// nodes of the layout, and the scrolling password hint of the English layouts.
#pragma once

#include <string>

#include "platform/stage/node.h"
#include "signin/kvp_cursor_text_field.h"

// A field in the labels' brown, left-aligned at the hint's position in the hint's parent.
KVPCursorTextField* makeFormField(stage::Node* hint, int maxLength, float maxWidth, int inputMode,
                                  float fontSize = 65);

// The picture at (30, y) in panel; wider than 350 it scrolls left 2 units every 0.05 s on
// owner (key tickerKey) and comes back from the right. Returns the sprite.
stage::Node* showScrollingHint(stage::Node* owner, stage::Node* panel, const std::string& picture, float y,
                               const std::string& tickerKey);
