// Sprite: a node that shows a picture (a texture rectangle) stretched over its content size,
// which is the rectangle's size until something sets another. Made from a picture file, a
// texture or a sprite frame. A picture file that cannot be read or a frame name the cache lacks
// leaves a placeholder: a grey box of the node's size labelled with the name, so that screens
// without their art stay readable.
#pragma once

#include <string>

#include "platform/stage/animation.h"
#include "platform/stage/node.h"
#include "platform/stage/texture2d.h"

namespace stage {

// Where a picture name points: a file, or a frame of a loaded sprite sheet.
enum class PictureKind { File, SheetFrame };

class Sprite : public Node, public FrameDisplay {
public:
    // Size of a placeholder for a missing picture until the node gets a size of its own.
    static constexpr float kPlaceholderSide = 64;

    Sprite();
    static Sprite* create();  // no picture
    // A missing or unreadable file gives a placeholder sprite (logged), never null.
    static Sprite* create(const std::string& fileName);
    static Sprite* create(const std::string& fileName, const Rect& rect);
    // Null when texture is null.
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect);
    // Null when frame is null.
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // A name the sprite-frame cache lacks gives a placeholder sprite (logged), never null.
    static Sprite* createWithSpriteFrameName(const std::string& frameName);
    // For layouts and widgets, whose art may not be installed yet: a picture that is not there
    // gives the placeholder without a log line.
    static Sprite* createInstalledOrPlaceholder(const std::string& name, PictureKind kind);

    bool init() override;
    // False when the file cannot be read; the sprite then shows a placeholder.
    virtual bool initWithFile(const std::string& fileName);
    virtual bool initWithFile(const std::string& fileName, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);

    // Picture
    Texture2D* getTexture() const { return texture_.get(); }
    // The whole texture becomes the rectangle; null shows nothing.
    virtual void setTexture(Texture2D* texture);
    // Reads the file through the texture cache; a missing file shows a placeholder.
    void setTexture(const std::string& fileName);
    // In texture pixels, y from the top; also sets the content size to the rectangle's size.
    const Rect& getTextureRect() const { return textureRect_; }
    virtual void setTextureRect(const Rect& rect);
    void setSpriteFrame(SpriteFrame* frame) override;
    // A name the cache lacks shows a placeholder (logged).
    void setSpriteFrame(const std::string& frameName);
    SpriteFrame* getSpriteFrame() const override;
    // The picture file the sprite was made from, or the frame name it lacks ("" for textures).
    const std::string& getFileName() const { return fileName_; }
    // True while a picture file could not be read or a frame was missing.
    bool isPlaceholder() const { return placeholder_; }

    std::string getDescription() const override;
    void draw(Renderer& renderer, const AffineTransform& transform) override;
    // Draws part of the picture (unit coordinates of the rectangle, y up) at its place, for
    // nodes that show a sprite partly (progress bars). A placeholder is drawn whole.
    void drawRegion(Renderer& renderer, const AffineTransform& transform, const Rect& region);

private:
    bool usePictureFile(const std::string& fileName, const Rect* rect);
    void showPlaceholder(const std::string& name);

    RefPtr<Texture2D> texture_;
    Rect textureRect_;
    std::string fileName_;
    bool placeholder_ = false;
    RefPtr<SpriteFrame> frame_;
    mutable RefPtr<Texture2D> placeholderLabel_;
};

// Draws a labelled placeholder box of size (node points) for a missing picture.
void drawPlaceholder(Renderer& renderer, const AffineTransform& transform, const Size& size,
                     const std::string& name, float opacity, RefPtr<Texture2D>& labelCache);

}  // namespace stage
