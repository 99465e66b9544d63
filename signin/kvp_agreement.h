// The user agreement: one tall picture in a scroll view over the registration form, scrolled
// with the wheel and the arrow keys, closed with its back button or Escape. The picture is in
// the page's language ("agreementTextImage.png" in Chinese, "agreementTextImageEn.png" in
// English); a bobbing mark at the board's foot shows while more of it lies below the view.
#pragma once

#include "platform/stage/event.h"
#include "platform/stage/layer.h"
#include "platform/stage/ui_scroll_view.h"
#include "platform/stage/ui_widget.h"

class KVPAgreement : public stage::Layer {
public:
    static KVPAgreement* create();

    KVPAgreement() = default;
    bool init() override;
    std::string getDescription() const override { return describeAs("KVPAgreement"); }

    // The kept position, 0 to 95 percent; the view shows one step further.
    float getScrollPercent() const { return scrollPercent_; }
    // One wheel notch or arrow key: 10000 / the picture's height, in percent.
    float getStep() const { return step_; }
    // More of the agreement lies below the view's bottom edge than the picture's blank foot.
    bool hasMoreBelow() const;

private:
    void scrollBy(float steps);
    void close();

    stage::ui::ScrollView* view_ = nullptr;
    stage::ui::Widget* back_ = nullptr;
    stage::Node* moreBelow_ = nullptr;
    float scrollPercent_ = 0;
    float step_ = 0;
};
