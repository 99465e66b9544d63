// A name or class text in its panel on the child pages: centred when it fits, left-aligned at
// x 10 when it does not, and scrolling left 2 units every 0.05 s (re-entering from the right)
// when it is wider than the limit.
#pragma once

#include <string>

#include "platform/stage/geometry.h"
#include "platform/stage/node.h"

// The panels of our art are light: names and classes take the labels' brown.
inline const stage::Color4B kPanelTextColour(115, 98, 94, 255);

// Adds label to panel. The ticker runs on owner under tickerKey, so it stops with owner's
// callbacks; showing another text under the same key ends the ticker of the one before, which
// the panel must no longer hold.
void showInPanel(stage::Node* owner, stage::Node* panel, stage::Node* label, const std::string& tickerKey,
                 float limit);
