// Texture2D: pixels ready for drawing, made from an Image or from raw pixel data. Kept in
// memory as premultiplied RGBA, rows top to bottom, for the software renderer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/stage/geometry.h"
#include "platform/stage/ref.h"

namespace stage {

class Image;

class Texture2D : public Ref {
public:
    // Layouts of raw pixel data, bytes per pixel in brackets.
    enum class PixelFormat {
        RGBA8888,  // [4] red, green, blue, alpha (not premultiplied)
        RGB888,    // [3] red, green, blue; opaque
        AI88,      // [2] grey, alpha
        A8,        // [1] alpha of white
        I8,        // [1] grey; opaque
        RGBA4444,  // [2] one 16-bit value in machine order: red, green, blue, alpha from the top
    };
    static int bytesPerPixel(PixelFormat format);

    Texture2D();

    // Fails (logged, the texture stays empty) when a side is not positive or dataLength is
    // shorter than width x height x bytes per pixel; the data is copied.
    bool initWithData(const void* data, std::size_t dataLength, PixelFormat format, int pixelsWide,
                      int pixelsHigh, const Size& contentSize);
    // Fails for a null or empty image.
    bool initWithImage(Image* image);
    // Premultiplied RGBA (byte order red, green, blue, alpha), rows top to bottom; the texture
    // takes them over. Fails unless pixels holds width x height values.
    bool initWithPremultipliedPixels(std::vector<std::uint32_t> pixels, int width, int height);

    // Size
    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    const Size& getContentSize() const { return contentSize_; }
    bool isEmpty() const { return pixels_.empty(); }

    // Pixels for the renderer and for captures.
    const std::vector<std::uint32_t>& getPixels() const { return pixels_; }
    bool hasPremultipliedAlpha() const { return true; }
    // Every pixel opaque (lets the renderer copy rows).
    bool isOpaque() const { return opaque_; }
    // The longest run of opaque pixels in a row, as columns [first, end) (empty when none):
    // the renderer copies it instead of blending, so pictures with soft or round edges cost
    // little more than opaque ones.
    struct OpaqueRun {
        int first = 0;
        int end = 0;
    };
    OpaqueRun getOpaqueRun(int row) const { return opaqueRuns_[std::size_t(row)]; }
    // Changes whenever the pixels do; never the same for two different sets of pixels.
    std::uint64_t getVersion() const { return version_; }
    // The texture as an RGBA8888 image (alpha divided out again); null when empty.
    Image* newImage() const;

private:
    void pixelsChanged();

    std::vector<std::uint32_t> pixels_;
    std::vector<OpaqueRun> opaqueRuns_;  // one a row
    std::uint64_t version_ = 0;
    bool opaque_ = false;
    int width_ = 0;
    int height_ = 0;
    Size contentSize_;
};

// Packing of one premultiplied pixel: red in the lowest byte, alpha in the highest, so that
// the bytes in memory read red, green, blue, alpha.
constexpr std::uint32_t packPixel(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}

}  // namespace stage
