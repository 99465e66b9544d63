// The falling-notes game's song load and frame clock: MIDI mode follows the frame time, audio
// mode the summed frame time gated by the accompaniment; both scale by current / base speed.
#include "play/game_layer.h"

#include "music/audio_latency.h"
#include "music/midi_error.h"
#include "music/midi_file_reader.h"
#include "platform/stage/audio_engine.h"
#include "platform/stage/log.h"
#include "platform/stage/ui_text.h"
#include "shell/game_manager.h"
#include "shell/notice_names.h"

namespace {

constexpr std::int64_t kNoBarStart = -99999;

} // namespace

std::string GameLayer::loadSong(int& failureCode)
{
    stage::log("%s", song_.midiPath.c_str());
    try {
        m_song = std::make_unique<MidiSong>(loadMidiFile(song_.midiPath));
    } catch (const MidiError& error) {
        failureCode = kMidiFileFailure + static_cast<int>(error.code());
        return "the MIDI file cannot be read (MidiError " + std::to_string(static_cast<int>(error.code())) + ")";
    }
    if (m_song->bpm() <= 0) {
        failureCode = kMidiFileFailure;
        return "the MIDI file has no tempo";
    }
    const std::vector<std::int64_t>& bars = m_song->barTimes();
    const auto barStart = [&bars](std::size_t index) { return index < bars.size() ? bars[index] : kNoBarStart; };
    m_firstBarLength = bars.empty() ? 0 : barStart(1) - barStart(0);
    const TimeSignature signature = m_song->timeSignatureAt(-1);
    m_timeSigNumerator = signature.numerator;
    m_timeSigDenominator = signature.denominator;
    m_baseSpeed = m_currentSpeed = m_song->bpm();
    m_latencyOffset = static_cast<std::int64_t>(audioLatencyMs() * 1000);
    m_song->resetWithOffset(m_latencyOffset);
    m_song->setLoop(0, m_song->end());
    m_metronome = std::make_unique<Metronome>(m_latencyOffset, *m_song);
    m_metronome->init(*m_song);
    if (song_.hand == "Left" || song_.hand == "All") {
        m_song->selectPlayTrack(kTrackPiano1L);
        m_song->selectFingerTrack(kTrackPiano1LF);
    }
    if (song_.hand == "Right" || song_.hand == "All") {
        m_song->selectPlayTrack(kTrackPiano1R);
        m_song->selectFingerTrack(kTrackPiano1RF);
    }
    m_leftNotes = m_song->notesOfTrack(kTrackPiano1L);
    m_rightNotes = m_song->notesOfTrack(kTrackPiano1R);
    m_rightFingers = m_song->notesOfTrack(kTrackPiano1RF);
    m_leftFingers = m_song->notesOfTrack(kTrackPiano1LF);

    m_kova = Kova::load(song_.kovaPath);
    if (!m_kova) {
        failureCode = kStaffFileMissing;
        return "the staff file cannot be read";
    }
    m_staffScore = std::make_unique<StaffScore>(*m_kova);
    if (const PhraseBuild built = m_staffScore->buildPhrases(); !built) {
        failureCode = kStaffRefused;
        return "the staff file is refused: " + built.error;
    }
    // One quarter note of the first bar spans 270 pixels; without a first bar the song's own
    // bar at its first tempo stands in.
    const int numerator = m_timeSigNumerator > 0 ? m_timeSigNumerator : 4;
    const int denominator = m_timeSigDenominator > 0 ? m_timeSigDenominator : 4;
    const std::int64_t barLength = m_firstBarLength > 0 ? m_firstBarLength
                                                         : m_song->tempoAt(0) * 4 * numerator / denominator;
    laneScale_ = barLength > 0 ? static_cast<float>(numerator * 270.0 / denominator * 4.0 / static_cast<double>(barLength))
                               : 0.0f;
    collectStaffNotes();
    createNotes();
    createBarLines();
    return {};
}

void GameLayer::collectStaffNotes()
{
    const std::int64_t tempo = m_song->tempoAt(0);
    for (auto [list, notes, staff] : {std::tuple{Kova::RootList::Treble, &m_trebleNotes, &trebleStaff_},
                                      std::tuple{Kova::RootList::Bass, &m_bassNotes, &bassStaff_}}) {
        notes->clear();
        staff->clear();
        for (StaffNote& note : ::collectStaffNotes(m_kova->getRoots(list), tempo)) {
            // A head that continues a tie is no note of its own; an equal head is one note.
            if (note.continuesTie || !notes->insert(note.info))
                continue;
            staff->push_back(std::move(note));
        }
    }
}

