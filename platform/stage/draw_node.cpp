/*
 * Records shapes as a list of filled convex polygons and lines, each with its own colour, and
 * hands them to the renderer in the order they were added. Triangles, polygons, rectangles and
 * dots all become one of these two kinds. A line's width is fixed when the shape is added. Before
 * drawing, a cached bitmask per shape marks the edges it shares with another filled shape, and the
 * node's displayed opacity scales every alpha.
 */
#include "platform/stage/draw_node.h"

#include <cmath>
#include <memory>
#include <numbers>

#include "platform/stage/renderer.h"

namespace stage {
namespace {

// For each filled shape, the edges it shares (reversed) with another filled shape: drawn hard,
// so that a figure laid out in triangles shows no seams where its pieces meet.
template <typename Shapes> std::vector<std::uint32_t> innerSeams(const Shapes& shapes)
{
    // Bit n of a shape's mask stands for the edge from corner n to corner n+1, with the last
    // corner wrapping to the first. So only filled shapes of up to 32 corners can get hard edges;
    // larger ones and lines keep 0.
    std::vector<std::uint32_t> seams(shapes.size(), 0);
    for (std::size_t first = 0; first < shapes.size(); ++first) {
        const auto& corners = shapes[first].points;
        if (shapes[first].kind != Shapes::value_type::Kind::Fill || corners.size() > 32)
            continue;
        for (std::size_t edge = 0; edge < corners.size(); ++edge) {
            const Vec2& from = corners[edge];
            const Vec2& to = corners[(edge + 1) % corners.size()];
            // An edge matches when another filled shape runs through the same two points the other
            // way round, compared exactly, and the search for that edge stops at its first match.
            // Example: triangles (0,0),(1,0),(1,1) and (0,0),(1,1),(0,1) share the diagonal, so
            // the first gets bit 2 and the second gets bit 0.
            for (std::size_t second = 0; second < shapes.size() && !((seams[first] >> edge) & 1u); ++second) {
                const auto& other = shapes[second].points;
                if (second == first || shapes[second].kind != Shapes::value_type::Kind::Fill)
                    continue;
                for (std::size_t at = 0; at < other.size(); ++at) {
                    if (other[at] == to && other[(at + 1) % other.size()] == from)
                        seams[first] |= 1u << edge;
                }
            }
        }
    }
    return seams;
}

}  // namespace

DrawNode::DrawNode(float defaultLineWidth)
    : lineWidth_(defaultLineWidth)
{
}

DrawNode* DrawNode::create(float defaultLineWidth)
{
    auto node = std::make_unique<DrawNode>(defaultLineWidth);
    // If init fails, the unique_ptr deletes the node; otherwise the node goes to the autorelease
    // pool and its pointer is handed out.
    if (!node->init())
        return nullptr;
    node->autorelease();
    return node.release();
}

void DrawNode::drawTriangle(const Vec2& first, const Vec2& second, const Vec2& third, const Color4F& color)
{
    shapes_.push_back({Shape::Kind::Fill, {first, second, third}, 0, color});
}

void DrawNode::drawSolidPoly(const Vec2* points, unsigned int count, const Color4F& fillColor)
{
    drawPolygon(points, int(count), fillColor, 0, fillColor);
}

void DrawNode::drawPolygon(const Vec2* points, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor)
{
    // Fewer than two points draw nothing. Two points give no fill but, with a border, a line each
    // way between them.
    if (!points || count < 2)
        return;
    std::vector<Vec2> corners(points, points + count);
    // A fill with alpha 0 is not stored, so only the border shows.
    if (count >= 3 && fillColor.a > 0)
        shapes_.push_back({Shape::Kind::Fill, corners, 0, fillColor});
    if (borderWidth <= 0)
        return;
    for (int index = 0; index < count; ++index) {
        // The border width acts like a segment radius, so the line is twice as wide. The modulo
        // closes the outline from the last corner back to the first.
        shapes_.push_back({Shape::Kind::Line,
                           {corners[std::size_t(index)], corners[std::size_t((index + 1) % count)]},
                           borderWidth * 2,
                           borderColor});
    }
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    const Vec2 corners[4] = {origin, {destination.x, origin.y}, destination, {origin.x, destination.y}};
    drawPolygon(corners, 4, color, 0, color);
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    const Vec2 corners[4] = {origin, {destination.x, origin.y}, destination, {origin.x, destination.y}};
    for (int index = 0; index < 4; ++index)
        drawLine(corners[index], corners[(index + 1) % 4], color);
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color)
{
    // The width is taken at the time of the call; a later setLineWidth does not change lines
    // already stored.
    shapes_.push_back({Shape::Kind::Line, {from, to}, lineWidth_, color});
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color)
{
    shapes_.push_back({Shape::Kind::Line, {from, to}, radius * 2, color});
}

void DrawNode::drawDot(const Vec2& position, float radius, const Color4F& color)
{
    // A 24-sided polygon stands in for the circle. Each corner lies radius away from the centre at
    // angle 2π·index/24, the first at angle 0.
    constexpr int kSegments = 24;
    std::vector<Vec2> circle;
    for (int index = 0; index < kSegments; ++index) {
        const double angle = 2 * std::numbers::pi * index / kSegments;
        circle.emplace_back(position.x + radius * float(std::cos(angle)),
                            position.y + radius * float(std::sin(angle)));
    }
    shapes_.push_back({Shape::Kind::Fill, std::move(circle), 0, color});
}

void DrawNode::clear()
{
    shapes_.clear();
    // Emptying the seam cache too keeps it from matching a new set of shapes that happens to have
    // the same count.
    seams_.clear();
}

std::string DrawNode::getDescription() const
{
    return describeAs("DrawNode") + " shapes=" + std::to_string(shapes_.size());
}

void DrawNode::draw(Renderer& renderer, const AffineTransform& transform)
{
    // Displayed opacity runs from 0 to 255: 255 leaves each alpha unchanged and 0 makes every
    // shape transparent.
    const float opacity = float(getDisplayedOpacity()) / 255.0f;
    // Shapes are only appended or cleared, so a change in count means the cache is stale. The
    // seams are then found once and reused in later frames.
    if (seams_.size() != shapes_.size())
        seams_ = innerSeams(shapes_);
    for (std::size_t index = 0; index < shapes_.size(); ++index) {
        const Shape& shape = shapes_[index];
        Color4F color = shape.color;
        color.a *= opacity;
        if (shape.kind == Shape::Kind::Fill) {
            renderer.fillConvexPolygon(shape.points, transform, color, seams_[index]);
        } else {
            renderer.drawLine(shape.points[0], shape.points[1], shape.width, transform, color);
        }
    }
}

}  // namespace stage
