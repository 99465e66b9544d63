// Points, sizes, rectangles, colours and 2-D affine transforms of the node tree.
// Coordinates follow the engine's convention: origin at the bottom left, y grows upwards,
// angles in degrees clockwise.
#pragma once

#include <cstdint>

namespace stage {

struct Vec2 {
    float x = 0;
    float y = 0;

    Vec2() = default;
    Vec2(float xValue, float yValue)
        : x(xValue)
        , y(yValue)
    {
    }

    Vec2 operator+(const Vec2& other) const { return {x + other.x, y + other.y}; }
    Vec2 operator-(const Vec2& other) const { return {x - other.x, y - other.y}; }
    Vec2 operator*(float factor) const { return {x * factor, y * factor}; }
    Vec2& operator+=(const Vec2& other)
    {
        x += other.x;
        y += other.y;
        return *this;
    }
    Vec2& operator-=(const Vec2& other)
    {
        x -= other.x;
        y -= other.y;
        return *this;
    }
    bool operator==(const Vec2& other) const = default;
    float distance(const Vec2& other) const;
    bool isZero() const { return x == 0 && y == 0; }

    static const Vec2 ZERO;
    static const Vec2 ANCHOR_MIDDLE;
};

using Point = Vec2;

struct Size {
    float width = 0;
    float height = 0;

    Size() = default;
    Size(float widthValue, float heightValue)
        : width(widthValue)
        , height(heightValue)
    {
    }

    Size operator*(float factor) const { return {width * factor, height * factor}; }
    bool operator==(const Size& other) const = default;

    static const Size ZERO;
};

struct Rect {
    Vec2 origin;
    Size size;

    Rect() = default;
    Rect(float x, float y, float width, float height)
        : origin(x, y)
        , size(width, height)
    {
    }
    Rect(Vec2 originValue, Size sizeValue)
        : origin(originValue)
        , size(sizeValue)
    {
    }

    float getMinX() const { return origin.x; }
    float getMaxX() const { return origin.x + size.width; }
    float getMidX() const { return origin.x + size.width / 2; }
    float getMinY() const { return origin.y; }
    float getMaxY() const { return origin.y + size.height; }
    float getMidY() const { return origin.y + size.height / 2; }
    // Edges count as inside, as the engine's hit tests do.
    bool containsPoint(const Vec2& point) const;
    bool intersectsRect(const Rect& other) const;
    bool operator==(const Rect& other) const = default;

    static const Rect ZERO;
};

struct Color3B {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    bool operator==(const Color3B& other) const = default;

    static const Color3B WHITE;
    static const Color3B BLACK;
};

struct Color4B {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    std::uint8_t a = 255;
    bool operator==(const Color4B& other) const = default;
};

// A colour with channels from 0 to 1, as drawing calls take it.
struct Color4F {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;
    bool operator==(const Color4F& other) const = default;
    // Clamps each channel to 0..1 and rounds to 0..255.
    Color4B toColor4B() const;
};

// | a c tx |
// | b d ty |   applied to column vectors (x, y, 1).
struct AffineTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Vec2 apply(const Vec2& point) const;
    Rect apply(const Rect& rect) const;  // the axis-aligned box around the transformed rectangle
    // this after other: the result first applies other, then this.
    AffineTransform concat(const AffineTransform& other) const;
    AffineTransform inverse() const;

    static const AffineTransform IDENTITY;
};

}  // namespace stage
