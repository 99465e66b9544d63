// The falling-notes game's screen: layout, buttons, held speed buttons, the on-screen keys, the
// computer keyboard, the time display, the song-name marquee and the animations.
#include "play/game_layer.h"

#include "music/cell_draw.h"
#include "play/internal/layout_widgets.h"
#include "platform/stage/action_timeline.h"
#include "platform/stage/actions.h"
#include "platform/stage/animation.h"
#include "platform/stage/audio_engine.h"
#include "platform/stage/director.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/event_listener.h"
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

using namespace layoutwidgets;

namespace {

using Phase = stage::ui::Widget::TouchEventType;

const std::string kPictures = "res/image/GVgameLayerImage/";

}  // namespace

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
    if (stage::Node* root = addScreenLayout("res/csb/GameLayer"))
        findWidgets(root);
    initAnimations();
    initPianoKeys(m_panelKey, kLowestKey, kHighestKey);
    int failureCode = 0;
    if (const std::string failure = loadSong(failureCode); !failure.empty())
        return refuseSong(failureCode, failure);
    openMidiDevices();
    initScoreRecords();
    initButtons();
    initKeyboard();
    applySpeedChoice();
    startAccompaniment();
    stage::NotificationCenter::getInstance()->postNotification(kNoticeRemoveLoadingLayer);
    scheduleUpdate();
    stage::NotificationCenter::getInstance()->addObserver(
        this, [this](stage::Ref*) { gameOver(); }, kNoticeGameState, nullptr);
    return true;
}

void GameLayer::findWidgets(stage::Node* root)
{
    stage::Node* panel = nodeIn(root, "Panel_1");
    m_panelKey = nodeIn(panel, "Panel_key");
    m_panelNote = nodeIn(panel, "Panel_note");
    stage::Node* background = nodeIn(panel, "background_1");
    m_lineBlink = nodeIn(background, "Sprite_heng");
    m_startAnimation = nodeIn(background, "Sprite_animation");
    stage::Node* topBar = nodeIn(panel, "Panel_button");
    m_pausePanel = nodeIn(panel, "Panel_midiAndAudio");
    m_midiSpeedBoard = nodeIn(m_pausePanel, "new_Sprite_midibg");
    m_audioSpeedBoard = nodeIn(m_pausePanel, "new_Sprite_audiobg");
    m_pausePlayButton = widgetIn(m_pausePanel, "Button_play");
    m_playButton = widgetIn(topBar, "Button_play");
    m_restartButton = widgetIn(m_pausePanel, "Button_restart");
    m_overButton = widgetIn(m_pausePanel, "Button_over");
    m_midiModeButton = widgetIn(m_pausePanel, "Button_changeMidi");
    m_audioModeButton = widgetIn(m_pausePanel, "Button_changeAudio");
    m_loopButton = widgetIn(m_pausePanel, "Button_loop");
    m_fingersButton = widgetIn(m_pausePanel, "Button_showNum");
    m_muteButton = dynamic_cast<stage::ui::Button*>(widgetIn(m_pausePanel, "Button_muteObbligato"));
    m_muteSprite = nodeIn(m_pausePanel, "Sprite_muteObbligato");
    m_leftAutoButton = widgetIn(topBar, "Button_leftAuto");
    m_rightAutoButton = widgetIn(topBar, "Button_rightAuto");
    m_metronomeButton = widgetIn(topBar, "Button_metronome");
    m_slowButton = widgetIn(m_midiSpeedBoard, "Button_slow");
    m_resetSpeedButton = widgetIn(m_midiSpeedBoard, "Button_reset");
    m_fastButton = widgetIn(m_midiSpeedBoard, "Button_acc");
    m_speedText = dynamic_cast<stage::ui::Text*>(widgetIn(m_midiSpeedBoard, "Text_speed"));
    findClock(topBar);
    m_slowSpeedButton = widgetIn(m_audioSpeedBoard, "Button_slowSpeed");
    m_normalSpeedButton = widgetIn(m_audioSpeedBoard, "Button_normalSpeed");
    m_midiOnly = {m_slowButton, m_resetSpeedButton, m_fastButton};
    m_audioOnly = {m_normalSpeedButton, m_slowSpeedButton, m_muteSprite};
    m_scoreBoard = nodeIn(panel, "game_bg");
    m_scoreText = dynamic_cast<stage::ui::Text*>(widgetIn(m_scoreBoard, "Text_grade"));
    m_comboLeft = nodeIn(panel, "Panel_combo_left");
    m_comboRight = nodeIn(panel, "Panel_combo_right");
    for (const char* name :
         {"Particle_combo_left", "Particle_combo_right", "Particle_move_left", "Particle_move_right"})
        m_comboParticles.push_back(nodeIn(panel, name));
    for (const char* name : {"Sprite_combow_left", "Sprite_combow_right"})
        m_comboGlows.push_back(nodeIn(panel, name));
    setHighlighted(m_fingersButton, true);
}

