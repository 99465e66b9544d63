// The text fields of a form: made on the hint nodes of the layout with the labels' brown, named
// and opened from their labels, and the blinking of a field's wrong-input mark.
#pragma once

#include <functional>
#include <span>

#include "formkit/kvp_cursor_text_field.h"
#include "platform/stage/node.h"

// A field in the labels' brown, left-aligned at the hint's position in the hint's parent.
KVPCursorTextField* makeFormField(stage::Node* hint, int maxLength, float maxWidth, int inputMode,
                                  float fontSize = 65);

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

// Shows the mark and blinks it three times (fade-out 0.5 s, fade-in 0.5 s); it stays visible.
void flashWrongMark(stage::Node* mark);
