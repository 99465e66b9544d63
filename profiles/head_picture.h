// A child's picture as the sign-in server sends it (base64 text) put on a sprite.
#pragma once

#include <string>

#include "platform/stage/sprite.h"

// Shows the picture at scale; a text that does not decode to a picture leaves the sprite's
// default picture. False then.
bool showHeadPicture(stage::Sprite* head, const std::string& base64Picture, float scale);