void GameLayer::onEnterTransitionDidFinish()
{
    Layer::onEnterTransitionDidFinish();
    stage::Animation* water = stage::AnimationCache::getInstance()->getAnimation("combo_water");
    if (!water)
        return;
    for (stage::Node* bar : {nodeIn(m_comboLeft, "Combo_left"), nodeIn(m_comboRight, "Combo_right")}) {
        if (bar)
            bar->runAction(stage::RepeatForever::create(stage::Animate::create(water)));
    }
}

void GameLayer::onExit()
{
    Layer::onExit();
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
    static constexpr FrameAnimation kAnimations[] = {
        {"combo_wave", "res/animation/zhenDonghua/gamelayercombo_wave/combo_wave", 9, 0.05f},
        {"soundkey", "res/animation/zhenDonghua/soundkey/soundkey", 13, 0.07f},
        {"PinkNoteClick", "res/animation/zhenDonghua/gamelayer_click/gamelayer_click", 13, 0.05f},
        {"BlueNoteClick", "res/animation/zhenDonghua/gamelayer_click_blue/gamelayer_click_blue", 13, 0.05f},
        {"combo_water", "res/animation/zhenDonghua/gamelayercombo_water/combo_water", 12, 0.05f},
    };
    for (const FrameAnimation& animation : kAnimations)
        createAnimation(animation.name, animation.prefix, animation.frames, animation.delay, false);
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
    if (!m_startAnimation || !soundKey)
        return;
    m_startAnimation->setVisible(true);
    m_startAnimation->runAction(stage::Sequence::create(
        {stage::Animate::create(soundKey), stage::CallFunc::create([this] {
             m_startAnimation->setVisible(false);
             if (!m_lineBlink)
                 return;
             m_lineBlink->stopAllActions();
             m_lineBlink->setOpacity(255);
             m_lineBlink->setVisible(true);
             m_lineBlink->runAction(stage::RepeatForever::create(
                 stage::Sequence::create({stage::FadeTo::create(2, 0), stage::FadeTo::create(2, 255)})));
         })}));
}

// ---- The computer keyboard

