// The song both games play: loading its files, the play state (start, pause, reset, sound mode
// and speed choice), the frame's song clock, and the end.
#include "play/game_base.h"

#include "music/audio_latency.h"
#include "music/midi_error.h"
#include "music/midi_file_reader.h"
#include "play/game_over_layer.h"
#include "play/internal/layout_widgets.h"
#include "platform/stage/audio_engine.h"
#include "platform/stage/director.h"
#include "platform/stage/log.h"
#include "platform/stage/notification_center.h"
#include "platform/stage/scene.h"
#include "shell/game_manager.h"
#include "shell/kvp_dialog_board.h"
#include "shell/loading_notices.h"

namespace {

// Stands for a bar index the song does not have.
constexpr std::int64_t kNoBarStart = -99999;
// The slow recordings of audio mode are made at this speed.
constexpr int kSlowRecordingSpeed = 60;

}  // namespace

// Returns an empty string on success; on failure it returns the reason and sets failureCode,
// stopping at the first failure.
std::string GameBase::loadSongFiles(int& failureCode)
{
    stage::log("%s", m_songRecord.midiPath.c_str());
    try {
        m_song = std::make_unique<MidiSong>(loadMidiFile(m_songRecord.midiPath));
    } catch (const MidiError& error) {
        // MIDI read errors map to distinct codes above kMidiFileFailure.
        failureCode = kMidiFileFailure + static_cast<int>(error.code());
        return "the MIDI file cannot be read (MidiError " + std::to_string(static_cast<int>(error.code())) +
            ")";
    }
    if (m_song->bpm() <= 0) {
        failureCode = kMidiFileFailure;
        return "the MIDI file has no tempo";
    }
    const std::vector<std::int64_t>& bars = m_song->barTimes();
    const auto barStart = [&bars](std::size_t index) {
        return index < bars.size() ? bars[index] : kNoBarStart;
    };
    // The first bar's length is the second bar's start minus the first's.
    m_firstBarLength = bars.empty() ? 0 : barStart(1) - barStart(0);
    const TimeSignature signature = m_song->timeSignatureAt(-1);
    m_timeSigNumerator = signature.numerator;
    m_timeSigDenominator = signature.denominator;
    m_baseSpeed = m_currentSpeed = m_song->bpm();
    // The audio latency in milliseconds becomes microseconds, the unit of the song's times.
    m_latencyOffset = static_cast<std::int64_t>(audioLatencyMs() * 1000);
    m_song->resetWithOffset(m_latencyOffset);
    // The loop spans the whole song until something narrows it.
    m_song->setLoop(0, m_song->end());
    // The metronome is made after the song's offset is set.
    m_metronome = std::make_unique<Metronome>(m_latencyOffset, *m_song);
    m_metronome->init(*m_song);
    m_kova = Kova::load(m_songRecord.kovaPath);
    if (!m_kova) {
        failureCode = kStaffFileMissing;
        return "the staff file cannot be read";
    }
    m_staffScore = std::make_unique<StaffScore>(*m_kova);
    // The staff phrases are built at load, so a staff the builder refuses stops the song before
    // play.
    if (const PhraseBuild built = m_staffScore->buildPhrases(); !built) {
        failureCode = kStaffRefused;
        return "the staff file is refused: " + built.error;
    }
    return {};
}

// Always returns false, so init can return its result directly as a failed init.
bool GameBase::refuseSong(int failureCode, const std::string& reason)
{
    stage::log("%s cannot be played: %s", m_songRecord.songName.c_str(), reason.c_str());
    // The failure dialog goes on the running scene above its other children, then the loading
    // layer is asked to go.
    if (stage::Scene* running = stage::Director::getInstance()->getRunningScene())
        running->addChild(KVPDialogBoard::create(-1, failureCode), 1000);
    stage::NotificationCenter::getInstance()->postNotification(kNoticeRemoveLoadingLayer);
    return false;
}

bool GameBase::reachedSongEnd(std::int64_t step)
{
    // MIDI mode ends when the song's loop position passes the loop end; audio mode ends when the
    // song clock reaches the song's end.
    const bool ended =
        m_midiMode ? m_song->loopPosition(step) == LoopPosition::PastLoopEnd : m_song->end() <= m_now;
    if (!ended)
        return false;
    if (!m_loop) {
        gameOver();
        return true;
    }
    // Looping starts the song over: resetPlay leaves it paused and m_playing false sends
    // togglePlay down its start branch.
    resetPlay();
    m_playing = false;
    // In audio mode the restart waits half a second.
    if (m_midiMode)
        togglePlay();
    else
        scheduleOnce([this](float) { togglePlay(); }, 0.5f, "delayupdate");
    return true;
}

void GameBase::togglePlay()
{
    // Three states: not started starts, paused resumes, running pauses; starting also turns the
    // metronome on and, in audio mode, zeroes the audio clock.
    if (!m_playing) {
        GameManager::getInstance()->setGameRunning(true);
        m_playing = true;
        m_metronomeOn = true;
        m_paused = false;
        if (!m_midiMode)
            m_audioClock = 0;
        resumeAccompaniment(0);
    } else if (m_paused) {
        GameManager::getInstance()->setGameRunning(true);
        m_paused = false;
        resumeAccompaniment(0);
    } else {
        GameManager::getInstance()->setGameRunning(false);
        m_paused = true;
        // Only audio mode has recordings to pause; in MIDI mode the paused flag alone stops the
        // song.
        if (!m_midiMode) {
            stage::AudioEngine::selfPause(m_accompanimentId);
            stage::AudioEngine::selfPause(m_clickTrackId);
        }
    }
    // The pause board covers the screen: it never stands over a song that runs.
    layoutwidgets::showNode(m_pausePanel, m_paused);
    // Sounding notes are released on every change of play state.
    releasePlayNotes();
    releaseOtherNotes();
    refreshButtons();
}

