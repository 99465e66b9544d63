// The software renderer: draws textured quads, filled triangles and lines into RGBA pixel
// targets (the screen, render textures), with stencil-like masks for clipping. Both back
// ends use it, so what a test captures headless is what the window shows. Target points have
// the origin at the bottom left, one point a pixel. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/stage/geometry.h"
#include "platform/stage/texture2d.h"

namespace stage {

class Image;
class Node;

// How a drawing meets what is there: over it, or added to it (glows, sparks).
enum class BlendMode { Normal, Additive };

// Premultiplied RGBA pixels (see packPixel), rows top to bottom.
class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height) { resize(width, height); }

    void resize(int width, int height);
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    std::uint32_t* getPixels() { return pixels_.data(); }
    const std::uint32_t* getPixels() const { return pixels_.data(); }
    const std::vector<std::uint32_t>& getPixelVector() const { return pixels_; }

    void clear(const Color4B& color);
    // The colour at a pixel (row 0 at the top), alpha divided out; transparent outside.
    Color4B getColorAt(int x, int yFromTop) const;
    // The pixels as an RGBA8888 image, alpha divided out; bottomUp reverses the rows.
    Image* newImage(bool bottomUp = false) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Targets
    // Later draws go to canvas until the matching endTarget; targets nest.
    void beginTarget(Canvas* canvas);
    void endTarget();
    Canvas* getTarget() const;
    // Draws the tree of root (its visible part) into the screen canvas of size, cleared to opaque
    // black. The screen stays valid until the next renderScene.
    const Canvas& renderScene(Node* root, const Size& size);
    const Canvas& getScreen() const { return screen_; }
    // The picture names drawn as placeholder boxes since the last renderScene began, so that a
    // contact sheet can tell a screen whose art is missing.
    const std::vector<std::string>& getPlaceholders() const { return placeholders_; }
    void notePlaceholder(const std::string& name) { placeholders_.push_back(name); }

    // Drawing. transform maps node points to target points. source is in texture pixels with y
    // down (as texture rectangles are); destination in node points. tint: the node colour with
    // its displayed opacity as alpha.
    void drawTexture(const Texture2D& texture, const Rect& source, const Rect& destination,
                     const AffineTransform& transform, const Color4B& tint, bool flipX = false,
                     bool flipY = false, BlendMode blend = BlendMode::Normal);
    void fillTriangle(const Vec2& first, const Vec2& second, const Vec2& third,
                      const AffineTransform& transform, const Color4F& color);
    // A convex polygon, as a fan from its first corner.
    void fillConvexPolygon(const std::vector<Vec2>& corners, const AffineTransform& transform,
                           const Color4F& color);
    // A line of width (node points) with square ends.
    void drawLine(const Vec2& from, const Vec2& to, float width, const AffineTransform& transform,
                  const Color4F& color);

    // Masks (clipping). Between beginMask and applyMask draws only mark the mask: a pixel counts
    // when the drawing covers it and, for alphaThreshold below 1, its alpha exceeds the
    // threshold. After applyMask draws reach only the marked pixels (or only the unmarked ones,
    // inverted), within any enclosing mask, until endMask.
    void beginMask(float alphaThreshold);
    void applyMask(bool inverted);
    void endMask();

private:
    struct Mask {
        std::vector<std::uint8_t> bits;  // one byte per target pixel, 1 = drawable
    };
    struct Target {
        Canvas* canvas = nullptr;
        std::vector<Mask> masks;     // applied masks, innermost last
        std::vector<Mask> building;  // masks being marked
        std::vector<float> thresholds;
    };

    Target* currentTarget();
    // Pixel rows of the triangle (target pixel space), calling span(y, x0, x1) for each.
    template <typename Span> void rasterizeTriangle(Vec2 first, Vec2 second, Vec2 third, Span&& span);
    void fillPixelTriangle(const Vec2& first, const Vec2& second, const Vec2& third, std::uint32_t color);
    AffineTransform toPixels(const AffineTransform& transform) const;

    Canvas screen_;
    std::vector<Target> targets_;
    std::vector<std::string> placeholders_;
};

}  // namespace stage
