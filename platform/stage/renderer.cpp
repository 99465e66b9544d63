#include "platform/stage/renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/stage/image.h"
#include "platform/stage/node.h"

namespace stage {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The pixel indexes k (from a row start) whose value0 + step * k lies in [0, 1), as [first, end).
bool unitSpan(double value0, double step, double& first, double& end)
{
    if (std::abs(step) < 1e-12) {
        if (value0 < 0 || value0 >= 1)
            return false;
        first = -kInfinity;
        end = kInfinity;
        return true;
    }
    const double atZero = -value0 / step;
    const double atOne = (1 - value0) / step;
    if (step > 0) {
        first = std::ceil(atZero);
        end = std::ceil(atOne);
    } else {
        first = std::floor(atOne) + 1;
        end = std::floor(atZero) + 1;
    }
    return first < end;
}

// The indexes k whose a * k + b >= 0, as [first, end).
bool halfSpan(double a, double b, double& first, double& end)
{
    if (std::abs(a) < 1e-12) {
        if (b < 0)
            return false;
        first = -kInfinity;
        end = kInfinity;
        return true;
    }
    const double root = -b / a;
    if (a > 0) {
        first = std::ceil(root);
        end = kInfinity;
    } else {
        first = -kInfinity;
        end = std::floor(root) + 1;
    }
    return first < end;
}

std::uint32_t premultipliedColor(const Color4F& color)
{
    const Color4B bytes = color.toColor4B();
    const auto scale = [&](std::uint8_t channel) { return (std::uint32_t(channel) * bytes.a + 127) / 255; };
    return packPixel(scale(bytes.r), scale(bytes.g), scale(bytes.b), bytes.a);
}

// src over dst, both premultiplied.
inline void blendOver(std::uint32_t& destination, std::uint32_t source)
{
    const std::uint32_t alpha = source >> 24;
    if (alpha == 255) {
        destination = source;
        return;
    }
    if (source == 0)
        return;
    const std::uint32_t keep = 255 - alpha;
    std::uint32_t redBlue = (destination & 0x00ff00ffu) * keep + 0x00800080u;
    redBlue = ((redBlue + ((redBlue >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    std::uint32_t greenAlpha = ((destination >> 8) & 0x00ff00ffu) * keep + 0x00800080u;
    greenAlpha = (greenAlpha + ((greenAlpha >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    destination = source + (redBlue | greenAlpha);
}

// src added to dst (premultiplied), each channel saturating; alpha as for src over dst.
inline void blendAdd(std::uint32_t& destination, std::uint32_t source)
{
    std::uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        result |= std::min<std::uint32_t>(255, ((destination >> shift) & 0xffu) + ((source >> shift) & 0xffu))
            << shift;
    }
    const std::uint32_t alpha = destination >> 24;
    const std::uint32_t sourceAlpha = source >> 24;
    destination = result | ((alpha + sourceAlpha - (alpha * sourceAlpha + 127) / 255) << 24);
}

inline std::uint32_t multiplyChannel(std::uint32_t value, int shift, std::uint32_t factor)
{
    const std::uint32_t product = ((value >> shift) & 0xffu) * factor + 128;
    return ((product + (product >> 8)) >> 8) << shift;
}

inline std::uint32_t tintPixel(std::uint32_t texel, const std::uint32_t (&factors)[4])
{
    return multiplyChannel(texel, 0, factors[0]) | multiplyChannel(texel, 8, factors[1]) |
        multiplyChannel(texel, 16, factors[2]) | multiplyChannel(texel, 24, factors[3]);
}

}  // namespace

// ---- Canvas

void Canvas::resize(int width, int height)
{
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    pixels_.assign(std::size_t(width_) * std::size_t(height_), 0);
}

void Canvas::clear(const Color4B& color)
{
    const auto scale = [&](std::uint8_t channel) { return (std::uint32_t(channel) * color.a + 127) / 255; };
    std::fill(pixels_.begin(), pixels_.end(),
              packPixel(scale(color.r), scale(color.g), scale(color.b), color.a));
}

Color4B Canvas::getColorAt(int x, int yFromTop) const
{
    if (x < 0 || yFromTop < 0 || x >= width_ || yFromTop >= height_)
        return {0, 0, 0, 0};
    const std::uint32_t value = pixels_[std::size_t(yFromTop) * std::size_t(width_) + std::size_t(x)];
    const std::uint32_t alpha = value >> 24;
    const auto channel = [&](int shift) {
        const std::uint32_t premultiplied = (value >> shift) & 0xffu;
        return std::uint8_t(
            alpha == 0 ? 0 : std::min<std::uint32_t>(255, (premultiplied * 255 + alpha / 2) / alpha));
    };
    return {channel(0), channel(8), channel(16), std::uint8_t(alpha)};
}

Image* Canvas::newImage(bool bottomUp) const
{
    if (pixels_.empty())
        return nullptr;
    std::vector<std::uint8_t> bytes(pixels_.size() * 4);
    std::uint8_t* out = bytes.data();
    for (int row = 0; row < height_; ++row) {
        const int y = bottomUp ? height_ - 1 - row : row;
        for (int x = 0; x < width_; ++x) {
            const Color4B color = getColorAt(x, y);
            *out++ = color.r;
            *out++ = color.g;
            *out++ = color.b;
            *out++ = color.a;
        }
    }
    Image* image = Image::create();
    image->initWithRawData(std::move(bytes), width_, height_);
    return image;
}

// ---- Targets

Renderer::Renderer() = default;
Renderer::~Renderer() = default;

void Renderer::beginTarget(Canvas* canvas)
{
    targets_.push_back(Target{canvas, {}, {}, {}});
}

void Renderer::endTarget()
{
    if (!targets_.empty())
        targets_.pop_back();
}

Canvas* Renderer::getTarget() const
{
    return targets_.empty() ? nullptr : targets_.back().canvas;
}

Renderer::Target* Renderer::currentTarget()
{
    if (targets_.empty() || !targets_.back().canvas || targets_.back().canvas->getWidth() == 0)
        return nullptr;
    return &targets_.back();
}

const Canvas& Renderer::renderScene(Node* root, const Size& size)
{
    const int width = int(std::lround(size.width));
    const int height = int(std::lround(size.height));
    if (screen_.getWidth() != width || screen_.getHeight() != height)
        screen_.resize(width, height);
    screen_.clear({0, 0, 0, 255});
    placeholders_.clear();
    if (root) {
        beginTarget(&screen_);
        root->visit(*this, AffineTransform::IDENTITY);
        endTarget();
    }
    return screen_;
}

AffineTransform Renderer::toPixels(const AffineTransform& transform) const
{
    const float height = float(targets_.back().canvas->getHeight());
    const AffineTransform flip{1, 0, 0, -1, 0, height};
    return flip.concat(transform);
}

// ---- Drawing

void Renderer::drawTexture(const Texture2D& texture, const Rect& source, const Rect& destination,
                           const AffineTransform& transform, const Color4B& tint, bool flipX, bool flipY,
                           BlendMode blend)
{
    Target* target = currentTarget();
    if (!target || texture.isEmpty() || destination.size.width <= 0 || destination.size.height <= 0 ||
        source.size.width <= 0 || source.size.height <= 0 || (tint.a == 0 && target->building.empty())) {
        return;
    }
    Canvas& canvas = *target->canvas;
    const AffineTransform toPixel = toPixels(transform);
    const double determinant = double(toPixel.a) * toPixel.d - double(toPixel.b) * toPixel.c;
    if (std::abs(determinant) < 1e-12)
        return;
    const AffineTransform toNode = toPixel.inverse();

    // Bounding box of the quad in pixels.
    const Rect box = toPixel.apply(destination);
    const int x0 = std::max(0, int(std::floor(box.getMinX())));
    const int x1 = std::min(canvas.getWidth(), int(std::ceil(box.getMaxX())));
    const int y0 = std::max(0, int(std::floor(box.getMinY())));
    const int y1 = std::min(canvas.getHeight(), int(std::ceil(box.getMaxY())));
    if (x0 >= x1 || y0 >= y1)
        return;

    // The texels that may be read.
    const int texelX0 = std::max(0, int(std::floor(source.getMinX())));
    const int texelX1 = std::min(texture.getPixelsWide(), int(std::ceil(source.getMaxX())));
    const int texelY0 = std::max(0, int(std::floor(source.getMinY())));
    const int texelY1 = std::min(texture.getPixelsHigh(), int(std::ceil(source.getMaxY())));
    if (texelX0 >= texelX1 || texelY0 >= texelY1)
        return;

    // s and t: the place across the destination (0..1), affine in the pixel position.
    const double width = destination.size.width;
    const double height = destination.size.height;
    const double sA = toNode.a / width, sB = toNode.c / width,
                 sC = (toNode.tx - destination.origin.x) / width;
    const double tA = toNode.b / height, tB = toNode.d / height,
                 tC = (toNode.ty - destination.origin.y) / height;
    // Texel coordinates from s and t: t grows upwards, texture rows downwards.
    const double sourceWidth = source.size.width;
    const double sourceHeight = source.size.height;
    const double uSign = flipX ? -1 : 1;
    const double uBase = flipX ? source.getMaxX() : source.getMinX();
    const double vSign = flipY ? 1 : -1;
    const double vBase = flipY ? source.getMinY() : source.getMaxY();

    const bool tinted = !(tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255);
    const std::uint32_t factors[4] = {std::uint32_t(tint.r) * tint.a / 255,
                                      std::uint32_t(tint.g) * tint.a / 255,
                                      std::uint32_t(tint.b) * tint.a / 255, tint.a};
    const std::uint8_t* mask = target->masks.empty() ? nullptr : target->masks.back().bits.data();
    std::uint8_t* marking = target->building.empty() ? nullptr : target->building.back().bits.data();
    const float threshold = target->thresholds.empty() ? 1.0f : target->thresholds.back();
    const std::uint32_t alphaFloor = std::uint32_t(std::clamp(threshold, 0.0f, 1.0f) * 255.0f);

    const std::uint32_t* texels = texture.getPixels().data();
    const int texelStride = texture.getPixelsWide();
    std::uint32_t* pixels = canvas.getPixels();
    for (int y = y0; y < y1; ++y) {
        const double centreY = y + 0.5;
        const double firstX = x0 + 0.5;
        const double s0 = sA * firstX + sB * centreY + sC;
        const double t0 = tA * firstX + tB * centreY + tC;
        double sFirst, sEnd, tFirst, tEnd;
        if (!unitSpan(s0, sA, sFirst, sEnd) || !unitSpan(t0, tA, tFirst, tEnd))
            continue;
        const double first = std::max({0.0, sFirst, tFirst});
        const double end = std::min({double(x1 - x0), sEnd, tEnd});
        if (first >= end)
            continue;
        const int start = x0 + int(first);
        const int stop = x0 + int(end);
        // 16.16 fixed point texel coordinates along the row.
        const double startS = s0 + sA * first;
        const double startT = t0 + tA * first;
        std::int64_t u = std::llround((uBase + uSign * startS * sourceWidth) * 65536.0);
        std::int64_t v = std::llround((vBase + vSign * startT * sourceHeight) * 65536.0);
        const std::int64_t uStep = std::llround(uSign * sA * sourceWidth * 65536.0);
        const std::int64_t vStep = std::llround(vSign * tA * sourceHeight * 65536.0);
        const std::size_t rowStart = std::size_t(y) * std::size_t(canvas.getWidth());
        if (marking || mask || tinted || blend == BlendMode::Additive) {
            for (int x = start; x < stop; ++x, u += uStep, v += vStep) {
                const int texelX = std::clamp(int(u >> 16), texelX0, texelX1 - 1);
                const int texelY = std::clamp(int(v >> 16), texelY0, texelY1 - 1);
                std::uint32_t texel =
                    texels[std::size_t(texelY) * std::size_t(texelStride) + std::size_t(texelX)];
                const std::size_t index = rowStart + std::size_t(x);
                if (marking) {
                    if (threshold >= 1.0f || (texel >> 24) > alphaFloor)
                        marking[index] = 1;
                    continue;
                }
                if (texel == 0 || (mask && !mask[index]))
                    continue;
                if (tinted)
                    texel = tintPixel(texel, factors);
                if (blend == BlendMode::Additive) {
                    blendAdd(pixels[index], texel);
                } else {
                    blendOver(pixels[index], texel);
                }
            }
        } else if (vStep == 0) {
            // Rows of the picture map to rows of the target (no rotation): one texel row serves.
            const std::uint32_t* texelRow = texels +
                std::size_t(std::clamp(int(v >> 16), texelY0, texelY1 - 1)) * std::size_t(texelStride);
            std::uint32_t* out = pixels + rowStart;
            for (int x = start; x < stop; ++x, u += uStep) {
                blendOver(out[x], texelRow[std::clamp(int(u >> 16), texelX0, texelX1 - 1)]);
            }
        } else {
            for (int x = start; x < stop; ++x, u += uStep, v += vStep) {
                const int texelX = std::clamp(int(u >> 16), texelX0, texelX1 - 1);
                const int texelY = std::clamp(int(v >> 16), texelY0, texelY1 - 1);
                blendOver(pixels[rowStart + std::size_t(x)],
                          texels[std::size_t(texelY) * std::size_t(texelStride) + std::size_t(texelX)]);
            }
        }
    }
}

template <typename Span> void Renderer::rasterizeTriangle(Vec2 first, Vec2 second, Vec2 third, Span&& span)
{
    const Canvas& canvas = *targets_.back().canvas;
    const double area = (double(second.x) - first.x) * (double(third.y) - first.y) -
        (double(second.y) - first.y) * (double(third.x) - first.x);
    if (std::abs(area) < 1e-9)
        return;
    if (area < 0)
        std::swap(second, third);
    const Vec2 corners[3] = {first, second, third};
    const int x0 = std::max(0, int(std::floor(std::min({first.x, second.x, third.x}))));
    const int x1 = std::min(canvas.getWidth(), int(std::ceil(std::max({first.x, second.x, third.x}))));
    const int y0 = std::max(0, int(std::floor(std::min({first.y, second.y, third.y}))));
    const int y1 = std::min(canvas.getHeight(), int(std::ceil(std::max({first.y, second.y, third.y}))));
    for (int y = y0; y < y1; ++y) {
        const double centreY = y + 0.5;
        double start = 0;
        double stop = x1 - x0;
        bool empty = false;
        for (int edge = 0; edge < 3 && !empty; ++edge) {
            const Vec2& from = corners[edge];
            const Vec2& to = corners[(edge + 1) % 3];
            // Inside is on the left of each edge: (to - from) x (p - from) >= 0, linear in k.
            const double dx = double(to.x) - from.x;
            const double dy = double(to.y) - from.y;
            const double a = -dy;
            const double b = dx * (centreY - from.y) - dy * (x0 + 0.5 - from.x);
            double edgeFirst, edgeEnd;
            if (!halfSpan(a, b, edgeFirst, edgeEnd)) {
                empty = true;
                break;
            }
            start = std::max(start, edgeFirst);
            stop = std::min(stop, edgeEnd);
        }
        if (empty || start >= stop)
            continue;
        span(y, x0 + int(start), x0 + int(stop));
    }
}

void Renderer::fillPixelTriangle(const Vec2& first, const Vec2& second, const Vec2& third,
                                 std::uint32_t color)
{
    Target& target = targets_.back();
    Canvas& canvas = *target.canvas;
    const std::uint8_t* mask = target.masks.empty() ? nullptr : target.masks.back().bits.data();
    std::uint8_t* marking = target.building.empty() ? nullptr : target.building.back().bits.data();
    const float threshold = target.thresholds.empty() ? 1.0f : target.thresholds.back();
    if (marking && threshold < 1.0f && float(color >> 24) <= threshold * 255.0f)
        return;
    if (!marking && color == 0)
        return;
    std::uint32_t* pixels = canvas.getPixels();
    rasterizeTriangle(first, second, third, [&](int y, int start, int stop) {
        const std::size_t rowStart = std::size_t(y) * std::size_t(canvas.getWidth());
        for (int x = start; x < stop; ++x) {
            const std::size_t index = rowStart + std::size_t(x);
            if (marking) {
                marking[index] = 1;
            } else if (!mask || mask[index]) {
                blendOver(pixels[index], color);
            }
        }
    });
}

void Renderer::fillTriangle(const Vec2& first, const Vec2& second, const Vec2& third,
                            const AffineTransform& transform, const Color4F& color)
{
    if (!currentTarget())
        return;
    const AffineTransform toPixel = toPixels(transform);
    fillPixelTriangle(toPixel.apply(first), toPixel.apply(second), toPixel.apply(third),
                      premultipliedColor(color));
}

void Renderer::fillConvexPolygon(const std::vector<Vec2>& corners, const AffineTransform& transform,
                                 const Color4F& color)
{
    for (std::size_t index = 2; index < corners.size(); ++index) {
        fillTriangle(corners[0], corners[index - 1], corners[index], transform, color);
    }
}

void Renderer::drawLine(const Vec2& from, const Vec2& to, float width, const AffineTransform& transform,
                        const Color4F& color)
{
    const Vec2 along = to - from;
    const float length = std::hypot(along.x, along.y);
    if (length <= 0 || width <= 0)
        return;
    const Vec2 side(-along.y / length * width / 2, along.x / length * width / 2);
    const Vec2 back(along.x / length * width / 2, along.y / length * width / 2);
    fillConvexPolygon({from - back + side, from - back - side, to + back - side, to + back + side}, transform,
                      color);
}

// ---- Masks

void Renderer::beginMask(float alphaThreshold)
{
    if (targets_.empty() || !targets_.back().canvas)
        return;
    Target& target = targets_.back();
    const std::size_t size = std::size_t(target.canvas->getWidth()) * std::size_t(target.canvas->getHeight());
    target.building.push_back(Mask{std::vector<std::uint8_t>(size, 0)});
    target.thresholds.push_back(alphaThreshold);
}

void Renderer::applyMask(bool inverted)
{
    if (targets_.empty() || targets_.back().building.empty())
        return;
    Target& target = targets_.back();
    Mask mask = std::move(target.building.back());
    target.building.pop_back();
    target.thresholds.pop_back();
    const std::uint8_t* outer = target.masks.empty() ? nullptr : target.masks.back().bits.data();
    for (std::size_t index = 0; index < mask.bits.size(); ++index) {
        std::uint8_t bit = inverted ? std::uint8_t(!mask.bits[index]) : mask.bits[index];
        if (outer && !outer[index])
            bit = 0;
        mask.bits[index] = bit;
    }
    target.masks.push_back(std::move(mask));
}

void Renderer::endMask()
{
    if (!targets_.empty() && !targets_.back().masks.empty())
        targets_.back().masks.pop_back();
}

}  // namespace stage
