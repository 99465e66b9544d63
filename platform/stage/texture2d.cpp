/*
 * Converts raw pixel data in several layouts into one vector of premultiplied 32-bit pixels laid
 * out by packPixel, and derives from it what the renderer reads. Every successful init ends in
 * pixelsChanged, which stamps a fresh version, records each row's longest run of fully opaque
 * pixels and works out whether the whole texture is opaque. newImage goes the other way, dividing
 * alpha back out into plain RGBA bytes. initWithData empties the texture before checking its
 * input, while initWithPremultipliedPixels leaves the previous pixels in place when it refuses.
 */
#include "platform/stage/texture2d.h"

#include <algorithm>
#include <atomic>

#include "platform/stage/image.h"
#include "platform/stage/log.h"

namespace stage {
namespace {

std::uint32_t premultiply(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
{
    // Multiplies each colour by alpha/255, rounding to nearest: red 200 at alpha 128 gives (25600
    // + 127) / 255 = 100.
    return packPixel((r * a + 127) / 255, (g * a + 127) / 255, (b * a + 127) / 255, a);
}

std::uint32_t readPixel(const std::uint8_t* in, Texture2D::PixelFormat format)
{
    switch (format) {
    case Texture2D::PixelFormat::RGBA8888:
        return premultiply(in[0], in[1], in[2], in[3]);
    case Texture2D::PixelFormat::RGB888:
        // Opaque formats need no premultiplying since alpha is 255.
        return packPixel(in[0], in[1], in[2], 255);
    case Texture2D::PixelFormat::AI88:
        return premultiply(in[0], in[0], in[0], in[1]);
    case Texture2D::PixelFormat::A8:
        // White scaled by its alpha leaves every channel equal to the alpha.
        return packPixel(in[0], in[0], in[0], in[0]);
    case Texture2D::PixelFormat::I8:
        return packPixel(in[0], in[0], in[0], 255);
    case Texture2D::PixelFormat::RGBA4444: {
        // One 16-bit value in the machine's order: red in the top four bits, alpha in the lowest.
        const std::uint32_t value = std::uint32_t(in[0]) | (std::uint32_t(in[1]) << 8);
        // Multiplying by 17 stretches 0..15 onto 0..255: 15 becomes 255 and 8 becomes 136.
        const auto nibble = [&](int shift) { return ((value >> shift) & 0xfu) * 17; };
        return premultiply(nibble(12), nibble(8), nibble(4), nibble(0));
    }
    }
    // A value outside the listed formats reads as transparent black.
    return 0;
}

}  // namespace

int Texture2D::bytesPerPixel(PixelFormat format)
{
    switch (format) {
    case PixelFormat::RGBA8888:
        return 4;
    case PixelFormat::RGB888:
        return 3;
    case PixelFormat::AI88:
    case PixelFormat::RGBA4444:
        return 2;
    case PixelFormat::A8:
    case PixelFormat::I8:
        return 1;
    }
    // A value outside the listed formats counts as 4 bytes.
    return 4;
}

Texture2D::Texture2D() = default;

bool Texture2D::initWithData(const void* data, std::size_t dataLength, PixelFormat format, int pixelsWide,
                             int pixelsHigh, const Size& contentSize)
{
    pixels_.clear();
    width_ = height_ = 0;
    // A side of zero or less gives a count of 0 before any conversion to size_t, so negative sizes
    // are refused below instead of wrapping.
    const std::size_t pixelCount =
        pixelsWide > 0 && pixelsHigh > 0 ? std::size_t(pixelsWide) * std::size_t(pixelsHigh) : 0;
    const std::size_t needed = pixelCount * std::size_t(bytesPerPixel(format));
    // Example: 4x2 pixels of RGB888 need 24 bytes, so 23 is refused; extra bytes beyond the need
    // are ignored.
    if (!data || pixelCount == 0 || dataLength < needed) {
        log("stage: texture data of %zu bytes refused for %dx%d pixels of %d bytes", dataLength, pixelsWide,
            pixelsHigh, bytesPerPixel(format));
        return false;
    }
    const auto* in = static_cast<const std::uint8_t*>(data);
    pixels_.resize(pixelCount);
    for (std::size_t pixel = 0; pixel < pixelCount; ++pixel) {
        pixels_[pixel] = readPixel(in + pixel * std::size_t(bytesPerPixel(format)), format);
    }
    width_ = pixelsWide;
    height_ = pixelsHigh;
    // The content size is kept as given and need not match the pixel size.
    contentSize_ = contentSize;
    pixelsChanged();
    return true;
}

bool Texture2D::initWithImage(Image* image)
{
    if (!image || image->isEmpty()) {
        log("stage: texture from an empty image refused");
        return false;
    }
    // The image's bytes are read as 8-bit RGBA when it has alpha and as 8-bit RGB otherwise.
    const PixelFormat format = image->hasAlpha() ? PixelFormat::RGBA8888 : PixelFormat::RGB888;
    return initWithData(image->getData(), image->getDataLen(), format, image->getWidth(), image->getHeight(),
                        Size(float(image->getWidth()), float(image->getHeight())));
}

bool Texture2D::initWithPremultipliedPixels(std::vector<std::uint32_t> pixels, int width, int height)
{
    if (width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * std::size_t(height)) {
        log("stage: texture of %dx%d with %zu pixels refused", width, height, pixels.size());
        return false;
    }
    pixels_ = std::move(pixels);
    width_ = width;
    height_ = height;
    contentSize_ = Size(float(width), float(height));
    pixelsChanged();
    return true;
}

void Texture2D::pixelsChanged()
{
    // One counter shared by all textures and starting at 1, so 0 stays the version of a texture
    // never filled and no two fills get the same number.
    static std::atomic<std::uint64_t> nextVersion{1};
    version_ = nextVersion++;
    // Runs restart empty on each call.
    opaqueRuns_.assign(std::size_t(height_), OpaqueRun{});
    opaque_ = true;
    for (int row = 0; row < height_; ++row) {
        const std::uint32_t* pixels = pixels_.data() + std::size_t(row) * std::size_t(width_);
        OpaqueRun& longest = opaqueRuns_[std::size_t(row)];
        for (int first = 0; first < width_;) {
            if ((pixels[first] >> 24) != 255) {
                ++first;
                continue;
            }
            int end = first;
            while (end < width_ && (pixels[end] >> 24) == 255)
                ++end;
            // Only a strictly longer run wins, so of equal runs the leftmost is kept. Example:
            // alphas 0,255,255,0,255,255,255 give runs [1,3) and [4,7), and [4,7) is kept.
            if (end - first > longest.end - longest.first)
                longest = OpaqueRun{first, end};
            first = end;
        }
        // The texture counts as opaque only when every row's longest run spans the full width.
        opaque_ = opaque_ && longest.first == 0 && longest.end == width_;
    }
}

Image* Texture2D::newImage() const
{
    if (isEmpty())
        return nullptr;
    std::vector<std::uint8_t> bytes(pixels_.size() * 4);
    for (std::size_t pixel = 0; pixel < pixels_.size(); ++pixel) {
        const std::uint32_t value = pixels_[pixel];
        const std::uint32_t alpha = value >> 24;
        for (int channel = 0; channel < 3; ++channel) {
            // Channel 0 is the lowest byte, red, as packPixel lays it out.
            const std::uint32_t premultiplied = (value >> (8 * channel)) & 0xff;
            bytes[pixel * 4 + std::size_t(channel)] = std::uint8_t(
                alpha == 0 ? 0 : std::min<std::uint32_t>(255, (premultiplied * 255 + alpha / 2) / alpha));
        }
        bytes[pixel * 4 + 3] = std::uint8_t(alpha);
    }
    Image* image = Image::create();
    image->initWithRawData(std::move(bytes), width_, height_);
    return image;
}

}  // namespace stage
