// The falling-notes game's screen: layout, its own buttons, the on-screen keys and the
// animations.
#include "play/game_layer.h"

#include "music/cell_draw.h"
#include "play/internal/layout_widgets.h"
#include "platform/stage/action_timeline.h"
#include "platform/stage/actions.h"
#include "platform/stage/animation.h"
#include "platform/stage/director.h"
#include "platform/stage/notification_center.h"
#include "platform/stage/particle_system.h"
#include "platform/stage/scene.h"
#include "platform/stage/sprite.h"
#include "platform/stage/ui_button.h"
#include "platform/stage/ui_helper.h"
#include "platform/stage/ui_text.h"
#include "shell/frame_animation.h"
#include "shell/game_manager.h"
#include "shell/loading_notices.h"
#include "shell/notice_names.h"

#include <algorithm>
#include <array>

using namespace layoutwidgets;

namespace {

using Phase = stage::ui::Widget::TouchEventType;

const std::string kPictures = "res/image/GVgameLayerImage/";

}  // namespace

// The layer is deleted if init fails; otherwise its ownership passes to the stage's autorelease
// handling.
GameLayer* GameLayer::create(const SongRecord& song)
{
    std::unique_ptr<GameLayer> layer(new GameLayer(song));
    if (!layer->init())
        return nullptr;
    return stage::autoreleased(std::move(layer));
}

bool GameLayer::init()
{
    if (!Layer::init())
        return false;
    CellDraw::loadGlyphSheets();
    // A missing layout skips the widget lookups; the later steps take whatever the widget members
    // held.
    if (stage::Node* root = addScreenLayout("res/csb/GameLayer"))
        findWidgets(root);
    initAnimations();
    initPianoKeys(m_panelKey, kLowestKey, kHighestKey);
    int failureCode = 0;
    // Widgets, animations and keys come before the song, so a refused song has already built the
    // screen.
    if (const std::string failure = loadSong(failureCode); !failure.empty())
        return refuseSong(failureCode, failure);
    openMidiDevices();
    initScoreRecords();
    // The controls need the widgets found and the song loaded, since the shared rows read both.
    initControls(buttonRows());
    // Selects the recordings and rewinds to the not-started state before the first accompaniment
    // starts.
    applySpeedChoice();
    startAccompaniment();
    stage::NotificationCenter::getInstance()->postNotification(kNoticeRemoveLoadingLayer);
    scheduleUpdate();
    // A game-state notice ends the game; onExit removes this observer.
    stage::NotificationCenter::getInstance()->addObserver(
        this, [this](stage::Ref*) { gameOver(); }, kNoticeGameState, nullptr);
    return true;
}

void GameLayer::findWidgets(stage::Node* root)
{
    stage::Node* panel = nodeIn(root, "Panel_1");
    // This game's combo bars grow, so the bars, riders and bar size are looked up.
    findPlayWidgets(panel, ComboBars::Grow);
    m_panelNote = nodeIn(panel, "Panel_note");
    stage::Node* background = nodeIn(panel, "background_1");
    m_lineBlink = nodeIn(background, "Sprite_heng");
    m_startAnimation = nodeIn(background, "Sprite_animation");
    m_restartButton = widgetIn(m_pausePanel, "Button_restart");
    m_fingersButton = widgetIn(m_pausePanel, "Button_showNum");
    m_muteButton = dynamic_cast<stage::ui::Button*>(widgetIn(m_pausePanel, "Button_muteObbligato"));
    m_muteSprite = nodeIn(m_pausePanel, "Sprite_muteObbligato");
    // These lists decide which controls showSoundModeControls shows in each sound mode.
    m_midiOnly = {m_slowButton, m_resetSpeedButton, m_fastButton};
    m_audioOnly = {m_normalSpeedButton, m_slowSpeedButton, m_muteSprite};
    m_scoreText = dynamic_cast<stage::ui::Text*>(widgetIn(m_scoreBoard, "Text_grade"));
    // The fingers button starts lit; refreshButtons relights it from m_showFingers.
    setHighlighted(m_fingersButton, true);
}

