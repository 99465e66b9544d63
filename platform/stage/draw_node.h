// DrawNode: shapes kept until clear() and drawn with the node: filled triangles and
// polygons, lines, segments, rectangles and dots, with anti-aliased edges (edges two filled
// shapes share stay hard). Points are node points.
#pragma once

#include <vector>

#include "platform/stage/node.h"

namespace stage {

class DrawNode : public Node {
public:
    explicit DrawNode(float defaultLineWidth = 2);
    static DrawNode* create(float defaultLineWidth = 2);

    // Shapes
    void drawTriangle(const Vec2& first, const Vec2& second, const Vec2& third, const Color4F& color);
    // Convex polygons, filled, with an optional border (borderWidth 0: none).
    void drawSolidPoly(const Vec2* points, unsigned int count, const Color4F& fillColor);
    void drawPolygon(const Vec2* points, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);  // default line width
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    void drawDot(const Vec2& position, float radius, const Color4F& color);
    void clear();
    std::size_t getShapeCount() const { return shapes_.size(); }

    float getLineWidth() const { return lineWidth_; }
    void setLineWidth(float width) { lineWidth_ = width; }

    std::string getDescription() const override;
    void draw(Renderer& renderer, const AffineTransform& transform) override;

private:
    struct Shape {
        enum class Kind { Fill, Line } kind = Kind::Fill;
        std::vector<Vec2> points;  // Fill: a convex polygon; Line: from, to
        float width = 0;
        Color4F color;
    };

    float lineWidth_;
    std::vector<Shape> shapes_;
    std::vector<std::uint32_t> seams_;  // hard edges of each shape, found when drawn
};

}  // namespace stage