void GameLayer::update(float dt)
{
    auto step = static_cast<std::int64_t>(static_cast<float>(m_currentSpeed) * (dt * 1000000.0f) /
                                          static_cast<float>(m_baseSpeed));
    if (m_midiMode ? m_song->loopPosition(step) == LoopPosition::PastLoopEnd : m_now >= m_song->end()) {
        if (!m_loop) {
            gameOver();
            return;
        }
        resetPlay();
        m_playing = false;
        if (m_midiMode)
            togglePlay();
        else
            scheduleOnce([this](float) { togglePlay(); }, 0.5f, "delayupdate");
        return;
    }
    const bool running = m_playing && !m_paused;
    if (!running) {
        step = 0;
        dt = 0;
    }
    std::int64_t elapsed = step;
    if (m_midiMode) {
        m_now = m_song->cursor() + m_latencyOffset - m_currentSpeed * m_latencyOffset / m_baseSpeed;
    } else {
        // The recording gates the clock while it has not started; without a recording (it could
        // not be read) the frames alone move it.
        const double position = stage::AudioEngine::getCurrentTime(m_accompanimentId) - 0.1;
        const bool noRecording = m_accompanimentId == stage::AudioEngine::INVALID_AUDIO_ID;
        if (m_audioFinished || noRecording || position >= -0.1)
            m_audioClock += dt;
        m_now = static_cast<std::int64_t>(static_cast<double>(m_currentSpeed) * (m_audioClock * 1000000.0) /
                                          static_cast<double>(m_baseSpeed));
        elapsed = m_now - m_song->cursor();
    }
    std::vector<MidiEvent> clicks = m_metronome->update(elapsed, *m_song, running, false);
    if (m_metronomeOn)
        sendEvents(std::move(clicks));
    playDueEvents(elapsed);
    pollMidiInput();
    if (over_)
        return;
    moveNotes();
    showTime();
    updateCombo();
}

void GameLayer::resetPlay()
{
    startAccompaniment();
    if (scoreText_)
        scoreText_->setString("0");
    if (!m_trackScores.empty())
        m_trackScores.front().score = 0;
    m_audioClock = 0;
    m_now = 0;
    m_song->rewind();
    (void)m_song->seek(0);
    createNotes();
    resetScoreRecords();
    comboArmed_ = false;
    comboFill_ = 0;
    m_paused = true;
    m_showFingers = true;
    m_handMode = HandBoth;
    m_audioFinished = false;
    growComboBar(0);
}

void GameLayer::togglePlay()
{
    if (!m_playing) {
        playSoundKeyAnimation();
        GameManager::getInstance()->setGameRunning(true);
        if (pausePanel_)
            pausePanel_->setVisible(false);
        m_playing = true;
        m_metronomeOn = true;
        m_paused = false;
        if (!m_midiMode) {
            m_audioClock = 0;
            resumeAccompaniment(0);
        }
    } else if (m_paused) {
        GameManager::getInstance()->setGameRunning(true);
        m_paused = false;
        if (!m_midiMode)
            resumeAccompaniment(0);
        if (pausePanel_)
            pausePanel_->setVisible(false);
    } else {
        GameManager::getInstance()->setGameRunning(false);
        m_paused = true;
        if (!m_midiMode) {
            stage::AudioEngine::selfPause(m_accompanimentId);
            stage::AudioEngine::selfPause(m_clickTrackId);
        }
        if (pausePanel_)
            pausePanel_->setVisible(true);
    }
    releasePlayNotes();
    releaseOtherNotes();
    refreshButtons();
}

void GameLayer::applySpeedChoice()
{
    if (m_normalSpeedAudio) {
        m_accompanimentPath = song_.mp3Path;
        m_clickTrackPath = song_.tPath;
        m_currentSpeed = m_baseSpeed;
    } else {
        m_accompanimentPath = song_.slowPath;
        m_clickTrackPath = song_.slowTPath;
        m_currentSpeed = 60;
    }
    if (speedText_)
        speedText_->setString(std::to_string(m_currentSpeed));
    m_playing = false;
    m_paused = true;
    m_audioClock = 0;
    m_now = 0;
    resetPlay();
    refreshButtons();
}
