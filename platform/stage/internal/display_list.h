// What a frame draws, as recorded by the renderer before any pixel is touched: textured quads,
// filled convex polygons, masks and clip rectangles, in target pixels. The list is replayed in
// horizontal bands on several threads, and compared with the previous frame's list to skip a
// frame that would draw the same pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/stage/geometry.h"
#include "platform/stage/ref.h"
#include "platform/stage/renderer.h"
#include "platform/stage/texture2d.h"

namespace stage::internal {

// Rows [y0, y1) and columns [x0, x1) of the target.
struct PixelBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    bool isEmpty() const { return x0 >= x1 || y0 >= y1; }
    bool operator==(const PixelBox& other) const = default;
};

struct QuadCommand {
    const Texture2D* texture = nullptr;
    std::uint64_t textureVersion = 0;
    // Pixel centre (x, y) to texel coordinates: u = uX x + uY y + u0, v = vX x + vY y + v0.
    double uX = 0, uY = 0, u0 = 0, vX = 0, vY = 0, v0 = 0;
    // Pixel centre to the place across the destination: s, t in [0, 1) inside.
    double sX = 0, sY = 0, s0 = 0, tX = 0, tY = 0, t0 = 0;
    PixelBox texels;  // texels that may be read
    Color4B tint;
    BlendMode blend = BlendMode::Normal;
    bool smooth = false;        // scaled or turned: sampled bilinearly
    bool coversTarget = false;  // opaque over every pixel of the target (a background)
    bool operator==(const QuadCommand& other) const = default;
};

struct PolygonCommand {
    std::uint32_t firstCorner = 0;  // in DisplayList::corners
    std::uint32_t cornerCount = 0;
    std::uint32_t color = 0;        // premultiplied
    std::uint32_t smoothEdges = 0;  // bit i: edge from corner i to i + 1 is anti-aliased
    bool operator==(const PolygonCommand& other) const = default;
};

struct Command {
    enum class Kind : std::uint8_t { Quad, Polygon, BeginMask, ApplyMask, EndMask, PushClip, PopClip };
    Kind kind = Kind::Quad;
    PixelBox box;  // what the command may touch; for PushClip, the clip rectangle
    QuadCommand quad;
    PolygonCommand polygon;
    float threshold = 1;    // BeginMask
    bool inverted = false;  // ApplyMask
    bool operator==(const Command& other) const = default;
};

struct DisplayList {
    std::vector<Command> commands;
    std::vector<Vec2> corners;                // polygon corners in pixels
    std::vector<RefPtr<Texture2D>> textures;  // kept alive until the list is replayed and compared
    bool usesMasks = false;

    void clear()
    {
        commands.clear();
        corners.clear();
        textures.clear();
        usesMasks = false;
    }
    bool isSameDrawing(const DisplayList& other) const
    {
        return commands == other.commands && corners == other.corners;
    }
};

// Replays the list into rows [rowStart, rowEnd) of canvas. Bands never touch each other's rows,
// so several may run at once.
void replayBand(const DisplayList& list, Canvas& canvas, int rowStart, int rowEnd);

}  // namespace stage::internal
