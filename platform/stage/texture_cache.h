// TextureCache: textures by file (full path) or by a key of the caller's choosing, so that a
// picture file is read once however many sprites show it. Reached through
// Director::getTextureCache(). Main thread only.
#pragma once

#include <map>
#include <string>

#include "platform/stage/ref.h"
#include "platform/stage/texture2d.h"

namespace stage {

class Image;

class TextureCache : public Ref {
public:
    TextureCache();
    ~TextureCache() override;

    // Adding
    // The texture of a picture file (resource name or full path), read on first use; null
    // (logged) when the file is missing or no picture.
    Texture2D* addImage(const std::string& path);
    // A texture made from image under key; an existing texture of that key is returned as it is.
    Texture2D* addImage(Image* image, const std::string& key);

    // Looking up: by the name given to addImage or the full path; null when absent.
    Texture2D* getTextureForKey(const std::string& key) const;
    std::string getTextureFilePath(Texture2D* texture) const;  // "" when not cached
    std::size_t getTextureCount() const { return textures_.size(); }

    // Removing
    // Drops the textures that only the cache holds.
    void removeUnusedTextures();
    void removeAllTextures();
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);

private:
    std::string keyOf(const std::string& path) const;

    std::map<std::string, RefPtr<Texture2D>> textures_;
};

}  // namespace stage
