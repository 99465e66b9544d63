// The child information card: picture, name, class, age and sex of one child of the account,
// and a six-ability chart that grows from its centre. Opened over the child choice page; back
// reloads the child list and rebuilds that page, edit opens the edit-child form. Main thread only.
#pragma once

#include <array>
#include <string>

#include "formkit/focus_ring.h"
#include "platform/stage/draw_node.h"
#include "platform/stage/event.h"
#include "platform/stage/layer.h"
#include "platform/stage/sprite.h"
#include "platform/stage/ui_text.h"
#include "platform/stage/ui_widget.h"
#include "shell/child_record.h"

namespace stage {
class HttpClient;
class HttpResponse;
}  // namespace stage

class KVPGetInfo : public stage::Layer {
public:
    // Autoreleased; null when the index is outside the account's child list (the card is not
    // shown) or init fails.
    static KVPGetInfo* create(int childIndex);

    KVPGetInfo() = default;
    ~KVPGetInfo() override;
    bool init(int childIndex);
    std::string getDescription() const override { return describeAs("KVPGetInfo"); }

    void requestHeadPicture();
    void requestChildList();
    void onHttpResponse(stage::HttpClient* client, stage::HttpResponse* response);

    // The focus stops in Tab order, numbered as currentFocus gives them.
    enum Stop { kNoStop = 0, kBackStop, kEditStop };
    int currentFocus() const { return ring_.currentFocus(); }
    void onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event* event)
    {
        ring_.onKeyPressed(code, event);
    }

    // The chart: axis lengths in the order rhythm, errorCorrection, accuracy, synchronization,
    // combo, expression; none (no chart drawn) when the level gives no positive scale.
    const std::array<float, 6>& getAxisLengths() const { return axisLengths_; }
    bool hasChart() const { return chartScale_ > 0; }
    stage::DrawNode* getChartNode() const { return chartNode_; }

private:
    void loadLayout();
    void fillCard(bool clearClassPanel);
    void buildChart();
    void growChart();
    void goBack();
    void openEditForm();
    void onRefreshInfo();

    stage::Node* root_ = nullptr;
    int chartRadius_ = 20;
    int childIndex_ = 0;
    std::array<float, 6> axisLengths_{};
    std::string levelText_;
    std::array<float, 6> abilityValues_{};
    std::array<bool, 6> pointShown_{};
    double chartScale_ = 0;
    stage::DrawNode* chartNode_ = nullptr;
    ChildRecord child_;
    stage::Sprite* headPicture_ = nullptr;
    stage::Node* backRing_ = nullptr;
    stage::Node* editRing_ = nullptr;
    stage::ui::Text* sexText_ = nullptr;
    stage::ui::Text* ageText_ = nullptr;
    stage::ui::Widget* backButton_ = nullptr;
    stage::ui::Widget* editButton_ = nullptr;
    stage::Node* namePanel_ = nullptr;
    stage::Node* classPanel_ = nullptr;
    std::string pictureKey_;
    FocusRing ring_;
};
