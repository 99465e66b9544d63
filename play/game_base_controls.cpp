// The controls both games share: the widgets their layouts have in common, the buttons as a
// table (the shared rows here, each game's own from the game), the computer keyboard and the
// buttons' pictures.
#include "play/game_base.h"

#include "play/internal/layout_widgets.h"
#include "platform/stage/audio_engine.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/event_listener.h"
#include "platform/stage/ui_text.h"

#include <algorithm>

using namespace layoutwidgets;

// Every widget is looked up by its layout name under its own parent, so a board that is not found
// leaves the widgets beneath it unfound too; the pause board holds both speed boards.
void GameBase::findPlayWidgets(stage::Node* panel, ComboBars bars)
{
    m_panelKey = nodeIn(panel, "Panel_key");
    m_topBar = nodeIn(panel, "Panel_button");
    m_pausePanel = nodeIn(panel, "Panel_midiAndAudio");
    m_midiSpeedBoard = nodeIn(m_pausePanel, "new_Sprite_midibg");
    m_audioSpeedBoard = nodeIn(m_pausePanel, "new_Sprite_audiobg");
    m_scoreBoard = nodeIn(panel, "game_bg");
    m_speedText = dynamic_cast<stage::ui::Text*>(widgetIn(m_midiSpeedBoard, "Text_speed"));
    findClock(m_topBar);
    m_playButton = widgetIn(m_topBar, "Button_play");
    m_metronomeButton = widgetIn(m_topBar, "Button_metronome");
    m_leftAutoButton = widgetIn(m_topBar, "Button_leftAuto");
    m_rightAutoButton = widgetIn(m_topBar, "Button_rightAuto");
    m_midiModeButton = widgetIn(m_pausePanel, "Button_changeMidi");
    m_audioModeButton = widgetIn(m_pausePanel, "Button_changeAudio");
    m_loopButton = widgetIn(m_pausePanel, "Button_loop");
    m_normalSpeedButton = widgetIn(m_audioSpeedBoard, "Button_normalSpeed");
    m_slowSpeedButton = widgetIn(m_audioSpeedBoard, "Button_slowSpeed");
    m_slowButton = widgetIn(m_midiSpeedBoard, "Button_slow");
    m_resetSpeedButton = widgetIn(m_midiSpeedBoard, "Button_reset");
    m_fastButton = widgetIn(m_midiSpeedBoard, "Button_acc");
    m_comboBursts = {nodeIn(panel, "Particle_combo_left"), nodeIn(panel, "Particle_combo_right")};
    m_comboGlows = {nodeIn(panel, "Sprite_combow_left"), nodeIn(panel, "Sprite_combow_right")};
    // With still combo bars only the bursts and glows are looked up; the bars, their riders and
    // m_comboSize keep whatever they held, and growCombo walks that.
    if (bars == ComboBars::Still)
        return;
    m_comboBars = {nodeIn(panel, "Panel_combo_left"), nodeIn(panel, "Panel_combo_right")};
    m_comboRiders = {nodeIn(panel, "Particle_move_left"), nodeIn(panel, "Particle_move_right")};
    // The left fill's size is the full size of a combo bar: growCombo keeps this width and scales
    // this height by the combo fill.
    if (stage::Node* bar = nodeIn(m_comboBars[0], "Combo_left"))
        m_comboSize = bar->getContentSize();
}

