// Replaying a display list into one band of rows: textured quads (nearest texel at their own
// size, bilinear when scaled or turned), convex polygons with anti-aliased edges, clip
// rectangles and masks. All pixels are premultiplied RGBA (see packPixel).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/stage/internal/display_list.h"

namespace stage::internal {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The pixel indexes k (from a row start) whose value0 + step * k lies in [0, 1), as [first, end).
bool unitSpan(double value0, double step, double& first, double& end)
{
    // A near-zero step means the value stays the same along the row, so either every index or none
    // qualifies.
    if (std::abs(step) < 1e-12) {
        if (value0 < 0 || value0 >= 1)
            return false;
        first = -kInfinity;
        end = kInfinity;
        return true;
    }
    // Indexes where the value would reach exactly 0 and exactly 1. From 0.25 with step 0.25 they
    // are -1 and 3, so [-1, 3) gives 0, 0.25, 0.5 and 0.75 and leaves out the 1.
    const double atZero = -value0 / step;
    const double atOne = (1 - value0) / step;
    if (step > 0) {
        first = std::ceil(atZero);
        end = std::ceil(atOne);
    } else {
        // With a falling value the order flips: floor + 1 leaves out the index where the value is
        // exactly 1 and keeps the one where it is 0. From 0.75 with step -0.25 this gives [0, 4).
        first = std::floor(atOne) + 1;
        end = std::floor(atZero) + 1;
    }
    return first < end;
}

// The indexes k whose a * k + b >= 0 (strictly > 0 when strict), as [first, end).
bool halfSpan(double a, double b, bool strict, double& first, double& end)
{
    if (std::abs(a) < 1e-12) {
        if (b < 0 || (strict && b <= 0))
            return false;
        first = -kInfinity;
        end = kInfinity;
        return true;
    }
    const double root = -b / a;
    if (a > 0) {
        // At an exact root such as 2.0, strict starts at 3, where the value is above zero, and
        // non-strict at 2.
        first = strict ? std::floor(root) + 1 : std::ceil(root);
        end = kInfinity;
    } else {
        first = -kInfinity;
        end = strict ? std::ceil(root) : std::floor(root) + 1;
    }
    return first < end;
}

// src over dst, both premultiplied.
inline void blendOver(std::uint32_t& destination, std::uint32_t source)
{
    // Premultiplied source channels never exceed its alpha, so an opaque source replaces the
    // target and an all-zero one leaves it.
    const std::uint32_t alpha = source >> 24;
    if (alpha == 255) {
        destination = source;
        return;
    }
    if (source == 0)
        return;
    const std::uint32_t keep = 255 - alpha;
    // Red and blue go through in one multiply, each in its own 16-bit half; a product is at most
    // 255 × 255 + 128, so the halves never spill into each other.
    std::uint32_t redBlue = (destination & 0x00ff00ffu) * keep + 0x00800080u;
    // Adding the high byte and shifting by 8 divides by 255 with rounding: 200 × 128 gives (25728
    // + 100) >> 8 = 100.
    redBlue = ((redBlue + ((redBlue >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    std::uint32_t greenAlpha = ((destination >> 8) & 0x00ff00ffu) * keep + 0x00800080u;
    // Green and alpha were shifted down for the multiply; masking with 0xff00ff00 instead of
    // shifting back leaves the quotients in their own bytes.
    greenAlpha = (greenAlpha + ((greenAlpha >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    // With premultiplied input each kept target channel is at most 255 - alpha and each source
    // channel at most alpha, so the plain add cannot carry between channels.
    destination = source + (redBlue | greenAlpha);
}

// src added to dst (premultiplied), each colour channel saturating; alpha as for src over dst.
inline void blendAdd(std::uint32_t& destination, std::uint32_t source)
{
    if (source == 0)
        return;
    // Two channels at a time: a carry out of a channel fills that channel with ones.
    const auto saturatedSum = [](std::uint32_t first, std::uint32_t second) {
        const std::uint32_t sum = first + second;  // channels in the low bytes of each half
        // A half's sum is at most 510, so overflow shows as its bit 8. For 200 + 100 = 300 the
        // carry 0x100 minus 0x1 gives 0xff, and the or clamps the channel to 255.
        const std::uint32_t carries = sum & 0x01000100u;
        return (sum | (carries - (carries >> 8))) & 0x00ff00ffu;
    };
    const std::uint32_t redBlue = saturatedSum(destination & 0x00ff00ffu, source & 0x00ff00ffu);
    const std::uint32_t green = saturatedSum((destination >> 8) & 0xffu, (source >> 8) & 0xffu);
    const std::uint32_t result = redBlue | (green << 8);
    const std::uint32_t alpha = destination >> 24;
    const std::uint32_t sourceAlpha = source >> 24;
    // Alpha is a + s - a·s/255 rounded, as src over dst gives: 128 and 128 make 192.
    destination = result | ((alpha + sourceAlpha - (alpha * sourceAlpha + 127) / 255) << 24);
}

// Each channel times factor / 256 (factor 0..256).
inline std::uint32_t scalePixel(std::uint32_t pixel, std::uint32_t factor)
{
    // Each product is at most 255 × 256, so red and blue fit their halves; factor 256 keeps the
    // pixel, 128 halves it, so 200 becomes 100.
    const std::uint32_t redBlue = (((pixel & 0x00ff00ffu) * factor) >> 8) & 0x00ff00ffu;
    const std::uint32_t greenAlpha = (((pixel >> 8) & 0x00ff00ffu) * factor) & 0xff00ff00u;
    return redBlue | greenAlpha;
}

// first + (second - first) x weight / 256 for each channel (weight 0..256).
inline std::uint32_t mixPixels(std::uint32_t first, std::uint32_t second, std::uint32_t weight)
{
    // Both parts round down, so each channel of the sum stays within 255 and cannot carry into its
    // neighbour; weight 64 takes a quarter of second.
    return scalePixel(first, 256 - weight) + scalePixel(second, weight);
}

inline std::uint32_t multiplyChannel(std::uint32_t value, int shift, std::uint32_t factor)
{
    // One channel times factor / 255, rounded by the same add-the-high-byte division as blendOver:
    // 255 × 128 gives 128.
    const std::uint32_t product = ((value >> shift) & 0xffu) * factor + 128;
    return ((product + (product >> 8)) >> 8) << shift;
}

// Channels times the tint's premultiplied factors (0..255).
inline std::uint32_t tintPixel(std::uint32_t texel, const std::uint32_t (&factors)[4])
{
    return multiplyChannel(texel, 0, factors[0]) | multiplyChannel(texel, 8, factors[1]) |
        multiplyChannel(texel, 16, factors[2]) | multiplyChannel(texel, 24, factors[3]);
}

struct Mask {
    std::vector<std::uint8_t> bits;  // one byte a pixel of the band, 1 = drawable
};

// What one band's replay keeps: its rows, the clip and the masks.
class BandReplay {
public:
    BandReplay(const DisplayList& list, Canvas& canvas, int rowStart, int rowEnd)
        : list_(list)
        , canvas_(canvas)
        , rowStart_(rowStart)
        , rowEnd_(rowEnd)
        , width_(canvas.getWidth())
    {
        // The band itself is the bottom clip, and PopClip never removes it, so no draw leaves the
        // band's rows.
        clips_.push_back(PixelBox{0, rowStart, width_, rowEnd});
    }

    void run()
    {
        for (const Command& command : list_.commands) {
            switch (command.kind) {
            case Command::Kind::Quad:
                // Commands whose box misses the current clip are skipped; the clipped box limits
                // the rows and columns the draw visits.
                if (visible(command.box))
                    drawQuad(command.quad, clipped(command.box));
                break;
            case Command::Kind::Polygon:
                if (visible(command.box))
                    fillPolygon(command.polygon, clipped(command.box));
                break;
            case Command::Kind::BeginMask:
                // While any mask is being built, the draws that follow mark it instead of
                // painting; it starts with no pixel drawable.
                building_.push_back(Mask{std::vector<std::uint8_t>(bandPixels(), 0)});
                thresholds_.push_back(command.threshold);
                break;
            case Command::Kind::ApplyMask:
                applyMask(command.inverted);
                break;
            case Command::Kind::EndMask:
                if (!masks_.empty())
                    masks_.pop_back();
                break;
            case Command::Kind::PushClip: {
                const PixelBox& outer = clips_.back();
                // A nested clip is intersected with the one around it, so clips only shrink; an
                // empty result hides every draw until its PopClip.
                clips_.push_back(
                    PixelBox{std::max(outer.x0, command.box.x0), std::max(outer.y0, command.box.y0),
                             std::min(outer.x1, command.box.x1), std::min(outer.y1, command.box.y1)});
                break;
            }
            case Command::Kind::PopClip:
                if (clips_.size() > 1)
                    clips_.pop_back();
                break;
            }
        }
    }

private:
    std::size_t bandPixels() const { return std::size_t(width_) * std::size_t(rowEnd_ - rowStart_); }
    // Index of a target pixel in the band's masks.
    std::size_t maskIndex(int x, int y) const
    {
        // Masks hold only the band's rows, so y is counted from rowStart_; the canvas itself is
        // indexed by absolute rows.
        return std::size_t(y - rowStart_) * std::size_t(width_) + std::size_t(x);
    }
    PixelBox clipped(const PixelBox& box) const
    {
        const PixelBox& clip = clips_.back();
        return PixelBox{std::max(box.x0, clip.x0), std::max(box.y0, clip.y0), std::min(box.x1, clip.x1),
                        std::min(box.y1, clip.y1)};
    }
    bool visible(const PixelBox& box) const { return !clipped(box).isEmpty(); }

    void applyMask(bool inverted)
    {
        if (building_.empty())
            return;
        // The finished mask leaves the building stack together with its threshold, so draws paint
        // again unless an outer mask is still being built.
        Mask mask = std::move(building_.back());
        building_.pop_back();
        thresholds_.pop_back();
        const std::uint8_t* outer = masks_.empty() ? nullptr : masks_.back().bits.data();
        for (std::size_t index = 0; index < mask.bits.size(); ++index) {
            // Inversion comes first, then the enclosing applied mask clears anything outside it,
            // so a nested mask can only narrow what is drawable.
            std::uint8_t bit = inverted ? std::uint8_t(!mask.bits[index]) : mask.bits[index];
            if (outer && !outer[index])
                bit = 0;
            mask.bits[index] = bit;
        }
        masks_.push_back(std::move(mask));
    }

    void drawQuad(const QuadCommand& quad, const PixelBox& box);
    template <bool Smooth>
    std::uint32_t sample(const QuadCommand& quad, std::int64_t u, std::int64_t v) const;
    void fillPolygon(const PolygonCommand& polygon, const PixelBox& box);

    const DisplayList& list_;
    Canvas& canvas_;
    int rowStart_;
    int rowEnd_;
    int width_;
    std::vector<PixelBox> clips_;
    std::vector<Mask> masks_;  // applied, innermost last
    std::vector<Mask> building_;
    std::vector<float> thresholds_;
};

template <bool Smooth>
std::uint32_t BandReplay::sample(const QuadCommand& quad, std::int64_t u, std::int64_t v) const
{
    const Texture2D& texture = *quad.texture;
    const std::uint32_t* texels = texture.getPixels().data();
    const std::size_t stride = std::size_t(texture.getPixelsWide());
    const PixelBox& area = quad.texels;
    if constexpr (!Smooth) {
        // u and v are texel coordinates in 16.16 fixed point; the integer part is clamped into
        // quad.texels, so places beyond the rectangle repeat its edge.
        const int x = std::clamp(int(u >> 16), area.x0, area.x1 - 1);
        const int y = std::clamp(int(v >> 16), area.y0, area.y1 - 1);
        return texels[std::size_t(y) * stride + std::size_t(x)];
    } else {
        // Texel centres lie at half coordinates: blend the four around the place.
        const std::int64_t uc = u - 32768;
        const std::int64_t vc = v - 32768;
        const int xLow = int(uc >> 16);
        const int yLow = int(vc >> 16);
        // The weight is the fraction in 256ths rounded from 16 bits, 0 to 256. At u = 10.75
        // texels, uc is 10.25, xLow 10 and weightX 64: three quarters of texel 10, one of texel
        // 11.
        const std::uint32_t weightX = std::uint32_t((uc >> 8) & 0xff) + ((uc & 0xff) >= 128 ? 1u : 0u);
        const std::uint32_t weightY = std::uint32_t((vc >> 8) & 0xff) + ((vc & 0xff) >= 128 ? 1u : 0u);
        const int x0 = std::clamp(xLow, area.x0, area.x1 - 1);
        const int x1 = std::clamp(xLow + 1, area.x0, area.x1 - 1);
        const int y0 = std::clamp(yLow, area.y0, area.y1 - 1);
        const int y1 = std::clamp(yLow + 1, area.y0, area.y1 - 1);
        const std::uint32_t* row0 = texels + std::size_t(y0) * stride;
        const std::uint32_t* row1 = texels + std::size_t(y1) * stride;
        const std::uint32_t top = mixPixels(row0[x0], row0[x1], weightX);
        const std::uint32_t bottom = mixPixels(row1[x0], row1[x1], weightX);
        return mixPixels(top, bottom, weightY);
    }
}

void BandReplay::drawQuad(const QuadCommand& quad, const PixelBox& box)
{
    // While a mask is being built the quad only marks it; otherwise the innermost applied mask
    // limits where it paints.
    std::uint8_t* marking = building_.empty() ? nullptr : building_.back().bits.data();
    const std::uint8_t* mask = masks_.empty() ? nullptr : masks_.back().bits.data();
    const float threshold = thresholds_.empty() ? 1.0f : thresholds_.back();
    // A threshold of 0.5 gives 127: only texels with alpha above 127 mark the mask.
    const std::uint32_t alphaFloor = std::uint32_t(std::clamp(threshold, 0.0f, 1.0f) * 255.0f);
    if (!marking && quad.tint.a == 0)
        return;
    const Color4B& tint = quad.tint;
    const bool tinted = !(tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255);
    // Tint channels premultiplied by tint alpha: (255, 128, 0, 128) gives (128, 64, 0, 128), so a
    // premultiplied texel stays premultiplied.
    const std::uint32_t factors[4] = {std::uint32_t(tint.r) * tint.a / 255,
                                      std::uint32_t(tint.g) * tint.a / 255,
                                      std::uint32_t(tint.b) * tint.a / 255, tint.a};
    const bool additive = quad.blend == BlendMode::Additive;
    const Texture2D& texture = *quad.texture;
    const std::uint32_t* texels = texture.getPixels().data();
    const std::size_t stride = std::size_t(texture.getPixelsWide());
    std::uint32_t* pixels = canvas_.getPixels();

    // Kept in locals: the compiler cannot tell that writing pixels leaves the command alone.
    const int firstColumn = quad.texels.x0;
    const int lastColumn = quad.texels.x1 - 1;
    const int firstRow = quad.texels.y0;
    const int lastRow = quad.texels.y1 - 1;
    const std::int64_t uStep = std::llround(quad.uX * 65536.0);
    const std::int64_t vStep = std::llround(quad.vX * 65536.0);
    for (int y = box.y0; y < box.y1; ++y) {
        const double centreY = y + 0.5;
        const double firstX = box.x0 + 0.5;
        const double s0 = quad.sX * firstX + quad.sY * centreY + quad.s0;
        const double t0 = quad.tX * firstX + quad.tY * centreY + quad.t0;
        double sFirst, sEnd, tFirst, tEnd;
        if (!unitSpan(s0, quad.sX, sFirst, sEnd) || !unitSpan(t0, quad.tX, tFirst, tEnd))
            continue;
        const double first = std::max({0.0, sFirst, tFirst});
        const double end = std::min({double(box.x1 - box.x0), sEnd, tEnd});
        if (first >= end)
            continue;
        const int start = box.x0 + int(first);
        const int stop = box.x0 + int(end);
        const double startX = start + 0.5;
        // u and v are computed afresh at each row's first drawn pixel; the pixels after it add the
        // rounded steps.
        std::int64_t u = std::llround((quad.uX * startX + quad.uY * centreY + quad.u0) * 65536.0);
        std::int64_t v = std::llround((quad.vX * startX + quad.vY * centreY + quad.v0) * 65536.0);
        const std::size_t rowStart = std::size_t(y) * std::size_t(width_);
        if (marking) {
            for (int x = start; x < stop; ++x, u += uStep, v += vStep) {
                // Marks use nearest sampling and ignore the tint; with the threshold at 1 every
                // pixel inside the quad marks.
                if (threshold >= 1.0f || (sample<false>(quad, u, v) >> 24) > alphaFloor)
                    marking[maskIndex(x, y)] = 1;
            }
            continue;
        }
        std::uint32_t* out = pixels + rowStart;
        // The fast path needs nearest sampling, no mask, no tint, normal blending and one texel
        // row along the whole target row; all other cases take the general loop below.
        if (!quad.smooth && !mask && !tinted && !additive && vStep == 0) {
            // Rows of the picture map to rows of the target: one texel row serves.
            const std::uint32_t* texelRow =
                texels + std::size_t(std::clamp(int(v >> 16), firstRow, lastRow)) * stride;
            if (uStep != 65536) {
                for (int x = start; x < stop; ++x, u += uStep)
                    blendOver(out[x], texelRow[std::clamp(int(u >> 16), firstColumn, lastColumn)]);
                continue;
            }
            // Whole texels side by side: those outside the rectangle repeat its edge columns;
            // the row's opaque run is copied, the rest blended.
            int from = int(u >> 16);
            int x = start;
            for (; x < stop && from < firstColumn; ++x, ++from)
                blendOver(out[x], texelRow[firstColumn]);
            // Pixels that read texels inside the rectangle, bounded by both the row's end and the
            // rectangle's last column.
            const int count = std::max(0, std::min(stop - x, lastColumn + 1 - from));
            const Texture2D::OpaqueRun run = texture.getOpaqueRun(int(texelRow - texels) / int(stride));
            // The opaque run is clamped into the inside part, copyEnd never before copyFirst: from
            // 3, count 10 and run [5, 20) copy columns [5, 13).
            const int copyFirst = std::clamp(run.first, from, from + count);
            const int copyEnd = std::clamp(run.end, copyFirst, from + count);
            const int shift = x - from;  // target column of a texel column
            for (int column = from; column < copyFirst; ++column)
                blendOver(out[column + shift], texelRow[column]);
            // blendOver replaces the target wherever texel alpha is 255, so copying the opaque run
            // gives the same pixels as blending it.
            std::memcpy(out + copyFirst + shift, texelRow + copyFirst,
                        std::size_t(copyEnd - copyFirst) * sizeof(std::uint32_t));
            for (int column = copyEnd; column < from + count; ++column)
                blendOver(out[column + shift], texelRow[column]);
            for (x += count; x < stop; ++x)
                blendOver(out[x], texelRow[lastColumn]);
            continue;
        }
        for (int x = start; x < stop; ++x, u += uStep, v += vStep) {
            if (mask && !mask[maskIndex(x, y)])
                continue;
            std::uint32_t texel = quad.smooth ? sample<true>(quad, u, v) : sample<false>(quad, u, v);
            if (texel == 0)
                continue;
            if (tinted)
                texel = tintPixel(texel, factors);
            if (additive) {
                blendAdd(out[x], texel);
            } else {
                blendOver(out[x], texel);
            }
        }
    }
}

void BandReplay::fillPolygon(const PolygonCommand& polygon, const PixelBox& box)
{
    // Marking and masking work as for quads, but a polygon marks its whole shape with hard edges.
    std::uint8_t* marking = building_.empty() ? nullptr : building_.back().bits.data();
    const std::uint8_t* mask = masks_.empty() ? nullptr : masks_.back().bits.data();
    const float threshold = thresholds_.empty() ? 1.0f : thresholds_.back();
    // With a threshold below 1, a colour whose alpha is at most threshold × 255 marks nothing: at
    // 0.5, alpha 127 is left out and 128 marks.
    if (marking && threshold < 1.0f && float(polygon.color >> 24) <= threshold * 255.0f)
        return;
    if (!marking && polygon.color == 0)
        return;
    const Vec2* corners = list_.corners.data() + polygon.firstCorner;
    const std::uint32_t count = polygon.cornerCount;
    // Each edge as a distance: d(x, y) = a x + b y + c, positive inside, in pixels.
    struct Edge {
        double a, b, c;
        bool smooth;
    };
    std::vector<Edge> edges;
    edges.reserve(count);
    for (std::uint32_t index = 0; index < count; ++index) {
        const Vec2& from = corners[index];
        const Vec2& to = corners[(index + 1) % count];
        const double dx = double(to.x) - from.x;
        const double dy = double(to.y) - from.y;
        // Dividing by the length makes d a distance in pixels, which the half-pixel coverage below
        // relies on.
        const double length = std::hypot(dx, dy);
        // A repeated corner gives no edge; smoothEdges is still read by the original corner index.
        if (length < 1e-9)
            continue;
        // Corners run counter-clockwise in pixel space with y down after the recorder's
        // reordering: inside is to the left of each edge.
        const double a = -dy / length;
        const double b = dx / length;
        const bool smooth = !marking && ((polygon.smoothEdges >> index) & 1u) != 0;
        edges.push_back(Edge{a, b, -(a * from.x + b * from.y), smooth});
    }
    if (edges.size() < 3)
        return;
    std::uint32_t* pixels = canvas_.getPixels();
    for (int y = box.y0; y < box.y1; ++y) {
        const double centreY = y + 0.5;
        const double x0 = box.x0 + 0.5;
        // Where any part of the pixel may be covered, and where all of it is.
        double outerStart = 0, outerStop = box.x1 - box.x0, innerStart = outerStart, innerStop = outerStop;
        bool empty = false;
        for (const Edge& edge : edges) {
            const double at0 = edge.a * x0 + edge.b * centreY + edge.c;
            double first, end;
            // Outer span: a smooth edge reaches any pixel whose centre is less than half a pixel
            // outside (d + 0.5 > 0), a hard edge only those whose centre is inside (d ≥ 0).
            if (!halfSpan(edge.a, at0 + (edge.smooth ? 0.5 : 0.0), edge.smooth, first, end)) {
                empty = true;
                break;
            }
            outerStart = std::max(outerStart, first);
            outerStop = std::min(outerStop, end);
            if (edge.smooth) {
                // Inner span: under a smooth edge a pixel is fully covered once its centre is half
                // a pixel inside; if no pixel on the row is, none is solid.
                if (halfSpan(edge.a, at0 - 0.5, false, first, end)) {
                    innerStart = std::max(innerStart, first);
                    innerStop = std::min(innerStop, end);
                } else {
                    innerStop = innerStart;
                }
            } else {
                innerStart = std::max(innerStart, first);
                innerStop = std::min(innerStop, end);
            }
        }
        if (empty || outerStart >= outerStop)
            continue;
        const int start = box.x0 + int(outerStart);
        const int stop = box.x0 + int(outerStop);
        // With an empty inner span both ends sit at stop, so every pixel takes the coverage path.
        const int solidStart = innerStart < innerStop ? box.x0 + int(innerStart) : stop;
        const int solidStop = innerStart < innerStop ? box.x0 + int(innerStop) : stop;
        std::uint32_t* out = pixels + std::size_t(y) * std::size_t(width_);
        for (int x = start; x < stop; ++x) {
            if (marking) {
                marking[maskIndex(x, y)] = 1;
                continue;
            }
            if (mask && !mask[maskIndex(x, y)])
                continue;
            if (x >= solidStart && x < solidStop) {
                blendOver(out[x], polygon.color);
                continue;
            }
            // Coverage is the least d + 0.5 over smooth edges, as hard edges already kept outside
            // centres out of the span. A centre 0.25 outside a smooth edge gets 0.25: colour
            // scaled by 64/256.
            double coverage = 1;
            for (const Edge& edge : edges) {
                if (edge.smooth)
                    coverage = std::min(coverage, edge.a * (x + 0.5) + edge.b * centreY + edge.c + 0.5);
            }
            if (coverage <= 0)
                continue;
            blendOver(out[x],
                      scalePixel(polygon.color, std::uint32_t(std::lround(std::min(coverage, 1.0) * 256))));
        }
    }
}

}  // namespace

// Each call builds its own replay, so bands share only the list, which is only read, and the
// canvas, whose rows they split.
void replayBand(const DisplayList& list, Canvas& canvas, int rowStart, int rowEnd)
{
    BandReplay(list, canvas, rowStart, rowEnd).run();
}

}  // namespace stage::internal
