// The software renderer: draws textured quads, filled polygons and lines into RGBA pixel
// targets (the screen, render textures), with clip rectangles and stencil-like masks. Both
// back ends use it, so what a test captures headless is what the window shows. Target points
// have the origin at the bottom left, one point a pixel. Draw calls are recorded; a target's
// pixels are drawn when it ends (or at flush), in horizontal bands over several threads. A
// screen whose recording equals the previous frame's is not drawn again. Pictures are sampled
// bilinearly when scaled or turned, polygon and line edges are anti-aliased. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/stage/geometry.h"
#include "platform/stage/texture2d.h"

namespace stage {

class Image;
class Node;

namespace internal {
struct Command;
struct DisplayList;
class BandWorkers;
}  // namespace internal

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
    // Later draws go to canvas until the matching endTarget, which draws them; targets nest.
    void beginTarget(Canvas* canvas);
    void endTarget();
    Canvas* getTarget() const;
    // Draws what the current target recorded so far, for code about to touch its pixels.
    void flush();
    // Draws the tree of root (its visible part) into the screen canvas of size, cleared to opaque
    // black. The screen stays valid until the next renderScene.
    const Canvas& renderScene(Node* root, const Size& size);
    const Canvas& getScreen() const { return screen_; }
    // False when the last renderScene recorded exactly what the one before drew, and so kept
    // the screen as it was.
    bool hasScreenChanged() const { return screenChanged_; }

    // Threads drawing the bands of a frame; 0 (the default) means one a core.
    void setThreadCount(int count);
    int getThreadCount() const;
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
    // A convex polygon. Edges are anti-aliased, except those whose bit is set in hardEdges
    // (edge i runs from corner i to corner i + 1): shapes made of several polygons keep their
    // inner seams hard so that no background shows through.
    void fillConvexPolygon(const std::vector<Vec2>& corners, const AffineTransform& transform,
                           const Color4F& color, std::uint32_t hardEdges = 0);
    // A line of width (node points) with square ends.
    void drawLine(const Vec2& from, const Vec2& to, float width, const AffineTransform& transform,
                  const Color4F& color);

    // Clip rectangles: until the matching popClipRect, draws reach only the box around rect
    // (node points under transform), within any enclosing clip.
    void pushClipRect(const Rect& rect, const AffineTransform& transform);
    void popClipRect();

    // Masks (clipping). Between beginMask and applyMask draws only mark the mask: a pixel counts
    // when the drawing covers it and, for alphaThreshold below 1, its alpha exceeds the
    // threshold. After applyMask draws reach only the marked pixels (or only the unmarked ones,
    // inverted), within any enclosing mask, until endMask.
    void beginMask(float alphaThreshold);
    void applyMask(bool inverted);
    void endMask();

private:
    struct Target {
        Canvas* canvas = nullptr;
        std::unique_ptr<internal::DisplayList> list;
    };

    internal::DisplayList* recording();
    // Masks and clips: commands that touch no pixel themselves.
    void recordState(const internal::Command& command);
    AffineTransform toPixels(const AffineTransform& transform) const;
    // clearToBlack: each band first clears its rows to opaque black.
    void replay(const internal::DisplayList& list, Canvas& canvas, bool clearToBlack);

    Canvas screen_;
    std::vector<Target> targets_;
    std::unique_ptr<internal::DisplayList> lastScreenList_;
    std::unique_ptr<internal::DisplayList> spareScreenList_;
    bool screenChanged_ = true;
    std::unique_ptr<internal::BandWorkers> workers_;
    std::vector<std::string> placeholders_;
};

}  // namespace stage
