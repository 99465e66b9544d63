/*
 * Decodes base64 text into image bytes, loads them into an image, and copies the first three bytes
 * of each pixel into a new RGB888 texture for the caller.
 */
#include "shell/head_texture.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/stage/base64.h"
#include "platform/stage/image.h"

stage::Texture2D* decodeHeadTexture(const char* base64Text)
{
    const std::string text = base64Text ? base64Text : "";
    const std::optional<std::vector<std::uint8_t>> bytes = stage::base64Decode(text);
    stage::RefPtr<stage::Image> image = stage::makeRef<stage::Image>();
    // Only non-empty decoded bytes reach the image. Otherwise the image stays empty and the
    // texture below is left without data.
    if (bytes && !bytes->empty())
        image->initWithImageData(bytes->data(), bytes->size());

    // The texture takes three bytes a pixel whatever the picture held: drop alpha where there is one.
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t(image->getWidth()) * std::size_t(image->getHeight()) * 3);
    // This is the step in bytes per pixel. At 32 bits it is 4, so offsets go 0, 4, 8 and each
    // copies bytes 0 to 2, skipping alpha. At 24 bits it is 3 and every byte is copied.
    const std::size_t stride = std::size_t(image->getBitsPerPixel() / 8);
    for (std::size_t offset = 0; offset + stride <= image->getDataLen(); offset += stride) {
        rgb.insert(rgb.end(), image->getData() + offset, image->getData() + offset + 3);
    }
    auto* texture = new stage::Texture2D();  // the caller receives this one reference
    // An empty image gives a texture with no data, which is what callers get for text that is no
    // picture.
    if (!image->isEmpty()) {
        texture->initWithData(rgb.data(), rgb.size(), stage::Texture2D::PixelFormat::RGB888,
                              image->getWidth(), image->getHeight(),
                              stage::Size(float(image->getWidth()), float(image->getHeight())));
    }
    return texture;
}
