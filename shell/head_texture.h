// A child's picture as the sign-in server sends it (base64 of a PNG or JPEG) turned into a
// texture for the picture sprites.
#pragma once

#include "platform/stage/texture2d.h"

// A new texture (the caller owns its one reference) with the picture's pixels as RGB888;
// transparency is dropped. Text that is no base64 picture gives an empty texture, which shows
// nothing. A null text counts as empty.
stage::Texture2D* decodeHeadTexture(const char* base64Text);
