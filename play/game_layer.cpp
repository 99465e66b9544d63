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
    initPianoKeys(panelKey_, kLowestKey, kHighestKey);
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
    panelKey_ = nodeIn(panel, "Panel_key");
    panelNote_ = nodeIn(panel, "Panel_note");
    stage::Node* background = nodeIn(panel, "background_1");
    lineBlink_ = nodeIn(background, "Sprite_heng");
    startAnimation_ = nodeIn(background, "Sprite_animation");
    stage::Node* topBar = nodeIn(panel, "Panel_button");
    pausePanel_ = nodeIn(panel, "Panel_midiAndAudio");
    midiSpeedBoard_ = nodeIn(pausePanel_, "new_Sprite_midibg");
    audioSpeedBoard_ = nodeIn(pausePanel_, "new_Sprite_audiobg");
    pausePlayButton_ = widgetIn(pausePanel_, "Button_play");
    playButton_ = widgetIn(topBar, "Button_play");
    restartButton_ = widgetIn(pausePanel_, "Button_restart");
    overButton_ = widgetIn(pausePanel_, "Button_over");
    midiModeButton_ = widgetIn(pausePanel_, "Button_changeMidi");
    audioModeButton_ = widgetIn(pausePanel_, "Button_changeAudio");
    loopButton_ = widgetIn(pausePanel_, "Button_loop");
    fingersButton_ = widgetIn(pausePanel_, "Button_showNum");
    muteButton_ = dynamic_cast<stage::ui::Button*>(widgetIn(pausePanel_, "Button_muteObbligato"));
    muteSprite_ = nodeIn(pausePanel_, "Sprite_muteObbligato");
    leftAutoButton_ = widgetIn(topBar, "Button_leftAuto");
    rightAutoButton_ = widgetIn(topBar, "Button_rightAuto");
    metronomeButton_ = widgetIn(topBar, "Button_metronome");
    slowButton_ = widgetIn(midiSpeedBoard_, "Button_slow");
    resetSpeedButton_ = widgetIn(midiSpeedBoard_, "Button_reset");
    fastButton_ = widgetIn(midiSpeedBoard_, "Button_acc");
    speedText_ = dynamic_cast<stage::ui::Text*>(widgetIn(midiSpeedBoard_, "Text_speed"));
    findClock(topBar);
    slowSpeedButton_ = widgetIn(audioSpeedBoard_, "Button_slowSpeed");
    normalSpeedButton_ = widgetIn(audioSpeedBoard_, "Button_normalSpeed");
    scoreBoard_ = nodeIn(panel, "game_bg");
    scoreText_ = dynamic_cast<stage::ui::Text*>(widgetIn(scoreBoard_, "Text_grade"));
    comboLeft_ = nodeIn(panel, "Panel_combo_left");
    comboRight_ = nodeIn(panel, "Panel_combo_right");
    for (const char* name :
         {"Particle_combo_left", "Particle_combo_right", "Particle_move_left", "Particle_move_right"})
        comboParticles_.push_back(nodeIn(panel, name));
    for (const char* name : {"Sprite_combow_left", "Sprite_combow_right"})
        comboGlows_.push_back(nodeIn(panel, name));
    setHighlighted(fingersButton_, true);
}

void GameLayer::onEnterTransitionDidFinish()
{
    Layer::onEnterTransitionDidFinish();
    stage::Animation* water = stage::AnimationCache::getInstance()->getAnimation("combo_water");
    if (!water)
        return;
    for (stage::Node* bar : {nodeIn(comboLeft_, "Combo_left"), nodeIn(comboRight_, "Combo_right")}) {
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
        if (panelNote_)
            panelNote_->addChild(node, kEffectsOrder);
        particleNodes_.push_back(node);
    }
}

