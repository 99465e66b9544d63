/*
 * Decodes base64 picture text into a texture and, only when that gives a non-empty texture, puts
 * it on the sprite at the given scale.
 */
#include "profiles/head_picture.h"

#include "platform/stage/texture2d.h"
#include "shell/head_texture.h"

bool showHeadPicture(stage::Sprite* head, const std::string& base64Picture, float scale)
{
    // adopt takes over the reference that decodeHeadTexture returns, so the texture is released
    // when this function ends unless the sprite keeps it.
    const auto texture = stage::RefPtr<stage::Texture2D>::adopt(decodeHeadTexture(base64Picture.c_str()));
    // A failed or empty decode returns before the sprite is touched, so it keeps whatever picture
    // and scale it had.
    if (!texture || texture->isEmpty())
        return false;
    head->setTexture(texture.get());
    head->setScale(scale);
    return true;
}
