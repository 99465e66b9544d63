// The staff game's screen: layout, its own buttons and their pictures, the 88 on-screen keys, the
// steps to the next and previous bar.
#include "play/staff_layer.h"

#include "music/cell_draw.h"
#include "play/internal/layout_widgets.h"
#include "platform/stage/action_timeline.h"
#include "platform/stage/notification_center.h"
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
    initControls(buttonRows());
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
    // The staff game's combo bars stand full: only its particles show a run.
    findPlayWidgets(panel, ComboBars::Still);
    m_panelChannel = nodeIn(panel, "Panel_channel");
    m_midiOnly = {m_slowButton, m_resetSpeedButton, m_fastButton, m_leftAutoButton, m_rightAutoButton};
    m_audioOnly = {m_normalSpeedButton, m_slowSpeedButton, nodeIn(m_topBar, "Sprite_next"),
                   nodeIn(m_topBar, "Sprite_last")};
}

void StaffLayer::onExit()
{
    Layer::onExit();
    stage::NotificationCenter::getInstance()->removeAllObservers(this);
    GameManager::getInstance()->setGameRunning(false);
}

// Button_loopAB, Button_muteStaff, Button_muteObbligato, Button_leftAuto, Button_rightAuto and
// Button_bantan have nothing to do in the staff game.
std::vector<GameBase::ButtonRow> StaffLayer::buttonRows()
{
    return {
        {widgetIn(m_pausePanel, "Button_restart"), Acts::Always, Touch::QuietTap, [this] { restart(); }},
        {m_loopButton, Acts::Always, Touch::Tap, [this] { onLoopTouch(); }},
        {m_slowButton, Acts::MidiOnly, Touch::HoldClickLast, [this] { stepSpeed(-1); }},
        {m_fastButton, Acts::MidiOnly, Touch::HoldClickLast, [this] { stepSpeed(1); }},
        {m_resetSpeedButton, Acts::MidiOnly, Touch::Tap, [this] { setSpeed(m_baseSpeed); }},
        // The next bar only from a bar before the last.
        {widgetIn(m_topBar, "Button_next"), Acts::MidiOnly, Touch::Tap, [this] { stepBars(1); },
         [this] { return m_currentBar < m_barCount - 1; }},
        {widgetIn(m_topBar, "Button_last"), Acts::MidiOnly, Touch::Tap, [this] { stepBars(-1); }},
    };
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
    GameBase::refreshButtons();
    setHighlighted(widgetIn(m_pausePanel, "Button_muteObbligato"),
                   m_voiceMode == VoiceMode::AllButPlayTracks || m_voiceMode == VoiceMode::OnlyPlayTracks);
    setHighlighted(widgetIn(m_topBar, "Button_muteStaff"), false);
    if (auto* loopAB = dynamic_cast<stage::ui::Button*>(widgetIn(m_topBar, "Button_loopAB")))
        loopAB->loadTextures("res/image/staffLayerNew/stafflayer_loopAandB.png",
                             "res/image/staffLayerNew/stafflayer_loopAandB.png");
}
