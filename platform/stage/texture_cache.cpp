/*
 * Maps keys to shared textures. keyOf turns a path into FileUtils' full path when the file exists
 * and keeps it as given otherwise. Lookups and removal by key try the key as given first and the
 * normalised key second. addImage(path) reads the file through Image and Texture2D only on a miss,
 * while addImage(Image*, key) stores under the key exactly as given.
 */
#include "platform/stage/texture_cache.h"

#include "platform/stage/file_utils.h"
#include "platform/stage/image.h"
#include "platform/stage/log.h"

namespace stage {

TextureCache::TextureCache() = default;
TextureCache::~TextureCache() = default;

std::string TextureCache::keyOf(const std::string& path) const
{
    // An empty path yields an empty key, which addImage turns into null.
    if (path.empty())
        return "";
    const std::string full = FileUtils::getInstance()->isFileExist(path)
        ? FileUtils::getInstance()->fullPathForFilename(path)
        : "";
    return full.empty() ? path : full;
}

Texture2D* TextureCache::addImage(const std::string& path)
{
    const std::string key = keyOf(path);
    if (key.empty())
        return nullptr;
    // A hit returns the stored texture without reading the file again.
    if (Texture2D* cached = getTextureForKey(key))
        return cached;
    RefPtr<Image> image = makeRef<Image>();
    if (!image->initWithImageFile(key)) {
        log("stage: no picture at %s", path.c_str());
        return nullptr;
    }
    RefPtr<Texture2D> texture = makeRef<Texture2D>();
    if (!texture->initWithImage(image.get()))
        return nullptr;
    // Only a fully made texture is stored, so a failed read is tried again on the next call.
    textures_[key] = texture;
    return texture.get();
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key)
{
    if (Texture2D* cached = getTextureForKey(key))
        return cached;
    RefPtr<Texture2D> texture = makeRef<Texture2D>();
    if (!texture->initWithImage(image))
        return nullptr;
    textures_[key] = texture;
    return texture.get();
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const
{
    auto found = textures_.find(key);
    if (found == textures_.end())
        found = textures_.find(keyOf(key));
    return found == textures_.end() ? nullptr : found->second.get();
}

std::string TextureCache::getTextureFilePath(Texture2D* texture) const
{
    // A linear scan; for textures added from an Image the result is the caller's key rather than a
    // file path.
    for (const auto& [key, cached] : textures_) {
        if (cached.get() == texture)
            return key;
    }
    return "";
}

void TextureCache::removeUnusedTextures()
{
    // A count of 1 means the cache's entry is the only holder left.
    std::erase_if(textures_, [](const auto& entry) { return entry.second->getReferenceCount() == 1; });
}

void TextureCache::removeAllTextures()
{
    textures_.clear();
}

void TextureCache::removeTexture(Texture2D* texture)
{
    // Removes every entry that holds this texture.
    std::erase_if(textures_, [texture](const auto& entry) { return entry.second.get() == texture; });
}

void TextureCache::removeTextureForKey(const std::string& key)
{
    if (textures_.erase(key) == 0)
        textures_.erase(keyOf(key));
}

}  // namespace stage
