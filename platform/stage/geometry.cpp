/*
 * Defines the shared constants and the out-of-line maths of the geometry types: colour conversion,
 * distance, rectangle tests, and the affine transform's application, composition and inverse.
 * apply, concat and inverse all use the same column layout as the header's matrix, so a change to
 * one must keep the others consistent.
 */
#include "platform/stage/geometry.h"

#include <algorithm>
#include <cmath>

namespace stage {

const Vec2 Vec2::ZERO{0, 0};
const Vec2 Vec2::ANCHOR_MIDDLE{0.5f, 0.5f};
const Size Size::ZERO{0, 0};
const Rect Rect::ZERO{0, 0, 0, 0};
const Color3B Color3B::WHITE{255, 255, 255};
const Color3B Color3B::BLACK{0, 0, 0};
const AffineTransform AffineTransform::IDENTITY{};

Color4B Color4F::toColor4B() const
{
    // For example, 0.5 gives lround(127.5) = 128, -0.2 clamps to 0 and 1.3 to 255.
    const auto channel = [](float value) {
        return std::uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    return {channel(r), channel(g), channel(b), channel(a)};
}

float Vec2::distance(const Vec2& other) const
{
    return std::hypot(x - other.x, y - other.y);
}

bool Rect::containsPoint(const Vec2& point) const
{
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

bool Rect::intersectsRect(const Rect& other) const
{
    // Only a strict gap on one axis rules out an overlap, so touching edges count; x ranges 0..10
    // and 10..20 intersect.
    return !(getMaxX() < other.getMinX() || other.getMaxX() < getMinX() || getMaxY() < other.getMinY() ||
             other.getMaxY() < getMinY());
}

Vec2 AffineTransform::apply(const Vec2& point) const
{
    return {a * point.x + c * point.y + tx, b * point.x + d * point.y + ty};
}

Rect AffineTransform::apply(const Rect& rect) const
{
    // All four corners are mapped because a rotation or skew can move any of them to an extreme. A
    // 90° rotation (a=0, b=1, c=-1, d=0) of 0,0,2,1 gives a box of width 1 and height 2.
    const Vec2 corners[] = {
        apply(Vec2(rect.getMinX(), rect.getMinY())), apply(Vec2(rect.getMaxX(), rect.getMinY())),
        apply(Vec2(rect.getMinX(), rect.getMaxY())), apply(Vec2(rect.getMaxX(), rect.getMaxY()))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& corner : corners) {
        minX = std::min(minX, corner.x);
        maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y);
        maxY = std::max(maxY, corner.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

AffineTransform AffineTransform::concat(const AffineTransform& other) const
{
    // This is the matrix product this × other. With this a translation by (5,0) and other a scale
    // by 2, the point (1,0) maps to (7,0).
    return {a * other.a + c * other.b, b * other.a + d * other.b,        a * other.c + c * other.d,
            b * other.c + d * other.d, a * other.tx + c * other.ty + tx, b * other.tx + d * other.ty + ty};
}

AffineTransform AffineTransform::inverse() const
{
    const float determinant = a * d - b * c;
    if (determinant == 0) {
        // A node scaled to zero has no inverse; mapping everything to its origin keeps hit tests false.
        return {0, 0, 0, 0, 0, 0};
    }
    const float scale = 1.0f / determinant;
    // The 2×2 part is inverted, and the translation is carried back through it. A scale by 2 with
    // tx 4 inverts to a=0.5 and tx=-2, so (6,0) returns to (1,0).
    return {
        d * scale, -b * scale, -c * scale, a * scale, (c * ty - d * tx) * scale, (b * tx - a * ty) * scale};
}

}  // namespace stage
