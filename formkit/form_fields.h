// The text fields of a form: made on the hint nodes of the layout with the labels' brown, named
// and opened from their labels, and the blinking of a field's wrong-input mark.
#pragma once

#include <span>

#include "formkit/kvp_cursor_text_field.h"
#include "platform/stage/node.h"

// A field in the labels' brown, left-aligned at the hint's position in the hint's parent.
KVPCursorTextField* makeFormField(stage::Node* hint, int maxLength, float maxWidth, int inputMode,
                                  float fontSize = 65);

// For every field that is there (a null one is passed over): gives it its name and opens it when
// a touch on the widget labels[row] below root ends.
void wireFormFields(stage::Node* root, std::span<KVPCursorTextField* const> fields,
                    std::span<const char* const> names, std::span<const char* const> labels);

// Shows the mark and blinks it three times (fade-out 0.5 s, fade-in 0.5 s); it stays visible.
void flashWrongMark(stage::Node* mark);
