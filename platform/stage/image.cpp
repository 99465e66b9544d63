/*
 * Decodes PNG or JPEG bytes into an Image's pixel buffer and writes such buffers back out through
 * SDL and SDL_image. initWithImageData recognises the format from the leading bytes. It reads the
 * stated size from the header so oversized pictures are refused before any allocation, then
 * decodes with the decoder for that one format. The result is converted to RGBA32 and repacked at
 * 4 or 3 bytes per pixel depending on transparency. saveToFile reads the same fields (pixels_,
 * width_, height_, pixelFormat_) to build a surface for IMG_SavePNG or IMG_SaveJPG.
 */
#include "platform/stage/image.h"

#include <cctype>
#include <cstring>
#include <memory>

#include <SDL.h>
#include <SDL_image.h>

#include "platform/stage/file_utils.h"
#include "platform/stage/log.h"

namespace stage {
namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Only the leading signature counts. A buffer shorter than the 8-byte PNG signature or the 3 JPEG
// start bytes, or one matching neither, is UNKNOWN.
Image::Format sniffFormat(const std::uint8_t* data, std::size_t length)
{
    static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (length >= sizeof kPng && std::memcmp(data, kPng, sizeof kPng) == 0)
        return Image::Format::PNG;
    if (length >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff)
        return Image::Format::JPG;
    return Image::Format::UNKNOWN;
}

// Width and height as the file states them, read before decoding so that a picture claiming
// an absurd size is refused instead of allocated.
bool statedSize(const std::uint8_t* data, std::size_t length, Image::Format format, std::uint32_t& width,
                std::uint32_t& height)
{
    const auto bigEndian16 = [&](std::size_t at) { return std::uint32_t(data[at]) << 8 | data[at + 1]; };
    const auto bigEndian32 = [&](std::size_t at) { return bigEndian16(at) << 16 | bigEndian16(at + 2); };
    if (format == Image::Format::PNG) {
        // PNG stores width and height as 32-bit big-endian values at offsets 16 and 20, so at
        // least 24 bytes are needed.
        if (length < 24)
            return false;
        width = bigEndian32(16);
        height = bigEndian32(20);
        return true;
    }
    // JPEG: walk the segments up to the first start-of-frame marker.
    std::size_t at = 2;
    // Each segment starts with 0xff, a marker byte and a two-byte length. Checking at + 4 keeps
    // those four bytes in range; a stream that ends before a frame header yields false.
    while (at + 4 <= length) {
        if (data[at] != 0xff)
            return false;
        const std::uint8_t marker = data[at + 1];
        // Extra 0xff bytes are fill before a marker; skip one and read again.
        if (marker == 0xff) {
            ++at;
            continue;
        }
        const std::size_t segment = bigEndian16(at + 2);
        const bool startOfFrame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (startOfFrame) {
            // In the frame header, height sits at at + 5 and width at at + 7, two bytes each, so
            // at + 9 bytes must exist.
            if (at + 9 > length)
                return false;
            height = bigEndian16(at + 5);
            width = bigEndian16(at + 7);
            return true;
        }
        // The segment length counts its own two bytes but not the marker. Example: at 2 with
        // length 16 moves to 2 + 2 + 16 = 20.
        at += 2 + segment;
    }
    return false;
}

// True when the format has an alpha channel, the surface has a colour key, or any palette entry is
// not fully opaque; this picks RGBA8888 over RGB888.
bool surfaceHasAlpha(const SDL_Surface& surface)
{
    if (SDL_ISPIXELFORMAT_ALPHA(surface.format->format) ||
        SDL_HasColorKey(const_cast<SDL_Surface*>(&surface))) {
        return true;
    }
    const SDL_Palette* palette = surface.format->palette;
    if (!palette)
        return false;
    for (int index = 0; index < palette->ncolors; ++index) {
        if (palette->colors[index].a != 255)
            return true;
    }
    return false;
}

// Only text is lowered, so suffix must already be lower case.
bool endsWith(const std::string& text, const std::string& suffix)
{
    if (text.size() < suffix.size())
        return false;
    for (std::size_t index = 0; index < suffix.size(); ++index) {
        const char letter = text[text.size() - suffix.size() + index];
        if (std::tolower(static_cast<unsigned char>(letter)) != suffix[index])
            return false;
    }
    return true;
}

}  // namespace

Image::Image() = default;

Image* Image::create()
{
    auto image = std::make_unique<Image>();
    image->autorelease();
    return image.release();
}

