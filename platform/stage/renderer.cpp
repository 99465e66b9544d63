/*
 * Records each draw call as a command in the display list of the current target. That list is
 * replayed into the target's premultiplied pixels when the target ends or is flushed, and large
 * targets are split into 32-row bands run on worker threads. Targets form a stack: beginTarget
 * pushes, endTarget pops and replays, and draw calls go to the top one, doing nothing when the
 * stack is empty. renderScene wraps the screen canvas in such a target, keeps the last frame's
 * list, replays only when the new list differs from it and recycles two lists between frames.
 * Clips and masks are recorded as state commands alongside the drawings.
 */
#include "platform/stage/renderer.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/stage/image.h"
#include "platform/stage/internal/band_workers.h"
#include "platform/stage/internal/display_list.h"
#include "platform/stage/node.h"

namespace stage {
namespace {

using internal::Command;
using internal::DisplayList;
using internal::PixelBox;

// Rows a band draws: small enough that threads share the work evenly, big enough that each
// band's pass over the list stays cheap.
constexpr int kBandRows = 32;
// Targets smaller than this many pixels are drawn on the calling thread.
constexpr int kParallelPixels = 256 * 256;

// Converts the colour to bytes, then premultiplies each colour channel by alpha with rounding: red
// 255 at alpha 128 gives (255 * 128 + 127) / 255 = 128.
std::uint32_t premultipliedColor(const Color4F& color)
{
    const Color4B bytes = color.toColor4B();
    const auto scale = [&](std::uint8_t channel) { return (std::uint32_t(channel) * bytes.a + 127) / 255; };
    return packPixel(scale(bytes.r), scale(bytes.g), scale(bytes.b), bytes.a);
}

// Gives the pixel bounds of rect grown by margin on every side, floored and ceiled outward and
// clamped to the canvas: x from 10.3 to 20.7 with margin 1 gives 9 to 22.
PixelBox boxOf(const Rect& rect, const Canvas& canvas, float margin)
{
    return PixelBox{std::max(0, int(std::floor(rect.getMinX() - margin))),
                    std::max(0, int(std::floor(rect.getMinY() - margin))),
                    std::min(canvas.getWidth(), int(std::ceil(rect.getMaxX() + margin))),
                    std::min(canvas.getHeight(), int(std::ceil(rect.getMaxY() + margin)))};
}

Command commandOf(Command::Kind kind)
{
    Command command;
    command.kind = kind;
    return command;
}

int hardwareThreads()
{
    // hardware_concurrency may report 0 when the count is unknown; at least one thread is used.
    return std::max(1, int(std::thread::hardware_concurrency()));
}

}  // namespace

// ---- Canvas

void Canvas::resize(int width, int height)
{
    // Negative sizes become zero, and every pixel is reset to 0, transparent black, even when the
    // size is unchanged.
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    pixels_.assign(std::size_t(width_) * std::size_t(height_), 0);
}

void Canvas::clear(const Color4B& color)
{
    const auto scale = [&](std::uint8_t channel) { return (std::uint32_t(channel) * color.a + 127) / 255; };
    // The colour is stored premultiplied, rounded the same way as in premultipliedColor.
    std::fill(pixels_.begin(), pixels_.end(),
              packPixel(scale(color.r), scale(color.g), scale(color.b), color.a));
}

Color4B Canvas::getColorAt(int x, int yFromTop) const
{
    if (x < 0 || yFromTop < 0 || x >= width_ || yFromTop >= height_)
        return {0, 0, 0, 0};
    // Channels sit at bit shifts 0, 8, 16 and 24 for red, green, blue and alpha.
    const std::uint32_t value = pixels_[std::size_t(yFromTop) * std::size_t(width_) + std::size_t(x)];
    const std::uint32_t alpha = value >> 24;
    const auto channel = [&](int shift) {
        const std::uint32_t premultiplied = (value >> shift) & 0xffu;
        // Divides alpha back out with rounding and caps the result at 255: premultiplied 128 at
        // alpha 128 gives (128 * 255 + 64) / 128 = 255. A fully transparent pixel reads as all
        // zero.
        return std::uint8_t(
            alpha == 0 ? 0 : std::min<std::uint32_t>(255, (premultiplied * 255 + alpha / 2) / alpha));
    };
    return {channel(0), channel(8), channel(16), std::uint8_t(alpha)};
}

Image* Canvas::newImage(bool bottomUp) const
{
    // An empty canvas gives no image.
    if (pixels_.empty())
        return nullptr;
    std::vector<std::uint8_t> bytes(pixels_.size() * 4);
    std::uint8_t* out = bytes.data();
    for (int row = 0; row < height_; ++row) {
        // With bottomUp the first output row is the canvas's last row.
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

Renderer::Renderer()
    : workers_(std::make_unique<internal::BandWorkers>(hardwareThreads()))
{
}

Renderer::~Renderer() = default;

void Renderer::setThreadCount(int count)
{
    // A count of 0 or less means one thread per core; the worker pool is rebuilt only when the
    // count actually changes.
    const int threads = count > 0 ? count : hardwareThreads();
    if (threads != workers_->getThreadCount())
        workers_ = std::make_unique<internal::BandWorkers>(threads);
}

int Renderer::getThreadCount() const
{
    return workers_->getThreadCount();
}

void Renderer::beginTarget(Canvas* canvas)
{
    // Each target gets its own empty list, so nested targets record separately.
    targets_.push_back(Target{canvas, std::make_unique<DisplayList>()});
}

void Renderer::endTarget()
{
    // An endTarget with no target on the stack is ignored.
    if (targets_.empty())
        return;
    Target target = std::move(targets_.back());
    targets_.pop_back();
    // A target pushed with a null canvas is popped without drawing.
    if (target.canvas)
        replay(*target.list, *target.canvas, false);
}

Canvas* Renderer::getTarget() const
{
    return targets_.empty() ? nullptr : targets_.back().canvas;
}

void Renderer::flush()
{
    if (targets_.empty() || !targets_.back().canvas)
        return;
    // The list is cleared after replay so that the same commands are not drawn again when the
    // target ends.
    replay(*targets_.back().list, *targets_.back().canvas, false);
    targets_.back().list->clear();
}

const Canvas& Renderer::renderScene(Node* root, const Size& size)
{
    // Sizes are rounded to whole pixels, e.g. 1023.6 to 1024. The canvas is resized only when they
    // change, because resize wipes the pixels that an unchanged frame reuses.
    const int width = int(std::lround(size.width));
    const int height = int(std::lround(size.height));
    const bool resized = screen_.getWidth() != width || screen_.getHeight() != height;
    if (resized)
        screen_.resize(width, height);
    // Placeholder names are collected afresh for each frame.
    placeholders_.clear();
    // The screen's lists are kept and reused: a frame allocates nothing once the scene settles.
    std::unique_ptr<DisplayList> list =
        spareScreenList_ ? std::move(spareScreenList_) : std::make_unique<DisplayList>();
    targets_.push_back(Target{&screen_, std::move(list)});
    // Visiting the tree records into the screen target on top of the stack.
    if (root)
        root->visit(*this, AffineTransform::IDENTITY);
    list = std::move(targets_.back().list);
    targets_.pop_back();
    // A new size, a first frame or a recording that differs from the last frame's forces a replay;
    // otherwise the screen keeps its pixels.
    screenChanged_ = resized || !lastScreenList_ || !list->isSameDrawing(*lastScreenList_);
    if (screenChanged_)
        replay(*list, screen_, true);
    // The previous list becomes the spare for the next frame and is emptied now; the new list
    // becomes the one compared against next time.
    spareScreenList_ = std::move(lastScreenList_);
    if (spareScreenList_)
        spareScreenList_->clear();
    lastScreenList_ = std::move(list);
    return screen_;
}

void Renderer::replay(const DisplayList& list, Canvas& canvas, bool clearToBlack)
{
    const int width = canvas.getWidth();
    const int height = canvas.getHeight();
    // With nothing to draw and no clear asked for, or with no pixels, the canvas is left
    // untouched; an empty screen list is still cleared to black.
    if ((list.commands.empty() && !clearToBlack) || width == 0 || height == 0)
        return;
    // A first picture that covers the whole target makes the clear needless.
    if (clearToBlack && !list.commands.empty() && list.commands.front().kind == Command::Kind::Quad &&
        list.commands.front().quad.coversTarget)
        clearToBlack = false;
    // Each band clears only its own rows before the list is replayed for them.
    const auto drawRows = [&](int rowStart, int rowEnd) {
        if (clearToBlack) {
            std::fill(canvas.getPixels() + std::size_t(rowStart) * std::size_t(width),
                      canvas.getPixels() + std::size_t(rowEnd) * std::size_t(width), packPixel(0, 0, 0, 255));
        }
        internal::replayBand(list, canvas, rowStart, rowEnd);
    };
    // Targets under 65536 pixels, e.g. 200 by 200 = 40000, are drawn as one band on the calling
    // thread.
    if (width * height < kParallelPixels) {
        drawRows(0, height);
        return;
    }
    // Bands are 32 rows, rounded up: a height of 600 gives 19 bands, the last covering rows 576 to
    // 599.
    const int bands = (height + kBandRows - 1) / kBandRows;
    workers_->run(bands,
                  [&](int band) { drawRows(band * kBandRows, std::min(height, (band + 1) * kBandRows)); });
}

DisplayList* Renderer::recording()
{
    // Draw calls do nothing when there is no target, the canvas is null or it has zero width; the
    // callers check this before toPixels, which needs a target.
    if (targets_.empty() || !targets_.back().canvas || targets_.back().canvas->getWidth() == 0)
        return nullptr;
    return targets_.back().list.get();
}

AffineTransform Renderer::toPixels(const AffineTransform& transform) const
{
    // Target points count y up from the bottom and canvas rows count down from the top: with
    // height 100, a point at y 10 lands on pixel row 90. A target must be on the stack.
    const float height = float(targets_.back().canvas->getHeight());
    const AffineTransform flip{1, 0, 0, -1, 0, height};
    return flip.concat(transform);
}

// ---- Drawing

void Renderer::drawTexture(const Texture2D& texture, const Rect& source, const Rect& destination,
                           const AffineTransform& transform, const Color4B& tint, bool flipX, bool flipY,
                           BlendMode blend)
{
    DisplayList* list = recording();
    // A fully transparent tint is dropped only while the list has no mask, because under a mask
    // such a draw may still mark pixels.
    if (!list || texture.isEmpty() || destination.size.width <= 0 || destination.size.height <= 0 ||
        source.size.width <= 0 || source.size.height <= 0 || (tint.a == 0 && !list->usesMasks))
        return;
    const Canvas& canvas = *targets_.back().canvas;
    const AffineTransform toPixel = toPixels(transform);
    const double determinant = double(toPixel.a) * toPixel.d - double(toPixel.b) * toPixel.c;
    // A transform that collapses the plane has no inverse, and the picture would cover no area.
    if (std::abs(determinant) < 1e-12)
        return;
    // The inverse maps each pixel position back to node points, from which s and t are read.
    const AffineTransform toNode = toPixel.inverse();

    Command command;
    command.kind = Command::Kind::Quad;
    // The box is the destination's pixel bounds and texels is the source clamped to the texture;
    // if either is empty, nothing is drawn.
    command.box = boxOf(toPixel.apply(destination), canvas, 0);
    internal::QuadCommand& quad = command.quad;
    quad.texels = PixelBox{std::max(0, int(std::floor(source.getMinX()))),
                           std::max(0, int(std::floor(source.getMinY()))),
                           std::min(texture.getPixelsWide(), int(std::ceil(source.getMaxX()))),
                           std::min(texture.getPixelsHigh(), int(std::ceil(source.getMaxY())))};
    if (command.box.isEmpty() || quad.texels.isEmpty())
        return;
    // s and t: the place across the destination (0..1), affine in the pixel position.
    const double width = destination.size.width;
    const double height = destination.size.height;
    // With node x = a * px + c * py + tx, s = (x - origin.x) / width splits into the per-pixel
    // steps sX and sY and the offset s0; t is built the same way from node y.
    quad.sX = toNode.a / width;
    quad.sY = toNode.c / width;
    quad.s0 = (toNode.tx - destination.origin.x) / width;
    quad.tX = toNode.b / height;
    quad.tY = toNode.d / height;
    quad.t0 = (toNode.ty - destination.origin.y) / height;
    // Texel coordinates from s and t: t grows upwards, texture rows downwards.
    const double uScale = (flipX ? -1 : 1) * double(source.size.width);
    const double uBase = flipX ? source.getMaxX() : source.getMinX();
    const double vScale = (flipY ? 1 : -1) * double(source.size.height);
    const double vBase = flipY ? source.getMinY() : source.getMaxY();
    quad.uX = uScale * quad.sX;
    quad.uY = uScale * quad.sY;
    quad.u0 = uBase + uScale * quad.s0;
    quad.vX = vScale * quad.tX;
    quad.vY = vScale * quad.tY;
    quad.v0 = vBase + vScale * quad.t0;
    // One texel a pixel, rows to rows: nearest texels show the picture exactly; anything else
    // (scaled, turned, skewed) is sampled bilinearly.
    const auto near = [](double value, double wanted) { return std::abs(value - wanted) < 1e-6; };
    // For an unscaled, unturned picture whose source and destination are the same size, uX and vY
    // come out as plus or minus 1 and the cross terms as 0, so nearest sampling is used.
    quad.smooth =
        !(near(std::abs(quad.uX), 1) && near(quad.uY, 0) && near(quad.vX, 0) && near(std::abs(quad.vY), 1));
    const auto inside = [](double place) { return place >= 0 && place < 1; };
    const double lastX = canvas.getWidth() - 0.5;
    const double lastY = canvas.getHeight() - 0.5;
    // A quad covers the target when it is drawn exactly, opaque, untinted and normally blended,
    // and the s and t of the first and last pixel centres all lie in 0..1. Because s and t are
    // affine, every centre between them does too, and replay then skips clearing the screen.
    quad.coversTarget = !quad.smooth && texture.isOpaque() && tint == Color4B{255, 255, 255, 255} &&
        blend == BlendMode::Normal && inside(quad.sX * 0.5 + quad.s0) && inside(quad.sX * lastX + quad.s0) &&
        inside(quad.tY * 0.5 + quad.t0) && inside(quad.tY * lastY + quad.t0);
    quad.texture = &texture;
    quad.textureVersion = texture.getVersion();
    quad.tint = tint;
    quad.blend = blend;
    list->commands.push_back(command);
    list->textures.emplace_back(const_cast<Texture2D*>(&texture));
}

void Renderer::fillTriangle(const Vec2& first, const Vec2& second, const Vec2& third,
                            const AffineTransform& transform, const Color4F& color)
{
    fillConvexPolygon({first, second, third}, transform, color);
}

void Renderer::fillConvexPolygon(const std::vector<Vec2>& corners, const AffineTransform& transform,
                                 const Color4F& color, std::uint32_t hardEdges)
{
    DisplayList* list = recording();
    const std::uint32_t premultiplied = premultipliedColor(color);
    // As in drawTexture, a fully transparent colour is dropped only while the list has no mask.
    if (!list || corners.size() < 3 || (premultiplied == 0 && !list->usesMasks))
        return;
    // Edge flags live in a 32-bit mask, so polygons with more corners are split.
    constexpr std::size_t kMostCorners = 32;
    if (corners.size() > kMostCorners) {
        // A fan of pieces from the first corner; the seams between pieces stay hard.
        for (std::size_t start = 1; start + 1 < corners.size(); start += kMostCorners - 2) {
            const std::size_t end = std::min(corners.size(), start + kMostCorners - 1);
            std::vector<Vec2> piece{corners[0]};
            piece.insert(piece.end(), corners.begin() + std::ptrdiff_t(start),
                         corners.begin() + std::ptrdiff_t(end));
            const std::uint32_t last = std::uint32_t(piece.size() - 1);
            std::uint32_t seams = 1u << last;  // back to the first corner
            if (start > 1)
                seams |= 1u;
            if (end == corners.size())
                seams &= ~(1u << last);
            fillConvexPolygon(piece, transform, color, seams);
        }
        return;
    }
    const Canvas& canvas = *targets_.back().canvas;
    const AffineTransform toPixel = toPixels(transform);
    std::vector<Vec2> pixels;
    pixels.reserve(corners.size());
    double area = 0;
    for (const Vec2& corner : corners)
        pixels.push_back(toPixel.apply(corner));
    // The shoelace sum gives twice the signed area in pixels: its sign gives the winding, and a
    // near-zero area means the corners are collinear, so nothing is drawn.
    for (std::size_t index = 0; index < pixels.size(); ++index) {
        const Vec2& from = pixels[index];
        const Vec2& to = pixels[(index + 1) % pixels.size()];
        area += double(from.x) * to.y - double(to.x) * from.y;
    }
    if (std::abs(area) < 1e-9)
        return;
    const std::uint32_t count = std::uint32_t(pixels.size());
    // Smooth edges are those not marked hard, limited to count bits; shifting a 32-bit value by 32
    // is undefined, hence the full mask for 32 corners.
    std::uint32_t smooth = ~hardEdges & (count == 32 ? 0xffffffffu : (1u << count) - 1);
    if (area < 0) {
        // Inside must lie left of each edge: reverse the corners, and the edge bits with them
        // (the reversed edge j is the original edge count - 2 - j).
        std::reverse(pixels.begin(), pixels.end());
        std::uint32_t reversed = 0;
        for (std::uint32_t edge = 0; edge < count; ++edge) {
            // For 4 corners, new edge 0 is old edge 2, and new edge 3 (new corner 3 to 0, i.e. old
            // corner 0 to 3) is old edge 3; adding count keeps the index from going below zero.
            if ((smooth >> ((2 * count - 2 - edge) % count)) & 1u)
                reversed |= 1u << edge;
        }
        smooth = reversed;
    }
    Rect bounds(pixels[0], Size::ZERO);
    float minX = pixels[0].x, minY = pixels[0].y, maxX = minX, maxY = minY;
    for (const Vec2& corner : pixels) {
        minX = std::min(minX, corner.x);
        minY = std::min(minY, corner.y);
        maxX = std::max(maxX, corner.x);
        maxY = std::max(maxY, corner.y);
    }
    bounds = Rect(minX, minY, maxX - minX, maxY - minY);
    Command command;
    command.kind = Command::Kind::Polygon;
    // One pixel of margin leaves room for the anti-aliased edges.
    command.box = boxOf(bounds, canvas, 1);
    if (command.box.isEmpty())
        return;
    // The command refers to its corners by offset and count in the list's shared corner array,
    // which they are appended to next.
    command.polygon =
        internal::PolygonCommand{std::uint32_t(list->corners.size()), count, premultiplied, smooth};
    list->corners.insert(list->corners.end(), pixels.begin(), pixels.end());
    list->commands.push_back(command);
}

void Renderer::drawLine(const Vec2& from, const Vec2& to, float width, const AffineTransform& transform,
                        const Color4F& color)
{
    const Vec2 along = to - from;
    const float length = std::hypot(along.x, along.y);
    if (length <= 0 || width <= 0)
        return;
    // side is perpendicular to the line and back runs along it, both half the width long, so the
    // rectangle extends half the width past each end: from (0, 0) to (10, 0) with width 2 gives
    // corners (-1, 1), (-1, -1), (11, -1) and (11, 1).
    const Vec2 side(-along.y / length * width / 2, along.x / length * width / 2);
    const Vec2 back(along.x / length * width / 2, along.y / length * width / 2);
    fillConvexPolygon({from - back + side, from - back - side, to + back - side, to + back + side}, transform,
                      color);
}

// ---- Clips and masks

void Renderer::pushClipRect(const Rect& rect, const AffineTransform& transform)
{
    // The check is made here because toPixels needs a target; the pop and the mask calls rely on
    // recordState's own check.
    if (!recording())
        return;
    // Each side is rounded to the nearest whole pixel, so a box from 10.4 to 20.6 becomes 10 to
    // 21.
    const Rect box = toPixels(transform).apply(rect);
    Command command = commandOf(Command::Kind::PushClip);
    // Pixels whose centres lie inside.
    command.box = PixelBox{int(std::lround(box.getMinX())), int(std::lround(box.getMinY())),
                           int(std::lround(box.getMaxX())), int(std::lround(box.getMaxY()))};
    recordState(command);
}

void Renderer::popClipRect()
{
    recordState(commandOf(Command::Kind::PopClip));
}

void Renderer::beginMask(float alphaThreshold)
{
    Command command = commandOf(Command::Kind::BeginMask);
    // The threshold travels in the command and is used when the list is replayed.
    command.threshold = alphaThreshold;
    recordState(command);
}

void Renderer::applyMask(bool inverted)
{
    Command command = commandOf(Command::Kind::ApplyMask);
    command.inverted = inverted;
    recordState(command);
}

void Renderer::endMask()
{
    recordState(commandOf(Command::Kind::EndMask));
}

void Renderer::recordState(const internal::Command& command)
{
    if (DisplayList* list = recording()) {
        list->commands.push_back(command);
        // usesMasks stays set once any BeginMask has been recorded in the list, which keeps later
        // fully transparent draws in it.
        list->usesMasks = list->usesMasks || command.kind == Command::Kind::BeginMask;
    }
}

}  // namespace stage
