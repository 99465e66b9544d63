// Button: a widget with a normal, a pressed and a disabled picture and an optional title.
// It takes touches from the start; the pressed picture shows while the finger is on it, the
// disabled one while it is not bright.
#pragma once

#include <string>

#include "platform/stage/label.h"
#include "platform/stage/sprite.h"
#include "platform/stage/ui_widget.h"

namespace stage::ui {

class Button : public Widget {
public:
    Button();
    static Button* create();
    // Empty names leave that picture out.
    static Button* create(const std::string& normal, const std::string& pressed = "",
                          const std::string& disabled = "", TextureResType type = TextureResType::LOCAL);
    bool init() override;
    bool init(const std::string& normal, const std::string& pressed, const std::string& disabled,
              TextureResType type);
    std::string getDescription() const override;

    // Pictures
    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled = "",
                      TextureResType type = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& name, TextureResType type = TextureResType::LOCAL);
    const Picture& getNormalPicture() const { return normal_; }
    const Picture& getPressedPicture() const { return pressed_; }
    const Picture& getDisabledPicture() const { return disabled_; }
    // The picture for the present state (normal when the state has none).
    const Picture& getShownPicture() const;

    // Title
    const std::string& getTitleText() const { return titleText_; }
    void setTitleText(const std::string& text);
    const Color3B& getTitleColor() const { return titleColor_; }
    void setTitleColor(const Color3B& color) { titleColor_ = color; }
    float getTitleFontSize() const { return titleFontSize_; }
    void setTitleFontSize(float size);
    const std::string& getTitleFontName() const { return titleFontName_; }
    void setTitleFontName(const std::string& name);
    // The label that draws the title (null without a title); centred again when the title or
    // the button's size changes, so a place given to it holds until then.
    Label* getTitleRenderer() const { return titleLabel_.get(); }

    void draw(Renderer& renderer, const AffineTransform& transform) override;

    // Pressed zoom: the picture grows by the zoom scale while pressed (a look only).
    bool isPressedActionEnabled() const { return pressedActionEnabled_; }
    void setPressedActionEnabled(bool enabled) { pressedActionEnabled_ = enabled; }
    float getZoomScale() const { return zoomScale_; }
    void setZoomScale(float scale) { zoomScale_ = scale; }

protected:
    // The normal picture's size, grown to hold the title.
    Size getNaturalSize() const override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;

private:
    enum class Look { NORMAL, PRESSED, DISABLED };

    void refreshTitle();

    Picture normal_;
    Picture pressed_;
    Picture disabled_;
    RefPtr<Sprite> normalSprite_;
    RefPtr<Sprite> pressedSprite_;
    RefPtr<Sprite> disabledSprite_;
    RefPtr<Label> titleLabel_;
    Look look_ = Look::NORMAL;
    std::string titleText_;
    Color3B titleColor_;
    float titleFontSize_ = 14;
    std::string titleFontName_;
    bool pressedActionEnabled_ = false;
    float zoomScale_ = 0.1f;
};

}  // namespace stage::ui
