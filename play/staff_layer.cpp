// The staff game's screen: layout, buttons, held speed buttons, the 88 on-screen keys, the
// computer keyboard, the time display, the song-name marquee and the combo effect.
#include "play/staff_layer.h"

#include "music/cell_draw.h"
#include "play/internal/layout_widgets.h"
#include "platform/stage/action_timeline.h"
#include "platform/stage/audio_engine.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/event_listener.h"
#include "platform/stage/notification_center.h"
#include "platform/stage/particle_system.h"
#include "platform/stage/ui_button.h"
#include "platform/stage/ui_helper.h"
#include "platform/stage/ui_text.h"
#include "shell/game_manager.h"
#include "shell/loading_notices.h"
#include "shell/notice_names.h"

using namespace layoutwidgets;

namespace {

using Phase = stage::ui::Widget::TouchEventType;

}  // namespace

StaffLayer* StaffLayer::create(const SongRecord& song)
{
    std::unique_ptr<StaffLayer> layer(new StaffLayer(song));
    if (!layer->init())
        return nullptr;
    return stage::autoreleased(std::move(layer));
}

bool StaffLayer::init()
{
    if (!Layer::init())
        return false;
    m_songRecord.staffGame = 1;
    if (stage::Node* root = addScreenLayout("csb/StaffGameLayer"))
        findWidgets(root);
    // The staff game loads every sheet its glyphs need itself, whatever screen came before.
    CellDraw::loadGlyphSheets();
    initPianoKeys(m_panelKey, kLowestKey, kHighestKey);
    int failureCode = 0;
    if (const std::string failure = loadSong(failureCode); !failure.empty())
        return refuseSong(failureCode, failure);
    openMidiDevices();
    initScoreRecords();
    initButtons();
    initKeyboard();
    refreshButtons();
    auto* notices = stage::NotificationCenter::getInstance();
    notices->postNotification(kNoticeRemoveLoadingLayer);
    notices->addObserver(
        this, [this](stage::Ref* text) { onGameInfo(text); }, kNoticeGameInfo, nullptr);
    notices->addObserver(
        this, [this](stage::Ref* text) { onGameEndInfo(text); }, kNoticeGameEndInfo, nullptr);
    startAccompaniment();
    scheduleUpdate();
    return true;
}

void StaffLayer::findWidgets(stage::Node* root)
{
    stage::Node* panel = nodeIn(root, "Panel_1");
    m_panelChannel = nodeIn(panel, "Panel_channel");
    m_panelKey = nodeIn(panel, "Panel_key");
    m_topBar = nodeIn(panel, "Panel_button");
    m_pausePanel = nodeIn(panel, "Panel_midiAndAudio");
    m_midiSpeedBoard = nodeIn(m_pausePanel, "new_Sprite_midibg");
    m_audioSpeedBoard = nodeIn(m_pausePanel, "new_Sprite_audiobg");
    m_midiOnly = {nodeIn(m_midiSpeedBoard, "Button_slow"), nodeIn(m_midiSpeedBoard, "Button_reset"),
                  nodeIn(m_midiSpeedBoard, "Button_acc"), nodeIn(m_topBar, "Button_leftAuto"),
                  nodeIn(m_topBar, "Button_rightAuto")};
    m_audioOnly = {nodeIn(m_audioSpeedBoard, "Button_normalSpeed"),
                   nodeIn(m_audioSpeedBoard, "Button_slowSpeed"), nodeIn(m_topBar, "Sprite_next"),
                   nodeIn(m_topBar, "Sprite_last")};
    m_speedText = dynamic_cast<stage::ui::Text*>(widgetIn(m_midiSpeedBoard, "Text_speed"));
    m_scoreBoard = nodeIn(panel, "game_bg");
    findClock(m_topBar);
    for (const char* name : {"Particle_combo_left", "Particle_combo_right"})
        m_comboParticles.push_back(nodeIn(panel, name));
    for (const char* name : {"Sprite_combow_left", "Sprite_combow_right"})
        m_comboGlows.push_back(nodeIn(panel, name));
}

void StaffLayer::onExit()
{
    Layer::onExit();
    stage::NotificationCenter::getInstance()->removeAllObservers(this);
    GameManager::getInstance()->setGameRunning(false);
}

