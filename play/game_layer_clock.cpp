// The falling-notes game's song load and frame clock: MIDI mode follows the frame time, audio
// mode the summed frame time gated by the accompaniment; both scale by current / base speed.
#include "play/game_layer.h"

#include "play/internal/layout_widgets.h"
#include "platform/stage/audio_engine.h"
#include "platform/stage/log.h"
#include "platform/stage/ui_text.h"
#include "shell/game_manager.h"
#include "shell/notice_names.h"

std::string GameLayer::loadSong(int& failureCode)
{
    if (std::string failure = loadSongFiles(failureCode); !failure.empty())
        return failure;
    const std::string& hand = m_songRecord.hand;
    if (hand == "Left" || hand == "All") {
        m_song->selectPlayTrack(kTrackPiano1L);
        m_song->selectFingerTrack(kTrackPiano1LF);
    }
    if (hand == "Right" || hand == "All") {
        m_song->selectPlayTrack(kTrackPiano1R);
        m_song->selectFingerTrack(kTrackPiano1RF);
    }
    m_leftNotes = m_song->notesOfTrack(kTrackPiano1L);
    m_rightNotes = m_song->notesOfTrack(kTrackPiano1R);
    m_rightFingers = m_song->notesOfTrack(kTrackPiano1RF);
    m_leftFingers = m_song->notesOfTrack(kTrackPiano1LF);
    // One quarter note of the first bar spans 270 pixels; without a first bar the song's own
    // bar at its first tempo stands in.
    const int numerator = m_timeSigNumerator > 0 ? m_timeSigNumerator : 4;
    const int denominator = m_timeSigDenominator > 0 ? m_timeSigDenominator : 4;
    const std::int64_t barLength =
        m_firstBarLength > 0 ? m_firstBarLength : m_song->tempoAt(0) * 4 * numerator / denominator;
    m_laneScale = barLength > 0
        ? static_cast<float>(numerator * 270.0 / denominator * 4.0 / static_cast<double>(barLength))
        : 0.0f;
    collectStaffNotes();
    createNotes();
    createBarLines();
    return {};
}

void GameLayer::collectStaffNotes()
{
    const std::int64_t tempo = m_song->tempoAt(0);
    for (auto [list, notes, staff] : {std::tuple{Kova::RootList::Treble, &m_trebleNotes, &m_trebleStaff},
                                      std::tuple{Kova::RootList::Bass, &m_bassNotes, &m_bassStaff}}) {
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
    std::int64_t step = frameStep(dt);
    if (reachedSongEnd(step))
        return;
    const bool running = m_playing && !m_paused;
    if (!running) {
        step = 0;
        dt = 0;
    }
    std::int64_t elapsed = advanceSongClock(step, dt);
    std::vector<MidiEvent> clicks = m_metronome->update(elapsed, *m_song, running, false);
    if (m_metronomeOn)
        sendEvents(std::move(clicks));
    playDueEvents(elapsed);
    pollMidiInput();
    if (m_over)
        return;
    moveNotes();
    showTime();
    updateCombo();
}

// The notes fall again from the top, and the player plays both hands again.
void GameLayer::resetPlay()
{
    GameBase::resetPlay();
    layoutwidgets::setText(m_scoreText, "0");
    createNotes();
    m_showFingers = true;
    m_handMode = HandMode::Both;
}

void GameLayer::togglePlay()
{
    if (!m_playing)
        playSoundKeyAnimation();
    GameBase::togglePlay();
}
