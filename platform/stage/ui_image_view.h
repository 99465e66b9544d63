// ImageView: a widget that shows one picture, at the picture's size unless told otherwise.
#pragma once

#include <string>

#include "platform/stage/sprite.h"
#include "platform/stage/ui_widget.h"

namespace stage::ui {

class ImageView : public Widget {
public:
    ImageView();
    static ImageView* create();
    static ImageView* create(const std::string& name, TextureResType type = TextureResType::LOCAL);
    bool init() override;
    bool init(const std::string& name, TextureResType type);
    std::string getDescription() const override;

    // Picture
    void loadTexture(const std::string& name, TextureResType type = TextureResType::LOCAL);
    const Picture& getPicture() const { return picture_; }
    // Nine-slice stretching, kept for the look (the picture is stretched whole).
    bool isScale9Enabled() const { return scale9Enabled_; }
    void setScale9Enabled(bool enabled) { scale9Enabled_ = enabled; }
    const Rect& getCapInsets() const { return capInsets_; }
    void setCapInsets(const Rect& insets) { capInsets_ = insets; }

    void draw(Renderer& renderer, const AffineTransform& transform) override;

protected:
    Size getNaturalSize() const override { return pictureSize(sprite_.get()); }

private:
    Picture picture_;
    RefPtr<Sprite> sprite_;
    bool scale9Enabled_ = false;
    Rect capInsets_;
};

}  // namespace stage::ui
