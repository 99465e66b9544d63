// The two-step introduction over the login page on the first start: a tap fades the second
// picture ("language") in over the first ("server"); a tap after the fade closes the page.
#pragma once

#include "platform/stage/layer.h"
#include "platform/stage/ui_widget.h"

class KVPBootPage : public stage::Layer {
public:
    // Autoreleased; null when init fails.
    static KVPBootPage* create();

    KVPBootPage() = default;
    bool init() override;
    std::string getDescription() const override;

private:
    void onPanelTouched(stage::Ref* sender, stage::ui::Widget::TouchEventType type);

    stage::ui::Widget* panel_ = nullptr;
    stage::Node* server_ = nullptr;
    stage::Node* language_ = nullptr;
    // 1: first picture, the next tap starts the change; 0: fading, taps ignored; 2: the next tap closes.
    int m_step = 1;
};
