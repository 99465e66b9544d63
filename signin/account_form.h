// What the account forms build alike: the layout of the sign-in state's server and language,
// their text fields on the hint nodes of the layout with the fields' names, focus and labels,
// and the scrolling password hint of the English layouts.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "platform/stage/node.h"
#include "formkit/kvp_cursor_text_field.h"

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

// A field in the labels' brown, left-aligned at the hint's position in the hint's parent.
KVPCursorTextField* makeFormField(stage::Node* hint, int maxLength, float maxWidth, int inputMode,
                                  float fontSize = 65);

// The picture at (30, y) in panel; wider than 350 it scrolls left 2 units every 0.05 s on
// owner (key tickerKey) and comes back from the right. Returns the sprite.
stage::Node* showScrollingHint(stage::Node* owner, stage::Node* panel, const std::string& picture, float y,
                               const std::string& tickerKey);

// For every field that is there (a null one is passed over): gives it its name, reports its
// focus and blur by its row, and opens it when a touch on the widget labels[row] below root ends.
void wireFormFields(stage::Node* root, std::span<KVPCursorTextField* const> fields,
                    std::span<const char* const> names, std::span<const char* const> labels,
                    const std::function<void(int)>& onFocus, const std::function<void(int)>& onBlur);
// fields[row] takes the typing: every other field that shows its caret blurs (null ones are
// passed over), its hint hides and its marker, where there is one, shows.
void focusFormField(std::span<KVPCursorTextField* const> fields, int row, stage::Node* hint,
                    stage::Node* marker);
// A field that lost the typing: its marker, where there is one, hides, and its hint shows again
// while it is empty.
void blurFormField(KVPCursorTextField* field, stage::Node* hint, stage::Node* marker);
