// The first screen after a child is chosen: an animated title page whose start button leads
// to the mode choice and whose back button returns to the child choice over the login page.
#pragma once

#include "platform/stage/event.h"
#include "platform/stage/layer.h"
#include "platform/stage/ui_widget.h"

class GVHomePageLayer : public stage::Layer {
public:
    // Autoreleased; null when init fails (the layout is missing).
    static GVHomePageLayer* create();

    GVHomePageLayer() = default;
    bool init() override;
    void onEnterTransitionDidFinish() override;
    // Empties the animation, sprite-frame and texture caches, so the home page's pictures go
    // before the next screen loads its own.
    void onExit() override;
    std::string getDescription() const override { return describeAs("GVHomePageLayer"); }

private:
    void onStartTouched(stage::Ref* sender, stage::ui::Widget::TouchEventType type);
    void onBackTouched(stage::Ref* sender, stage::ui::Widget::TouchEventType type);
    void onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event* event);
    // Both leave the page once: later presses, taps and keys do nothing.
    void openModeChoice();
    void openChildChoice();

    stage::ui::Widget* backButton_ = nullptr;
    bool leaving_ = false;
};
