/*
 * Shows the result screen after a song. It loads the layout, shows the grade picture for the
 * accuracy and the hit counts, and draws a six-cornered ability chart from the record's six rates.
 * Its buttons lead home, back to the song list the song came from, or into a fresh game of the
 * same song. A keyboard listener takes every key press and turns Escape into the home button.
 */
#include "play/game_over_layer.h"

#include "platform/stage/cs_loader.h"
#include "platform/stage/director.h"
#include "platform/stage/draw_node.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/event_listener.h"
#include "platform/stage/log.h"
#include "platform/stage/scene.h"
#include "platform/stage/ui_helper.h"
#include "platform/stage/ui_image_view.h"
#include "platform/stage/ui_text.h"
#include "shell/game_manager.h"
#include "shell/gv_scene.h"
#include "shell/kvp_login_manager.h"
#include "shell/screen_makers.h"
#include "shell/triangulate_polygon.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

const std::string kClickSound = "res/audio/Buttonclick.mp3";
constexpr float kChartRadius = 135;
constexpr float kChartInnerRadius = 27;
constexpr int kCoursePractice = 3;  // the song was chosen from the course list

void playClick()
{
    KVPLoginManager::getInstance()->getPlayEffect()->play(kClickSound);
}

// Replaces the running scene with a new one holding the screen; nothing changes when the
// screen cannot be made (its maker logs why).
void showScreen(stage::Scene* scene, stage::Layer* screen)
{
    if (!screen || !scene)
        return;
    scene->addChild(screen);
    stage::Director::getInstance()->replaceScene(scene);
}

void setNumber(stage::Node* parent, const std::string& name, int value)
{
    // When no Text widget of that name is under the parent, the number is not shown and the
    // layout's own text stays.
    if (auto* text = dynamic_cast<stage::ui::Text*>(stage::ui::Helper::seekWidgetByName(parent, name)))
        text->setString(std::to_string(value));
}

}  // namespace

GVSIngleGameOverLayer* GVSIngleGameOverLayer::create(const ScoreRecord& record)
{
    // If init fails, the unique_ptr deletes the layer and the caller gets null; otherwise the
    // layer is handed to stage::autoreleased.
    std::unique_ptr<GVSIngleGameOverLayer> layer(new GVSIngleGameOverLayer(record));
    if (!layer->init())
        return nullptr;
    return stage::autoreleased(std::move(layer));
}