void GameLayer::initKeyboard()
{
    auto* keys = stage::EventListenerKeyboard::create();
    keys->onKeyPressed = [this](stage::EventKeyboard::KeyCode key, stage::Event*) {
        if (key == stage::EventKeyboard::KeyCode::KEY_ESCAPE)
            gameOver();
        else if (key == stage::EventKeyboard::KeyCode::KEY_ENTER)
            togglePlay();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
}

// ---- Buttons

void GameLayer::initButtons()
{
    const auto onEnded = [this](stage::ui::Widget* button, std::function<void()> action) {
        if (!button)
            return;
        button->addTouchEventListener([this, action](stage::Ref*, Phase phase) {
            if (phase != Phase::ENDED)
                return;
            playClick();
            action();
        });
    };
    onEnded(m_pausePlayButton, [this] { togglePlay(); });
    if (m_playButton) {
        m_playButton->addTouchEventListener([this](stage::Ref*, Phase phase) {
            if (phase == Phase::CANCELED) {
                setHighlighted(m_playButton, !m_paused);
            } else if (phase == Phase::ENDED) {
                playClick();
                togglePlay();
            }
        });
    }
    onEnded(m_restartButton, [this] { restart(); });
    onEnded(m_overButton, [this] {
        unscheduleUpdate();
        gameOver();
    });
    onEnded(m_midiModeButton, [this] { toggleSoundMode(); });
    onEnded(m_audioModeButton, [this] { toggleSoundMode(); });
    onEnded(m_loopButton, [this] {
        m_loop = !m_loop;
        refreshButtons();
    });
    onEnded(m_resetSpeedButton, [this] {
        m_currentSpeed = m_baseSpeed;
        setText(m_speedText, std::to_string(m_currentSpeed));
        showTime();
    });
    onEnded(m_fingersButton, [this] {
        m_showFingers = !m_showFingers;
        for (const auto& note : m_waiting) {
            if (note->fingerSprite())
                note->fingerSprite()->setVisible(m_showFingers);
        }
        refreshButtons();
    });
    onEnded(m_metronomeButton, [this] {
        m_metronomeOn = !m_metronomeOn;
        if (!m_midiMode)
            stage::AudioEngine::setVolume(m_clickTrackId, m_metronomeOn ? 1.0f : 0.0f);
        refreshButtons();
    });
    // MIDI mode only: elsewhere these buttons do nothing, not even click.
    const auto midiOnly = [this](stage::ui::Widget* button, std::function<void()> action) {
        if (!button)
            return;
        button->addTouchEventListener([this, action](stage::Ref*, Phase phase) {
            if (phase != Phase::ENDED || !m_midiMode)
                return;
            playClick();
            action();
        });
    };
    midiOnly(m_muteButton, [this] {
        m_voiceMode = m_voiceMode == VoiceMode::All    ? VoiceMode::OnlyPlayTracks
            : m_voiceMode == VoiceMode::OnlyPlayTracks ? VoiceMode::AllButPlayTracks
                                                       : VoiceMode::All;
        refreshButtons();
    });
    midiOnly(m_leftAutoButton, [this] {
        static constexpr HandMode kSwap[] = {HandMode::Both, HandMode::Neither, HandMode::Right,
                                             HandMode::Left};
        m_handMode = kSwap[static_cast<int>(m_handMode)];
        refreshButtons();
    });
    midiOnly(m_rightAutoButton, [this] {
        static constexpr HandMode kSwap[] = {HandMode::Neither, HandMode::Both, HandMode::Left,
                                             HandMode::Right};
        m_handMode = kSwap[static_cast<int>(m_handMode)];
        refreshButtons();
    });
    for (const auto& [button, normal] :
         {std::pair{m_slowSpeedButton, false}, std::pair{m_normalSpeedButton, true}}) {
        if (!button)
            continue;
        button->addTouchEventListener([this, normal = normal](stage::Ref*, Phase phase) {
            if (m_midiMode)
                return;
            if (phase == Phase::CANCELED) {
                setHighlighted(m_normalSpeedButton, m_normalSpeedAudio);
                setHighlighted(m_slowSpeedButton, !m_normalSpeedAudio);
            } else if (phase == Phase::ENDED) {
                playClick();
                m_normalSpeedAudio = normal;
                applySpeedChoice();
            }
        });
    }
    for (const auto& [button, step] : {std::pair{m_slowButton, -1}, std::pair{m_fastButton, 1}}) {
        if (button)
            button->addTouchEventListener([this, button = button, step = step](stage::Ref*, Phase phase) {
                holdSpeedButton(button, phase, step, ClickWhen::TouchBegins);
            });
    }

    setText(m_speedText, std::to_string(m_baseSpeed));
    startSongNameMarquee(m_scoreBoard);
    showTime();
    if (auto* bar = nodeIn(m_comboLeft, "Combo_left"))
        m_comboSize = bar->getContentSize();
    for (stage::Node* glow : m_comboGlows)
        glowForever(glow);
}

// The song again from its start at once, with the speed and recordings in force.
void GameLayer::restart()
{
    m_loop = false;
    rewindNotStarted();
    togglePlay();
}

void GameLayer::refreshButtons()
{
    setHighlighted(m_playButton, m_playing && !m_paused);
    setHighlighted(m_metronomeButton, !m_metronomeOn);
    showNode(m_midiSpeedBoard, m_midiMode);
    showNode(m_audioSpeedBoard, !m_midiMode);
    for (const auto& [button, current] :
         {std::pair{m_midiModeButton, m_midiMode}, std::pair{m_audioModeButton, !m_midiMode}}) {
        if (!button)
            continue;
        button->setEnabled(!current);
        button->setHighlighted(current);
    }
    showNode(m_leftAutoButton, m_midiMode);
    showNode(m_rightAutoButton, m_midiMode);
    setHighlighted(m_leftAutoButton, m_handMode == HandMode::Left || m_handMode == HandMode::Neither);
    setHighlighted(m_rightAutoButton, m_handMode == HandMode::Right || m_handMode == HandMode::Neither);
    setHighlighted(m_normalSpeedButton, m_normalSpeedAudio);
    setHighlighted(m_slowSpeedButton, !m_normalSpeedAudio);
    setHighlighted(m_loopButton, m_loop);
    if (m_muteButton) {
        const std::string picture = kPictures +
            (m_voiceMode == VoiceMode::OnlyPlayTracks         ? "gamelayer_mute_touch.png"
                 : m_voiceMode == VoiceMode::AllButPlayTracks ? "gamelayer_mutepiano_touch.png"
                                                              : "gamelayer_mute.png");
        m_muteButton->loadTextures(picture, picture);
    }
    setHighlighted(m_fingersButton, m_showFingers);
}