// Leaves the song rewound and paused without touching m_playing; callers set that themselves.
void GameBase::resetPlay()
{
    releasePlayNotes();
    releaseOtherNotes();
    startAccompaniment();
    m_audioClock = 0;
    m_now = 0;
    m_song->rewind();
    (void)m_song->seek(0);
    resetScoreRecords();
    resetCombo();
    m_paused = true;
    m_audioFinished = false;
}

void GameBase::applySpeedChoice()
{
    // The recording paths are set before rewindNotStarted, whose resetPlay starts the
    // accompaniment again.
    m_accompanimentPath = m_normalSpeedAudio ? m_songRecord.mp3Path : m_songRecord.slowPath;
    m_clickTrackPath = m_normalSpeedAudio ? m_songRecord.tPath : m_songRecord.slowTPath;
    // The slow recordings run at speed 60 whatever the song's tempo.
    m_currentSpeed = m_normalSpeedAudio ? m_baseSpeed : kSlowRecordingSpeed;
    layoutwidgets::setText(m_speedText, std::to_string(m_currentSpeed));
    rewindNotStarted();
}

void GameBase::toggleSoundMode()
{
    m_loop = false;
    m_playing = false;
    // The reset runs under the old mode, before the flip.
    resetPlay();
    m_midiMode = !m_midiMode;
    showSoundModeControls();
    // MIDI mode starts at the song's own speed; audio mode keeps its speed choice, whose recordings
    // are the ones prepared, and its clock goes at their speed.
    setSpeed(m_midiMode || m_normalSpeedAudio ? m_baseSpeed : kSlowRecordingSpeed);
    refreshButtons();
}

void GameBase::showSoundModeControls()
{
    for (stage::Node* node : m_midiOnly)
        layoutwidgets::showNode(node, m_midiMode);
    for (stage::Node* node : m_audioOnly)
        layoutwidgets::showNode(node, !m_midiMode);
}

void GameBase::rewindNotStarted()
{
    m_playing = false;
    m_paused = true;
    m_audioClock = 0;
    m_now = 0;
    resetPlay();
    refreshButtons();
}

// A frame's length in song microseconds: 0.016 s at speed 60 on a base of 120 gives 8000.
std::int64_t GameBase::frameStep(float dt) const
{
    return static_cast<std::int64_t>(static_cast<float>(m_currentSpeed) * (dt * 1000000.0f) /
                                     static_cast<float>(m_baseSpeed));
}

std::int64_t GameBase::advanceSongClock(std::int64_t step, float dt)
{
    if (m_midiMode) {
        // In MIDI mode the clock follows the song's cursor, with the latency offset scaled by
        // speed: an offset of 100,000 at speed 60 on a base of 120 adds 50,000.
        m_now = m_song->cursor() + m_latencyOffset - m_currentSpeed * m_latencyOffset / m_baseSpeed;
        return step;
    }
    // The recording gates the clock while it has not started; without a recording (it could not
    // be read) the frames alone move it.
    const double position = stage::AudioEngine::getCurrentTime(m_accompanimentId) - 0.1;
    const bool noRecording = m_accompanimentId == stage::AudioEngine::INVALID_AUDIO_ID;
    // The audio clock moves by the frame only once the engine reports a time of zero or more,
    // after the recording finished, or with no recording at all.
    if (m_audioFinished || noRecording || position >= -0.1)
        m_audioClock += dt;
    // Two seconds of audio clock at speed 60 on a base of 120 put the song at 1,000,000.
    m_now = static_cast<std::int64_t>(static_cast<double>(m_currentSpeed) * (m_audioClock * 1000000.0) /
                                      static_cast<double>(m_baseSpeed));
    // The step handed back is how far the song must move to reach the clock.
    return m_now - m_song->cursor();
}

void GameBase::finishGame()
{
    // Runs once; later calls return at once.
    if (m_over)
        return;
    m_over = true;
    unscheduleUpdate();
    if (!m_midiMode) {
        stage::AudioEngine::stop(m_accompanimentId);
        stage::AudioEngine::stop(m_clickTrackId);
    }
    releasePlayNotes();
    releaseOtherNotes();
    closeMidiDevices();
    // Rates are computed for each scoring track before the result is shown.
    for (int index = 0; index < m_scoringTracks; ++index)
        computeRates(static_cast<unsigned>(index));
    // With no track scores the game stops but the scene stays.
    if (m_trackScores.empty())
        return;
    // Only the first track's score, with the song record, goes to the result screen, which
    // replaces the running scene.
    m_trackScores.front().song = m_songRecord;
    stage::Scene* scene = stage::Scene::create();
    if (GVSIngleGameOverLayer* result = GVSIngleGameOverLayer::create(m_trackScores.front()))
        scene->addChild(result);
    stage::Director::getInstance()->replaceScene(scene);
}
