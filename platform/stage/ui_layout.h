// Layout: a panel widget. It may have a background picture (stretched over it) or a solid
// background colour, and may clip its children to its rectangle, which also keeps touches
// outside it from the children.
#pragma once

#include <string>

#include "platform/stage/sprite.h"
#include "platform/stage/ui_widget.h"

namespace stage::ui {

class Layout : public Widget {
public:
    enum class BackGroundColorType { NONE, SOLID };

    Layout();
    static Layout* create();
    std::string getDescription() const override;

    // Background
    const Picture& getBackGroundImage() const { return backGroundImage_; }
    void setBackGroundImage(const std::string& fileName, TextureResType type = TextureResType::LOCAL);
    void removeBackGroundImage();
    BackGroundColorType getBackGroundColorType() const { return backGroundColorType_; }
    void setBackGroundColorType(BackGroundColorType type) { backGroundColorType_ = type; }
    const Color3B& getBackGroundColor() const { return backGroundColor_; }
    void setBackGroundColor(const Color3B& color) { backGroundColor_ = color; }
    std::uint8_t getBackGroundColorOpacity() const { return backGroundColorOpacity_; }
    void setBackGroundColorOpacity(std::uint8_t opacity) { backGroundColorOpacity_ = opacity; }

    // Clipping
    bool isClippingEnabled() const override { return clippingEnabled_; }
    void setClippingEnabled(bool enabled) { clippingEnabled_ = enabled; }

    // The colour, then the picture, under the children.
    // With clipping on, the layout and its children draw only inside its rectangle (the box
    // around it when turned), within any clipping layout around it.
    void visit(Renderer& renderer, const AffineTransform& parentTransform) override;
    void draw(Renderer& renderer, const AffineTransform& transform) override;

protected:
    void describeLayout(std::string& text) const;

private:
    Picture backGroundImage_;
    RefPtr<Sprite> backGroundSprite_;
    BackGroundColorType backGroundColorType_ = BackGroundColorType::NONE;
    Color3B backGroundColor_;
    std::uint8_t backGroundColorOpacity_ = 255;
    bool clippingEnabled_ = false;
};

}  // namespace stage::ui
