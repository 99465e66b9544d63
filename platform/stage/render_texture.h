// RenderTexture: an off-screen picture that nodes are drawn into between begin() and end()
// (node->visit() draws there), shown through its sprite and saved as PNG or JPEG. Points map
// to its pixels from the bottom-left corner. As on the engine's GPU, the texture holds its
// rows bottom-up and the sprite is flipped vertically to show it upright.
#pragma once

#include <functional>
#include <string>

#include "platform/stage/image.h"
#include "platform/stage/node.h"
#include "platform/stage/renderer.h"
#include "platform/stage/sprite.h"

namespace stage {

class RenderTexture : public Node {
public:
    RenderTexture();
    ~RenderTexture() override;
    // Null (logged) unless both sides are positive.
    static RenderTexture* create(int width, int height,
                                 Texture2D::PixelFormat format = Texture2D::PixelFormat::RGBA8888);
    bool initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format);

    // Drawing; begin/end pairs may not interleave with other targets.
    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void end();  // the texture and sprite show what was drawn
    void clear(float r, float g, float b, float a);

    Sprite* getSprite() const { return sprite_.get(); }
    Texture2D* getTexture() const { return texture_.get(); }
    // The picture upright, alpha divided out.
    Image* newImage() const;

    // A relative name is saved below FileUtils' writable path. The format follows the extension;
    // isRGBA false drops the alpha channel. True when the file was written; only then does
    // callback run, at the next frame, with the full path.
    [[nodiscard]] bool saveToFile(const std::string& fileName, bool isRGBA = true,
                                  std::function<void(RenderTexture*, const std::string&)> callback = nullptr);

    std::string getDescription() const override;
    void draw(Renderer& renderer, const AffineTransform& transform) override;

private:
    void updateTexture();

    Canvas canvas_;
    RefPtr<Texture2D> texture_;
    RefPtr<Sprite> sprite_;
    bool drawing_ = false;
};

namespace utils {

// The running scene as the screen shows it now (design size), rendered off screen; null
// without a view or a scene.
Image* captureFrame();
// After the next frame: renders it and saves it (a relative name below the writable path),
// then calls afterCaptured(succeeded, full path).
void captureScreen(std::function<void(bool succeeded, const std::string& outputFile)> afterCaptured,
                   const std::string& fileName);

}  // namespace utils
}  // namespace stage