void GameLayer::onEnterTransitionDidFinish()
{
    Layer::onEnterTransitionDidFinish();
    // The water animation comes from the cache that initAnimations fills; without it the bar fills
    // stay still.
    stage::Animation* water = stage::AnimationCache::getInstance()->getAnimation("combo_water");
    if (!water)
        return;
    for (stage::Node* bar : {nodeIn(m_comboBars[0], "Combo_left"), nodeIn(m_comboBars[1], "Combo_right")}) {
        if (bar)
            bar->runAction(stage::RepeatForever::create(stage::Animate::create(water)));
    }
}

void GameLayer::onExit()
{
    Layer::onExit();
    // After exit no game-state notice reaches this layer.
    stage::NotificationCenter::getInstance()->removeAllObservers(this);
    GameManager::getInstance()->setGameRunning(false);
}

// ---- Animations and particle nodes

void GameLayer::initAnimations()
{
    AnimationHelper::toggleInstance();
    struct FrameAnimation {
        const char* name;
        const char* prefix;
        int frames;
        float delay;
    };
    // Each entry is the cached name, the frame file prefix, the frame count and the delay per
    // frame: soundkey runs 13 frames at 0.07 s, about 0.9 s.
    static constexpr FrameAnimation kAnimations[] = {
        {"combo_wave", "res/animation/zhenDonghua/gamelayercombo_wave/combo_wave", 9, 0.05f},
        {"soundkey", "res/animation/zhenDonghua/soundkey/soundkey", 13, 0.07f},
        {"PinkNoteClick", "res/animation/zhenDonghua/gamelayer_click/gamelayer_click", 13, 0.05f},
        {"BlueNoteClick", "res/animation/zhenDonghua/gamelayer_click_blue/gamelayer_click_blue", 13, 0.05f},
        {"combo_water", "res/animation/zhenDonghua/gamelayercombo_water/combo_water", 12, 0.05f},
    };
    for (const FrameAnimation& animation : kAnimations)
        createAnimation(animation.name, animation.prefix, animation.frames, animation.delay, false);
    // Ten hidden effect nodes, each holding up to three endless hit emitters, are added to the
    // note panel and kept in m_particleNodes.
    for (int index = 0; index < 10; ++index) {
        stage::Node* node = stage::Node::create();
        for (int kind = 1; kind <= 3; ++kind) {
            auto* particles = stage::ParticleSystemQuad::create(
                "res/animation/lizi_animation/gamelayer/doubleHit" + std::to_string(kind) + ".plist");
            if (!particles)
                continue;
            particles->setPosition(node->getContentSize().width / 2, node->getContentSize().height / 2);
            particles->setDuration(stage::ParticleSystemQuad::DURATION_INFINITY);
            node->addChild(particles);
        }
        node->setVisible(false);
        // Each of these effect nodes is tagged 99.
        node->setTag(99);
        node->setPosition(0, 0);
        if (m_panelNote)
            m_panelNote->addChild(node, kEffectsOrder);
        m_particleNodes.push_back(node);
    }
}

void GameLayer::playSoundKeyAnimation()
{
    stage::Animation* soundKey = stage::AnimationCache::getInstance()->getAnimation("soundkey");
    // Without the sprite or the cached animation nothing plays and the line does not start
    // blinking.
    if (!m_startAnimation || !soundKey)
        return;
    m_startAnimation->setVisible(true);
    m_startAnimation->runAction(stage::Sequence::create(
        {stage::Animate::create(soundKey), stage::CallFunc::create([this] {
             m_startAnimation->setVisible(false);
             if (!m_lineBlink)
                 return;
             // The line's earlier actions stop first, so replaying does not stack blinks; it then
             // fades out and back in over two seconds each, forever.
             m_lineBlink->stopAllActions();
             m_lineBlink->setOpacity(255);
             m_lineBlink->setVisible(true);
             m_lineBlink->runAction(stage::RepeatForever::create(
                 stage::Sequence::create({stage::FadeTo::create(2, 0), stage::FadeTo::create(2, 255)})));
         })}));
}