bool Image::initWithImageData(const std::uint8_t* data, std::size_t length)
{
    // Cleared first so each failure below leaves no pixels and a zero size.
    pixels_.clear();
    width_ = height_ = 0;
    fileType_ = data && length > 0 ? sniffFormat(data, length) : Format::UNKNOWN;
    if (fileType_ == Format::UNKNOWN) {
        log("stage: image data of %zu bytes is neither PNG nor JPEG", length);
        return false;
    }
    std::uint32_t statedWidth = 0;
    std::uint32_t statedHeight = 0;
    // The length must fit the int that SDL_RWFromConstMem takes, and the product uses 64 bits so
    // it cannot overflow. Example: 8192 x 4096 passes the side limit but gives 33,554,432 pixels,
    // over kMaxPixels (16,777,216), so it is refused.
    if (length > std::size_t(INT32_MAX) || !statedSize(data, length, fileType_, statedWidth, statedHeight) ||
        statedWidth == 0 || statedHeight == 0 || statedWidth > kMaxSide || statedHeight > kMaxSide ||
        std::uint64_t(statedWidth) * statedHeight > kMaxPixels) {
        log("stage: picture of %u x %u pixels refused", statedWidth, statedHeight);
        return false;
    }
    // Only the decoder of the checked type may see the bytes: SDL_image's own detection (and
    // IMG_LoadTyped_RW, which uses the type only for formats without magic bytes) would hand a
    // JPEG-looking file holding "<svg" to the SVG parser.
    SDL_RWops* stream = SDL_RWFromConstMem(data, int(length));
    SurfacePtr decoded(!stream                        ? nullptr
                           : fileType_ == Format::PNG ? IMG_LoadPNG_RW(stream)
                                                      : IMG_LoadJPG_RW(stream));
    // The stream is closed here whether or not decoding succeeded.
    if (stream)
        SDL_RWclose(stream);
    if (!decoded) {
        log("stage: image data could not be decoded: %s", IMG_GetError());
        return false;
    }
    // Alpha is judged before conversion, because RGBA32 always has an alpha channel and would hide
    // the difference.
    const bool alpha = surfaceHasAlpha(*decoded);
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) {
        log("stage: image pixels could not be converted: %s", SDL_GetError());
        return false;
    }
    width_ = rgba->w;
    height_ = rgba->h;
    pixelFormat_ = alpha ? PixelFormat::RGBA8888 : PixelFormat::RGB888;
    const int bytesPerPixel = alpha ? 4 : 3;
    pixels_.resize(std::size_t(width_) * std::size_t(height_) * std::size_t(bytesPerPixel));
    std::uint8_t* out = pixels_.data();
    for (int y = 0; y < height_; ++y) {
        // Rows are stepped by pitch, since the converted surface may pad rows. Each source pixel
        // is R, G, B, A; for RGB888 the fourth byte is skipped.
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + std::ptrdiff_t(y) * rgba->pitch;
        for (int x = 0; x < width_; ++x) {
            for (int channel = 0; channel < bytesPerPixel; ++channel)
                *out++ = row[x * 4 + channel];
        }
    }
    return true;
}

bool Image::initWithImageFile(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = FileUtils::getInstance()->getDataFromFile(path);
    if (bytes.empty()) {
        pixels_.clear();
        width_ = height_ = 0;
        return false;
    }
    return initWithImageData(bytes.data(), bytes.size());
}

bool Image::initWithRawData(std::vector<std::uint8_t> pixels, int width, int height)
{
    // Products are taken in size_t. On failure the image keeps its previous contents.
    if (width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * std::size_t(height) * 4) {
        log("stage: raw image of %dx%d with %zu bytes refused", width, height, pixels.size());
        return false;
    }
    pixels_ = std::move(pixels);
    width_ = width;
    height_ = height;
    pixelFormat_ = PixelFormat::RGBA8888;
    fileType_ = Format::UNKNOWN;
    return true;
}

bool Image::saveToFile(const std::string& path, bool isToRGB) const
{
    if (isEmpty()) {
        log("stage: an empty image cannot be saved to %s", path.c_str());
        return false;
    }
    const bool jpeg = endsWith(path, ".jpg") || endsWith(path, ".jpeg");
    const bool keepAlpha = hasAlpha() && !isToRGB && !jpeg;
    // bytesPerPixel describes the stored buffer, keepAlpha the packed one. Example: an RGBA image
    // saved as JPEG reads 4 bytes per pixel and writes 3.
    const int bytesPerPixel = hasAlpha() ? 4 : 3;
    std::vector<std::uint8_t> packed(std::size_t(width_) * std::size_t(height_) * (keepAlpha ? 4 : 3));
    std::uint8_t* out = packed.data();
    for (std::size_t pixel = 0; pixel < std::size_t(width_) * std::size_t(height_); ++pixel) {
        const std::uint8_t* in = pixels_.data() + pixel * std::size_t(bytesPerPixel);
        *out++ = in[0];
        *out++ = in[1];
        *out++ = in[2];
        if (keepAlpha)
            *out++ = in[3];
    }
    // The surface wraps packed without copying. packed is declared earlier, so it outlives the
    // surface; the pitch has no padding.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(
        packed.data(), width_, height_, keepAlpha ? 32 : 24, width_ * (keepAlpha ? 4 : 3),
        keepAlpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24));
    const int result = !surface ? -1
        : jpeg                  ? IMG_SaveJPG(surface.get(), path.c_str(), 90)
                                : IMG_SavePNG(surface.get(), path.c_str());
    if (result != 0) {
        log("stage: could not write the picture %s: %s", path.c_str(), IMG_GetError());
        return false;
    }
    return true;
}

}  // namespace stage
