// CheckBox: a widget that flips between selected and not selected when a touch ends on it,
// then tells its event listener which way it went (selected 0, unselected 1). Setting the
// state from code sends no event.
#pragma once

#include <functional>
#include <string>

#include "platform/stage/sprite.h"
#include "platform/stage/ui_widget.h"

namespace stage::ui {

class CheckBox : public Widget {
public:
    enum class EventType { SELECTED = 0, UNSELECTED = 1 };
    using EventCallback = std::function<void(Ref*, EventType)>;

    CheckBox();
    static CheckBox* create();
    bool init() override;
    std::string getDescription() const override;

    // Pictures: the box, the box when selected, the cross shown over it when selected, and
    // their disabled forms.
    void loadTextures(const std::string& background, const std::string& backgroundSelected,
                      const std::string& cross, const std::string& backgroundDisabled,
                      const std::string& crossDisabled, TextureResType type = TextureResType::LOCAL);
    const Picture& getBackgroundPicture() const { return background_; }
    const Picture& getBackgroundSelectedPicture() const { return backgroundSelected_; }
    const Picture& getCrossPicture() const { return cross_; }
    const Picture& getBackgroundDisabledPicture() const { return backgroundDisabled_; }
    const Picture& getCrossDisabledPicture() const { return crossDisabled_; }

    // State
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    void addEventListener(EventCallback callback) { eventCallback_ = std::move(callback); }

    // The box for the state, then the cross while selected; the disabled forms while not bright.
    void draw(Renderer& renderer, const AffineTransform& transform) override;

protected:
    Size getNaturalSize() const override { return pictureSize(backgroundSprite_.get()); }
    void releaseUpEvent() override;

private:
    Picture background_;
    Picture backgroundSelected_;
    Picture cross_;
    Picture backgroundDisabled_;
    Picture crossDisabled_;
    RefPtr<Sprite> backgroundSprite_;
    RefPtr<Sprite> backgroundSelectedSprite_;
    RefPtr<Sprite> crossSprite_;
    RefPtr<Sprite> backgroundDisabledSprite_;
    RefPtr<Sprite> crossDisabledSprite_;
    bool selected_ = false;
    EventCallback eventCallback_;
};

}  // namespace stage::ui