void GameLayer::playSoundKeyAnimation()
{
    stage::Animation* soundKey = stage::AnimationCache::getInstance()->getAnimation("soundkey");
    if (!startAnimation_ || !soundKey)
        return;
    startAnimation_->setVisible(true);
    startAnimation_->runAction(stage::Sequence::create(
        {stage::Animate::create(soundKey), stage::CallFunc::create([this] {
             startAnimation_->setVisible(false);
             if (!lineBlink_)
                 return;
             lineBlink_->stopAllActions();
             lineBlink_->setOpacity(255);
             lineBlink_->setVisible(true);
             lineBlink_->runAction(stage::RepeatForever::create(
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
    onEnded(pausePlayButton_, [this] {
        togglePlay();
        refreshButtons();
    });
    if (playButton_) {
        playButton_->addTouchEventListener([this](stage::Ref*, Phase phase) {
            if (phase == Phase::CANCELED) {
                setHighlighted(playButton_, !m_paused);
            } else if (phase == Phase::ENDED) {
                playClick();
                togglePlay();
                refreshButtons();
            }
        });
    }
    onEnded(restartButton_, [this] { restart(); });
    onEnded(overButton_, [this] {
        unscheduleUpdate();
        gameOver();
    });
    onEnded(midiModeButton_, [this] { changeSoundMode(); });
    onEnded(audioModeButton_, [this] { changeSoundMode(); });
    onEnded(loopButton_, [this] {
        m_loop = !m_loop;
        refreshButtons();
    });
    onEnded(resetSpeedButton_, [this] {
        m_currentSpeed = m_baseSpeed;
        setText(speedText_, std::to_string(m_currentSpeed));
        showTime();
    });
    onEnded(fingersButton_, [this] {
        m_showFingers = !m_showFingers;
        for (const auto& note : waiting_) {
            if (note->fingerSprite())
                note->fingerSprite()->setVisible(m_showFingers);
        }
        refreshButtons();
    });
    onEnded(metronomeButton_, [this] {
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
    midiOnly(muteButton_, [this] {
        m_voiceMode = m_voiceMode == VoiceAll    ? VoiceOnlyPlayTracks
            : m_voiceMode == VoiceOnlyPlayTracks ? VoiceAllButPlayTracks
                                                 : VoiceAll;
        refreshButtons();
    });
    midiOnly(leftAutoButton_, [this] {
        static constexpr int kSwap[] = {HandBoth, HandNeither, HandRight, HandLeft};
        m_handMode = kSwap[std::clamp(m_handMode, 0, 3)];
        refreshButtons();
    });
    midiOnly(rightAutoButton_, [this] {
        static constexpr int kSwap[] = {HandNeither, HandBoth, HandLeft, HandRight};
        m_handMode = kSwap[std::clamp(m_handMode, 0, 3)];
        refreshButtons();
    });
    for (const auto& [button, normal] :
         {std::pair{slowSpeedButton_, false}, std::pair{normalSpeedButton_, true}}) {
        if (!button)
            continue;
        button->addTouchEventListener([this, normal = normal](stage::Ref*, Phase phase) {
            if (m_midiMode)
                return;
            if (phase == Phase::CANCELED) {
                setHighlighted(normalSpeedButton_, m_normalSpeedAudio);
                setHighlighted(slowSpeedButton_, !m_normalSpeedAudio);
            } else if (phase == Phase::ENDED) {
                playClick();
                m_normalSpeedAudio = normal;
                applySpeedChoice();
            }
        });
    }
    for (const auto& [button, step] : {std::pair{slowButton_, -1}, std::pair{fastButton_, 1}}) {
        if (button)
            button->addTouchEventListener([this, button = button, step = step](stage::Ref*, Phase phase) {
                holdSpeedButton(button, phase, step, ClickWhen::TouchBegins);
            });
    }

    setText(speedText_, std::to_string(m_baseSpeed));
    startSongNameMarquee(scoreBoard_);
    showTime();
    if (auto* bar = nodeIn(comboLeft_, "Combo_left"))
        comboSize_ = bar->getContentSize();
    for (stage::Node* glow : comboGlows_)
        glowForever(glow);
}

void GameLayer::restart()
{
    m_loop = false;
    m_audioClock = 0;
    m_now = 0;
    if (!m_midiMode) {
        stage::AudioEngine::stop(m_accompanimentId);
        stage::AudioEngine::stop(m_clickTrackId);
    }
    resetPlay();
    m_playing = false;
    refreshButtons();
    showNode(pausePanel_, false);
    togglePlay();
    refreshButtons();
}

void GameLayer::changeSoundMode()
{
    m_loop = false;
    m_playing = false;
    resetPlay();
    m_currentSpeed = m_baseSpeed;
    m_midiMode = !m_midiMode;
    for (stage::Node* midiOnly :
         {static_cast<stage::Node*>(slowButton_), static_cast<stage::Node*>(resetSpeedButton_),
          static_cast<stage::Node*>(fastButton_)})
        showNode(midiOnly, m_midiMode);
    for (stage::Node* audioOnly : {static_cast<stage::Node*>(normalSpeedButton_),
                                   static_cast<stage::Node*>(slowSpeedButton_), muteSprite_})
        showNode(audioOnly, !m_midiMode);
    releasePlayNotes();
    releaseOtherNotes();
    refreshButtons();
}

void GameLayer::refreshButtons()
{
    setHighlighted(playButton_, m_playing && !m_paused);
    setHighlighted(metronomeButton_, !m_metronomeOn);
    showNode(midiSpeedBoard_, m_midiMode);
    showNode(audioSpeedBoard_, !m_midiMode);
    for (const auto& [button, current] :
         {std::pair{midiModeButton_, m_midiMode}, std::pair{audioModeButton_, !m_midiMode}}) {
        if (!button)
            continue;
        button->setEnabled(!current);
        button->setHighlighted(current);
    }
    showNode(leftAutoButton_, m_midiMode);
    showNode(rightAutoButton_, m_midiMode);
    setHighlighted(leftAutoButton_, m_handMode == HandLeft || m_handMode == HandNeither);
    setHighlighted(rightAutoButton_, m_handMode == HandRight || m_handMode == HandNeither);
    setHighlighted(normalSpeedButton_, m_normalSpeedAudio);
    setHighlighted(slowSpeedButton_, !m_normalSpeedAudio);
    setHighlighted(loopButton_, m_loop);
    if (muteButton_) {
        const std::string picture = kPictures +
            (m_voiceMode == VoiceOnlyPlayTracks         ? "gamelayer_mute_touch.png"
                 : m_voiceMode == VoiceAllButPlayTracks ? "gamelayer_mutepiano_touch.png"
                                                        : "gamelayer_mute.png");
        muteButton_->loadTextures(picture, picture);
    }
    setHighlighted(fingersButton_, m_showFingers);
}
