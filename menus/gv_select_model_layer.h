// The mode choice: course, free play and a third card on the rotating card menu, the mode
// used last in front. Tapping the front card or pressing Enter bounces it and opens its mode.
#pragma once

#include "platform/stage/event.h"
#include "platform/stage/layer.h"
#include "platform/stage/ui_widget.h"

class RotateMenu;

class GVSelectModelLayer : public stage::Layer {
public:
    // Card tags.
    static constexpr int kCourseCard = 10;
    static constexpr int kFreePlayCard = 11;
    static constexpr int kThirdCard = 12;

    // Autoreleased; null when init fails (the layout is missing).
    static GVSelectModelLayer* create();

    GVSelectModelLayer() = default;
    bool init() override;
    std::string getDescription() const override { return describeAs("GVSelectModelLayer"); }

    RotateMenu* getMenu() const { return menu_; }
    // The action of every card: bounces the front card's picture, then openChosenMode.
    void onCardChosen();
    // Opens the mode of the front card: course list or free play; the third card stays.
    void openChosenMode();

private:
    void onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event* event);
    // Back to the home page in a plain scene, once.
    void openHomePage();
    // From here on the page takes no touches, keys or bounces: its scene is being replaced.
    void leave();

    RotateMenu* menu_ = nullptr;
    bool bouncing_ = false;
    bool leaving_ = false;
};