bool GVSIngleGameOverLayer::init()
{
    if (!Layer::init())
        return false;
    buildScreen();
    auto* keys = stage::EventListenerKeyboard::create();
    keys->onKeyPressed = [this](stage::EventKeyboard::KeyCode key, stage::Event* event) {
        onKey(key, event);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    return true;
}

// Exactly 100 gives "sss". Otherwise the table is scanned from the highest threshold and the first
// one the accuracy reaches wins, e.g. 87.5 passes 95 and 90 and stops at 85, giving "a"; below 65
// gives "f". The table must stay in descending order.
std::string GVSIngleGameOverLayer::gradePicture(float accuracy)
{
    static constexpr std::pair<float, const char*> kGrades[] = {
        {95, "ss"}, {90, "s"}, {85, "a"}, {80, "b"}, {75, "c"}, {70, "d"}, {65, "e"},
    };
    const std::string folder = "res/image/GVSIngleGameOverLayer/jiesuan-";
    if (accuracy == 100)
        return folder + "sss.png";
    for (const auto& [lowest, grade] : kGrades) {
        if (accuracy >= lowest)
            return folder + grade + ".png";
    }
    return folder + "f.png";
}

stage::Vec2 GVSIngleGameOverLayer::chartCentre()
{
    // x is cos 30° × 135 ≈ 116.9 and y is 135, so a hexagon of radius 135 with corners straight up
    // and down fits inside the node's positive quadrant.
    return {static_cast<float>(std::cos(std::numbers::pi / 6) * kChartRadius), kChartRadius};
}

std::array<stage::Vec2, 6> GVSIngleGameOverLayer::chartCorners(const ScoreRecord& record)
{
    // A rate of 0 puts its corner 27 pixels out and a rate of 100 puts it 135 out; e.g. 50 gives
    // 50/100 × 135 × 4/5 + 27 = 81.
    const auto radius = [](float rate) { return rate / 100 * kChartRadius * 4 / 5 + kChartInnerRadius; };
    const auto c = static_cast<float>(std::cos(std::numbers::pi / 6));
    const auto s = static_cast<float>(std::sin(std::numbers::pi / 6));
    const float r1 = radius(record.rate1);
    const float r2 = radius(record.rate2);
    const float r3 = radius(record.rate3);
    const float r4 = radius(record.rate4);
    const float r5 = radius(record.rate5);
    const float r6 = radius(record.rate6);
    const stage::Vec2 centre = chartCentre();
    // The corners go clockwise from the top: rate3, rate6, rate2, rate1 (bottom), rate5, rate4.
    // The side corners sit 30° off the horizontal. The triangulation reads them as one outline, so
    // this order matters.
    return {centre + stage::Vec2(0, r3),
            centre + stage::Vec2(r6 * c, r6 * s),
            centre + stage::Vec2(r2 * c, -r2 * s),
            centre + stage::Vec2(0, -r1),
            centre + stage::Vec2(-r5 * c, -r5 * s),
            centre + stage::Vec2(-r4 * c, r4 * s)};
}

void GVSIngleGameOverLayer::buildScreen()
{
    const std::string file = languageLayoutFile("csb/GVSIngleGameOverLayer");
    stage::Node* root = stage::CSLoader::createNode(file);
    if (!root) {
        stage::log("result screen: no layout %s", file.c_str());
        return;
    }
    // The root is added before the panel lookups, so a layout without Panel_main still shows, but
    // none of its buttons are wired.
    addChild(root);
    // The outcome in the log too, for runs without eyes on the window.
    stage::log("result screen: accuracy %.1f, %s", static_cast<double>(m_result.accuracy),
               gradePicture(m_result.accuracy).c_str());
    stage::Node* panel = stage::ui::Helper::seekWidgetByName(root, "Panel_main");
    if (!panel)
        return;
    if (auto* grade =
            dynamic_cast<stage::ui::ImageView*>(stage::ui::Helper::seekWidgetByName(panel, "Image_rate")))
        grade->loadTexture(gradePicture(m_result.accuracy));
    // Each action runs only when a touch ends on the button. A button missing from the layout is
    // skipped without notice.
    const auto onEnded = [panel](const char* name, std::function<void(stage::Ref*)> action) {
        auto* button = stage::ui::Helper::seekWidgetByName(panel, name);
        if (!button)
            return;
        button->addTouchEventListener([action](stage::Ref* sender, stage::ui::Widget::TouchEventType type) {
            if (type == stage::ui::Widget::TouchEventType::ENDED)
                action(sender);
        });
    };
    onEnded("Button_back", [this](stage::Ref*) { goHome(); });
    onEnded("Button_gohome", [this](stage::Ref*) { goHome(); });
    onEnded("Button_chooseMusci", [this](stage::Ref*) { chooseMusic(); });
    onEnded("Button_restart", [this](stage::Ref* button) { restart(button); });
    // Without Sprite_bottom, the counts and the chart are left undrawn.
    stage::Node* bottom = panel->seekByName("Sprite_bottom");
    if (!bottom)
        return;
    m_chartNode = bottom->getChildByName("liuwei");
    // Text_rate receives the score.
    setNumber(bottom, "Text_rate", m_result.score);
    setNumber(bottom, "Text_perfect", m_result.perfectCount);
    setNumber(bottom, "Text_good", m_result.goodCount);
    setNumber(bottom, "Text_miss", m_result.missCount);
    setNumber(bottom, "Text_bad", m_result.badCount);
    drawAbilityChart();
}

void GVSIngleGameOverLayer::drawAbilityChart()
{
    if (!m_chartNode)
        return;
    auto* chart = stage::DrawNode::create(2);
    chart->setName("chart");
    m_chartNode->addChild(chart);
    const std::array<stage::Vec2, 6> corners = chartCorners(m_result);
    std::vector<stage::Vec2> triangles;
    triangulatePolygon({corners.begin(), corners.end()}, triangles);
    chart->clear();
    const stage::Color4F fill(0.0667f, 0.8706f, 0.8235f, 0.77f);
    // The triangulation gives a flat list with three points per triangle. Leftover points that
    // make no whole triangle are not drawn.
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
        chart->drawTriangle(triangles[i], triangles[i + 1], triangles[i + 2], fill);
}

void GVSIngleGameOverLayer::goHome()
{
    playClick();
    showScreen(stage::Scene::create(), makeScreen(screenMakers().homePage, "homePage"));
}

void GVSIngleGameOverLayer::chooseMusic()
{
    playClick();
    // Songs chosen from the course list (practice 3) return to the course list, and all others
    // return to the free-play list. This screen goes into a GVScene, while the others use a plain
    // Scene.
    stage::Layer* list = m_result.song.practice == kCoursePractice
        ? makeScreen(screenMakers().courseList, "courseList", true)
        : makeScreen(screenMakers().freePlayList, "freePlayList");
    showScreen(GVScene::create(), list);
}

void GVSIngleGameOverLayer::restart(stage::Ref* button)
{
    // The restart button is disabled so further touches before the scene changes are ignored.
    if (auto* widget = dynamic_cast<stage::ui::Widget*>(button))
        widget->setTouchEnabled(false);
    const SongRecord song = m_result.song;
    // staffGame 0 starts the falling-notes game, and any other value starts the staff game.
    stage::Layer* game = song.staffGame == 0
        ? makeScreen(screenMakers().fallingNotesGame, "fallingNotesGame", song)
        : makeScreen(screenMakers().staffGame, "staffGame", song);
    showScreen(stage::Scene::create(), game);
}

void GVSIngleGameOverLayer::onKey(stage::EventKeyboard::KeyCode key, stage::Event* event)
{
    // Every key press stops here, so other keyboard listeners never see it while this screen
    // listens. Only Escape acts.
    event->stopPropagation();
    if (key == stage::EventKeyboard::KeyCode::KEY_ESCAPE)
        goHome();
}
