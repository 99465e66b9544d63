// Choosing a child's picture: the open-file dialog, then the picture editor over the form.
#pragma once

#include "platform/stage/node.h"

// Asks for a picture file and opens the picture editor with it on form. False when the user
// cancelled, or when the file is no picture the engine can load (too large, another format):
// then a message box says so and nothing changes.
bool choosePictureFor(stage::Node* form);
