// The screen that ends a game: the grade picture chosen by accuracy, the score, the counts of
// perfect, good, bad and missed notes and a six-axis chart of the ability rates; back and home
// lead to the home page, choose music to the list the song came from, restart to the same game
// with the same song, and Escape to the home page. Screens are reached through the registry.
#pragma once

#include "platform/stage/event.h"
#include "platform/stage/layer.h"
#include "shell/score_record.h"

#include <array>
#include <string>

class GVSIngleGameOverLayer : public stage::Layer {
public:
    // Shows a copy of the record. Autoreleased; null when init fails.
    static GVSIngleGameOverLayer* create(const ScoreRecord& record);
    bool init() override;

    // "res/image/GVSIngleGameOverLayer/jiesuan-<grade>.png", sss at 100 down to f below 65.
    static std::string gradePicture(float accuracy);
    // The chart's six corners in the chart node, rate3 straight up and then clockwise: rate6,
    // rate2, rate1 (straight down), rate5, rate4. 27 pixels from the centre at 0, 135 at 100.
    static std::array<stage::Vec2, 6> chartCorners(const ScoreRecord& record);
    static stage::Vec2 chartCentre();

    const ScoreRecord& result() const { return m_result; }
    stage::Node* chartNode() const { return m_chartNode; }

private:
    explicit GVSIngleGameOverLayer(const ScoreRecord& record)
        : m_result(record)
    {
    }

    void buildScreen();
    void drawAbilityChart();
    void goHome();
    void chooseMusic();
    void restart(stage::Ref* button);
    void onKey(stage::EventKeyboard::KeyCode key, stage::Event* event);

    stage::Node* m_chartNode = nullptr;
    ScoreRecord m_result;
};