void GameBase::initControls(const std::vector<ButtonRow>& gameRows)
{
    // Used as the speed buttons' cancel action: after a cancelled touch exactly one of the two is
    // lit again, matching m_normalSpeedAudio.
    const auto showSpeedChoice = [this] {
        setHighlighted(m_normalSpeedButton, m_normalSpeedAudio);
        setHighlighted(m_slowSpeedButton, !m_normalSpeedAudio);
    };
    // Each speed button gets its own action; applySpeedChoice swaps the recordings and rewinds the
    // song to the not-started state.
    const auto chooseSpeed = [this](bool normal) {
        return [this, normal] {
            m_normalSpeedAudio = normal;
            applySpeedChoice();
        };
    };
    // The last field of a row runs when its touch is cancelled; the play button's one relights it
    // from m_paused.
    const std::vector<ButtonRow> sharedRows = {
        {widgetIn(m_pausePanel, "Button_play"), Acts::Always, Touch::Tap, [this] { togglePlay(); }},
        {m_playButton,
         Acts::Always,
         Touch::Tap,
         [this] { togglePlay(); },
         {},
         [this] { setHighlighted(m_playButton, !m_paused); }},
        {widgetIn(m_pausePanel, "Button_over"), Acts::Always, Touch::Tap,
         [this] {
             // Per-frame updates stop before gameOver runs.
             unscheduleUpdate();
             gameOver();
         }},
        {m_midiModeButton, Acts::Always, Touch::Tap, [this] { toggleSoundMode(); }},
        {m_audioModeButton, Acts::Always, Touch::Tap, [this] { toggleSoundMode(); }},
        {m_metronomeButton, Acts::Always, Touch::Tap,
         [this] {
             m_metronomeOn = !m_metronomeOn;
             // In audio mode the click track keeps playing and is only silenced or restored by
             // volume; in MIDI mode the flag alone changes.
             if (!m_midiMode)
                 stage::AudioEngine::setVolume(m_clickTrackId, m_metronomeOn ? 1.0f : 0.0f);
             refreshButtons();
         }},
        {m_slowSpeedButton, Acts::AudioOnly, Touch::Tap, chooseSpeed(false), {}, showSpeedChoice},
        {m_normalSpeedButton, Acts::AudioOnly, Touch::Tap, chooseSpeed(true), {}, showSpeedChoice},
    };
    // The shared rows get their listeners before the game's own rows.
    for (const std::vector<ButtonRow>* rows : {&sharedRows, &gameRows}) {
        for (const ButtonRow& row : *rows)
            addButton(row);
    }
    // Relies on m_midiOnly and m_audioOnly, which the game fills while finding its widgets.
    showSoundModeControls();

    // Escape ends the game and Enter plays or pauses, like the pause board's over button and the
    // play buttons.
    auto* keys = stage::EventListenerKeyboard::create();
    keys->onKeyPressed = [this](stage::EventKeyboard::KeyCode key, stage::Event*) {
        if (key == stage::EventKeyboard::KeyCode::KEY_ESCAPE)
            gameOver();
        else if (key == stage::EventKeyboard::KeyCode::KEY_ENTER)
            togglePlay();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);

    // The speed display starts at the song's own tempo.
    setText(m_speedText, std::to_string(m_baseSpeed));
    startSongNameMarquee(m_scoreBoard);
    showTime();
    for (stage::Node* glow : m_comboGlows)
        glowForever(glow);
}

// A row whose button was not found is dropped; otherwise the row is moved into the button's
// listener, which keeps it for the button's life.
void GameBase::addButton(ButtonRow row)
{
    stage::ui::Widget* button = row.button;
    if (!button)
        return;
    button->addTouchEventListener([this, row = std::move(row)](stage::Ref*, Phase phase) {
        // A mode-bound row ignores every phase, cancel included, while the other sound mode is in
        // force.
        if ((row.acts == Acts::MidiOnly && !m_midiMode) || (row.acts == Acts::AudioOnly && m_midiMode))
            return;
        // Held rows get every phase in holdSpeedButton and skip the can and cancel fields.
        if (row.touch == Touch::HoldClickFirst || row.touch == Touch::HoldClickLast) {
            holdSpeedButton(row.button, phase, row.action, row.touch);
            return;
        }
        if (phase == Phase::CANCELED && row.cancel)
            row.cancel();
        // The action runs only when the touch ends on the button and, if the row has a can check,
        // only when it returns true.
        if (phase != Phase::ENDED || (row.can && !row.can()))
            return;
        // Only taps click here; held rows click in holdSpeedButton, at their first or last phase.
        if (row.touch == Touch::Tap)
            playClick();
        row.action();
    });
}

// No clamping here: the reset button passes the base tempo as it is.
void GameBase::setSpeed(int speed)
{
    m_currentSpeed = speed;
    setText(m_speedText, std::to_string(m_currentSpeed));
    showTime();
}

// Stepping is bounded, so a step of 1 at kFastestSpeed leaves the speed at kFastestSpeed.
void GameBase::stepSpeed(int step)
{
    setSpeed(std::clamp(m_currentSpeed + step, kSlowestSpeed, kFastestSpeed));
}

void GameBase::refreshButtons()
{
    setHighlighted(m_playButton, m_playing && !m_paused);
    // The metronome button is lit while the metronome is off.
    setHighlighted(m_metronomeButton, !m_metronomeOn);
    // The button of the mode in force is disabled, so each mode button only switches into its own
    // mode.
    setEnabled(m_midiModeButton, !m_midiMode);
    setEnabled(m_audioModeButton, m_midiMode);
    // The pause board offers the speed controls of the mode in force (the layout hides both).
    showNode(m_midiSpeedBoard, m_midiMode);
    showNode(m_audioSpeedBoard, !m_midiMode);
    // Each auto button is lit when its hand is in the mode or when neither is.
    setHighlighted(m_leftAutoButton, m_handMode == HandMode::Left || m_handMode == HandMode::Neither);
    setHighlighted(m_rightAutoButton, m_handMode == HandMode::Right || m_handMode == HandMode::Neither);
    setHighlighted(m_normalSpeedButton, m_normalSpeedAudio);
    setHighlighted(m_slowSpeedButton, !m_normalSpeedAudio);
    setHighlighted(m_loopButton, m_loop);
}
