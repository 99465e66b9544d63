// Image: a decoded picture in memory (PNG or JPEG, recognised by content), as RGBA8888 when
// the picture has transparency and RGB888 otherwise, rows top to bottom. Also writes pictures
// to PNG or JPEG files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/stage/ref.h"

namespace stage {

class Image : public Ref {
public:
    enum class Format { UNKNOWN, PNG, JPG };
    enum class PixelFormat { RGBA8888, RGB888 };
    // Pictures larger than these are refused before decoding.
    static constexpr std::uint32_t kMaxSide = 8192;
    static constexpr std::uint64_t kMaxPixels = 16ull * 1024 * 1024;

    Image();
    static Image* create();  // empty; fill it with an init call

    // Loading; each fails (logged) and leaves the image empty when the bytes are no picture or
    // a picture beyond the size limits.
    bool initWithImageData(const std::uint8_t* data, std::size_t length);
    // A resource name (searched by FileUtils) or a full path.
    bool initWithImageFile(const std::string& path);
    // Takes RGBA8888 pixels, rows top to bottom; fails unless pixels holds width x height x 4.
    bool initWithRawData(std::vector<std::uint8_t> pixels, int width, int height);

    // Pixels
    const std::uint8_t* getData() const { return pixels_.data(); }
    std::size_t getDataLen() const { return pixels_.size(); }
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    bool hasAlpha() const { return pixelFormat_ == PixelFormat::RGBA8888; }
    PixelFormat getPixelFormat() const { return pixelFormat_; }
    int getBitsPerPixel() const { return hasAlpha() ? 32 : 24; }
    Format getFileType() const { return fileType_; }
    bool isEmpty() const { return pixels_.empty(); }

    // Writing. The format follows the extension (".jpg"/".jpeg" JPEG, anything else PNG);
    // isToRGB drops the alpha channel. Fails (logged) for an empty image or an unwritable path.
    bool saveToFile(const std::string& path, bool isToRGB = true) const;

private:
    std::vector<std::uint8_t> pixels_;
    int width_ = 0;
    int height_ = 0;
    PixelFormat pixelFormat_ = PixelFormat::RGBA8888;
    Format fileType_ = Format::UNKNOWN;
};

}  // namespace stage