// ---- Buttons

std::vector<GameBase::ButtonRow> GameLayer::buttonRows()
{
    // Each table gives the new hand mode for the current one, indexed by the current mode's value.
    const auto swapHands = [this](std::array<HandMode, 4> swap) {
        return [this, swap] {
            m_handMode = swap[static_cast<std::size_t>(m_handMode)];
            refreshButtons();
        };
    };
    // Restart, loop, reset speed, fingers, mute and the speed steps; the mute and auto buttons act
    // only in MIDI mode.
    return {
        {m_restartButton, Acts::Always, Touch::Tap, [this] { restart(); }},
        {m_loopButton, Acts::Always, Touch::Tap,
         [this] {
             m_loop = !m_loop;
             refreshButtons();
         }},
        {m_resetSpeedButton, Acts::Always, Touch::Tap, [this] { setSpeed(m_baseSpeed); }},
        {m_fingersButton, Acts::Always, Touch::Tap,
         [this] {
             // Only the fingering sprites of notes in m_waiting change at once.
             m_showFingers = !m_showFingers;
             for (const auto& note : m_waiting) {
                 if (note->fingerSprite())
                     note->fingerSprite()->setVisible(m_showFingers);
             }
             refreshButtons();
         }},
        {m_muteButton, Acts::MidiOnly, Touch::Tap,
         [this] {
             // Each press moves the voice mode one step round: All, then OnlyPlayTracks, then
             // AllButPlayTracks, then All again.
             m_voiceMode = m_voiceMode == VoiceMode::All    ? VoiceMode::OnlyPlayTracks
                 : m_voiceMode == VoiceMode::OnlyPlayTracks ? VoiceMode::AllButPlayTracks
                                                            : VoiceMode::All;
             refreshButtons();
         }},
        {m_leftAutoButton, Acts::MidiOnly, Touch::Tap,
         swapHands({HandMode::Both, HandMode::Neither, HandMode::Right, HandMode::Left})},
        {m_rightAutoButton, Acts::MidiOnly, Touch::Tap,
         swapHands({HandMode::Neither, HandMode::Both, HandMode::Left, HandMode::Right})},
        {m_slowButton, Acts::Always, Touch::HoldClickFirst, [this] { stepSpeed(-1); }},
        {m_fastButton, Acts::Always, Touch::HoldClickFirst, [this] { stepSpeed(1); }},
    };
}

// The song again from its start at once, with the speed and recordings in force.
void GameLayer::restart()
{
    // Loop is turned off, the song rewinds to not started, and togglePlay then starts it at once.
    m_loop = false;
    rewindNotStarted();
    togglePlay();
}

void GameLayer::refreshButtons()
{
    // The shared refresh runs first; this adds the mode buttons' light, the hand buttons and the
    // mute picture.
    GameBase::refreshButtons();
    setHighlighted(m_midiModeButton, m_midiMode);
    setHighlighted(m_audioModeButton, !m_midiMode);
    // The hand buttons are shown only in MIDI mode, where their rows act.
    showNode(m_leftAutoButton, m_midiMode);
    showNode(m_rightAutoButton, m_midiMode);
    if (m_muteButton) {
        const std::string picture = kPictures +
            (m_voiceMode == VoiceMode::OnlyPlayTracks         ? "gamelayer_mute_touch.png"
                 : m_voiceMode == VoiceMode::AllButPlayTracks ? "gamelayer_mutepiano_touch.png"
                                                              : "gamelayer_mute.png");
        // The same picture serves as both the normal and the pressed texture, so the button shows
        // the voice mode and no press.
        m_muteButton->loadTextures(picture, picture);
    }
    setHighlighted(m_fingersButton, m_showFingers);
}
