// Pictures arrive from servers as base64 text: decoding the text and the picture, and making
// a texture of it, must neither crash nor allocate beyond the size limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/stage/base64.h"
#include "platform/stage/image.h"
#include "platform/stage/texture2d.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    stage::RefPtr<stage::Image> image = stage::makeRef<stage::Image>();
    if (image->initWithImageData(data, size)) {
        stage::RefPtr<stage::Texture2D> texture = stage::makeRef<stage::Texture2D>();
        if (!texture->initWithImage(image.get()))
            std::abort();
    }
    const auto decoded = stage::base64Decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (decoded && stage::base64Decode(stage::base64Encode(*decoded)) != decoded)
        std::abort();
    return 0;
}