void StaffLayer::initKeyboard()
{
    auto* keys = stage::EventListenerKeyboard::create();
    keys->onKeyPressed = [this](stage::EventKeyboard::KeyCode key, stage::Event*) {
        if (key == stage::EventKeyboard::KeyCode::KEY_ESCAPE) {
            gameOver();
        } else if (key == stage::EventKeyboard::KeyCode::KEY_ENTER) {
            showNode(m_pausePanel, false);
            togglePlay();
        }
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
}

void StaffLayer::initButtons()
{
    // Acts when the touch ends; clicks first unless told not to.
    const auto onEnded = [this](stage::Node* parent, const char* name, bool click,
                                std::function<void()> action) {
        stage::ui::Widget* button = widgetIn(parent, name);
        if (!button)
            return;
        button->addTouchEventListener([this, click, action](stage::Ref*, Phase phase) {
            if (phase != Phase::ENDED)
                return;
            if (click)
                playClick();
            action();
        });
    };
    onEnded(m_pausePanel, "Button_play", true, [this] {
        showNode(m_pausePanel, false);
        togglePlay();
    });
    if (stage::ui::Widget* play = widgetIn(m_topBar, "Button_play")) {
        play->addTouchEventListener([this, play](stage::Ref*, Phase phase) {
            if (phase == Phase::CANCELED) {
                play->setHighlighted(!m_paused);
            } else if (phase == Phase::ENDED) {
                // The pause board covers the staff and the keys: it shows only while the song
                // stands paused, never over a song that runs.
                playClick();
                togglePlay();
                showNode(m_pausePanel, m_paused);
            }
        });
    }
    onEnded(m_pausePanel, "Button_restart", false, [this] {
        restart();
        showNode(m_pausePanel, false);
        scheduleOnce([this](float) { togglePlay(); }, 0.5f, "delayupdate");
        refreshButtons();
    });
    onEnded(m_pausePanel, "Button_over", true, [this] {
        unscheduleUpdate();
        gameOver();
    });
    onEnded(m_pausePanel, "Button_changeMidi", true, [this] { toggleSoundMode(); });
    onEnded(m_pausePanel, "Button_changeAudio", true, [this] { toggleSoundMode(); });
    onEnded(m_pausePanel, "Button_loop", true, [this] { onLoopTouch(); });
    for (const auto& [name, step] : {std::pair{"Button_slow", -1}, std::pair{"Button_acc", 1}}) {
        if (stage::ui::Widget* button = widgetIn(m_midiSpeedBoard, name)) {
            button->addTouchEventListener([this, button, step = step](stage::Ref*, Phase phase) {
                if (m_midiMode)
                    holdSpeedButton(button, phase, step, ClickWhen::TouchEnds);
            });
        }
    }
    // Act only when they can (MIDI mode, and for the next bar a bar to go to): otherwise they do
    // nothing, not even click.
    const auto onlyWhen = [this](stage::Node* parent, const char* name, std::function<bool()> can,
                                 std::function<void()> action) {
        if (stage::ui::Widget* button = widgetIn(parent, name)) {
            button->addTouchEventListener([this, can, action](stage::Ref*, Phase phase) {
                if (phase != Phase::ENDED || !m_midiMode || !can())
                    return;
                playClick();
                action();
            });
        }
    };
    const auto always = [] { return true; };
    onlyWhen(m_midiSpeedBoard, "Button_reset", always, [this] {
        m_currentSpeed = m_baseSpeed;
        showTime();
    });
    onlyWhen(
        m_topBar, "Button_next", [this] { return m_currentBar < m_barCount - 1; }, [this] { stepBars(1); });
    onlyWhen(m_topBar, "Button_last", always, [this] { stepBars(-1); });
    onEnded(m_topBar, "Button_metronome", true, [this] {
        m_metronomeOn = !m_metronomeOn;
        if (!m_midiMode)
            stage::AudioEngine::setVolume(m_clickTrackId, m_metronomeOn ? 1.0f : 0.0f);
        refreshButtons();
    });
    for (const auto& [name, normal] :
         {std::pair{"Button_slowSpeed", false}, std::pair{"Button_normalSpeed", true}}) {
        stage::ui::Widget* button = widgetIn(m_audioSpeedBoard, name);
        if (!button)
            continue;
        button->addTouchEventListener([this, normal = normal](stage::Ref*, Phase phase) {
            if (m_midiMode)
                return;
            if (phase == Phase::CANCELED) {
                setHighlighted(widgetIn(m_audioSpeedBoard, "Button_normalSpeed"), m_normalSpeedAudio);
                setHighlighted(widgetIn(m_audioSpeedBoard, "Button_slowSpeed"), !m_normalSpeedAudio);
            } else if (phase == Phase::ENDED) {
                playClick();
                m_normalSpeedAudio = normal;
                applySpeedChoice();
            }
        });
    }
    // Button_loopAB, Button_muteStaff, Button_muteObbligato, Button_leftAuto, Button_rightAuto and
    // Button_bantan have nothing to do in the staff game.

    if (m_speedText)
        m_speedText->setString(std::to_string(m_baseSpeed));
    startSongNameMarquee(m_scoreBoard);
    showTime();
    for (stage::Node* glow : m_comboGlows)
        glowForever(glow);
}

void StaffLayer::onLoopTouch()
{
    m_loop = !m_loop;
    m_loopCopy = m_loop;
    if (m_loop) {
        const auto& bars = m_song->barTimes();
        m_song->setLoop(bars.empty() ? -99999 : bars.front(), m_song->end());
    }
    refreshButtons();
}

// Next and previous bar (MIDI mode): the rows follow, the pending notes start again from the
// bar, and the cursor stands at the song's play cursor.
void StaffLayer::stepBars(int step)
{
    if (step > 0) {
        stepForward(m_currentBar, m_currentBar + 1);
    } else {
        stepBack(m_currentBar, m_currentBar - 1);
    }
    refillPending();
    moveCursor(static_cast<float>(m_song->cursor() + m_latencyOffset));
    m_metronome->reset();
    refreshButtons();
}

void StaffLayer::refreshButtons()
{
    const auto button = [this](const char* name) { return widgetIn(m_topBar, name); };
    setHighlighted(button("Button_play"), m_playing && !m_paused);
    setHighlighted(button("Button_metronome"), !m_metronomeOn);
    if (stage::ui::Widget* midi = widgetIn(m_pausePanel, "Button_changeMidi"))
        midi->setEnabled(!m_midiMode);
    if (stage::ui::Widget* audio = widgetIn(m_pausePanel, "Button_changeAudio"))
        audio->setEnabled(m_midiMode);
    // The pause board offers the speed controls of the mode in force (the layout hides both).
    showNode(m_midiSpeedBoard, m_midiMode);
    showNode(m_audioSpeedBoard, !m_midiMode);
    setHighlighted(button("Button_leftAuto"),
                   m_handMode == HandMode::Left || m_handMode == HandMode::Neither);
    setHighlighted(button("Button_rightAuto"),
                   m_handMode == HandMode::Right || m_handMode == HandMode::Neither);
    setHighlighted(widgetIn(m_audioSpeedBoard, "Button_normalSpeed"), m_normalSpeedAudio);
    setHighlighted(widgetIn(m_audioSpeedBoard, "Button_slowSpeed"), !m_normalSpeedAudio);
    setHighlighted(widgetIn(m_pausePanel, "Button_loop"), m_loop);
    setHighlighted(widgetIn(m_pausePanel, "Button_muteObbligato"),
                   m_voiceMode == VoiceMode::AllButPlayTracks || m_voiceMode == VoiceMode::OnlyPlayTracks);
    setHighlighted(button("Button_muteStaff"), false);
    if (auto* loopAB = dynamic_cast<stage::ui::Button*>(button("Button_loopAB")))
        loopAB->loadTextures("res/image/staffLayerNew/stafflayer_loopAandB.png",
                             "res/image/staffLayerNew/stafflayer_loopAandB.png");
}

// A run of hits fills the combo timer; once it reached 20, every further hit of the run bursts
// the combo particles. A bad or missed note ends the run.
void StaffLayer::updateCombo()
{
    int combo = largestCombo();
    if (combo == 0)
        m_comboFlag = false;
    if (m_lastCombo > combo) {
        m_lastCombo = 0;
        m_comboTimer = 0;
        unschedule("combo");
        m_comboFlag = false;
        combo = 0;
    }
    if (combo <= 0) {
        m_lastCombo = 0;
        m_comboTimer = 0;
        unschedule("combo");
        return;
    }
    const int grown = combo - m_lastCombo;
    m_lastCombo = combo;
    if (grown <= 0)
        return;
    if (m_comboFlag)
        burstParticles(m_comboParticles);
    unschedule("combo");
    schedule(
        [this](float) {
            m_comboTimer += 0.05f;
            if (m_comboTimer >= 20)
                m_comboFlag = true;
        },
        0.01f, static_cast<unsigned>(grown / 0.05f), 0, "combo");
}
