/*
 * Holds the shared core of both games. It prepares and resumes the two audio-mode recordings,
 * sends the song's due MIDI events in MIDI mode, opens and drains the MIDI devices, and keeps the
 * per-track score records that the judging helpers update. Each note or sustain pedal that
 * playback sends adds its release message to one of two ordered sets, one for the play tracks and
 * one for the others. A note's own end removes the message again, and releasePlayNotes or
 * releaseOtherNotes send whatever is left and empty the set. The destructor releases both sets
 * while the output device is still open.
 */
#include "play/game_base.h"

#include "platform/stage/audio_engine.h"
#include "platform/stage/log.h"
#include "platform/stage/notification_center.h"
#include "shell/json_helpers.h"
#include "shell/notice_names.h"

#include <algorithm>

namespace {

bool isPlayTrack(std::string_view name)
{
    return name == kTrackPiano1L || name == kTrackPiano1R;
}
// Finger tracks carry no sound, so trackSoundingNote ignores them.
bool isFingerTrack(std::string_view name)
{
    return name == kTrackPiano1LF || name == kTrackPiano1RF;
}

bool startsSound(const MidiEvent& event)
{
    // Any controller-64 event counts, whatever its value. Its release is the same controller with
    // value 0, and the set keeps it only once.
    return (event.kind() == MidiEventKind::NoteOn && event.m_data2 > 0) ||
        (event.kind() == MidiEventKind::ControlChange && event.m_data1 == 64);
}

// Only a note's own end stops it: note-offs and note-ons of velocity 0. A controller or a
// program change that happens to carry the same number leaves every note sounding.
bool endsNote(const MidiEvent& event)
{
    return event.kind() == MidiEventKind::NoteOff ||
        (event.kind() == MidiEventKind::NoteOn && event.m_data2 == 0);
}

bool isNoteRelease(const MidiEvent& release)
{
    // Release messages keep the status of what they release, so a note's release is a note-on and
    // a pedal's release is a control change.
    return release.kind() == MidiEventKind::NoteOn;
}

MidiEvent releaseOf(const MidiEvent& event)
{
    // Keeps the status and first data byte and sets the second to 0. For example, note-on 0x91 60
    // 100 gives 0x91 60 0, which silences that note.
    return MidiEvent::channel(0, event.m_status, event.m_data1, 0);
}

int channelOf(const MidiEvent& event)
{
    // The low nibble of the status: 0x93 gives channel 3.
    return event.m_status & 0x0F;
}

}  // namespace

GameBase::GameBase(const SongRecord& song)
    : m_songRecord(song)
{
}

GameBase::~GameBase()
{
    // Observers are removed first so that no notice reaches a game being torn down. The notes are
    // released in the body, while m_midiOut is still alive; members are destroyed only after the
    // body runs.
    stage::NotificationCenter::getInstance()->removeAllObservers(this);
    stage::AudioEngine::stop(m_accompanimentId);
    stage::AudioEngine::stop(m_clickTrackId);
    releasePlayNotes();
    releaseOtherNotes();
}

// ---- Accompaniment

void GameBase::startAccompaniment()
{
    // The previous recordings are stopped so that a restart never leaves two of them playing.
    stage::AudioEngine::stop(m_accompanimentId);
    stage::AudioEngine::stop(m_clickTrackId);
    m_accompanimentId = stage::AudioEngine::play2d(m_accompanimentPath, false, 0.0f);
    stage::AudioEngine::setVolume(m_accompanimentId, 0.0f);
    m_clickTrackId = stage::AudioEngine::play2d(m_clickTrackPath, false, 0.0f);
    stage::AudioEngine::setVolume(m_clickTrackId, 0.0f);
    // The alive token lets the finish callback skip its write once the game is gone.
    stage::AudioEngine::setFinishCallback(m_accompanimentId,
                                          [this, alive = getAliveToken()](int, const std::string&) {
                                              if (!alive.expired())
                                                  m_audioFinished = true;
                                          });
    for (const int id : {m_accompanimentId, m_clickTrackId}) {
        stage::AudioEngine::selfPause(id);
        stage::AudioEngine::setCurrentTime(id, 0);
    }
    m_audioStarted = false;
}

void GameBase::resumeAccompaniment(float t)
{
    stage::log("resumeTime = %f", static_cast<double>(t));
    if (!m_paused && !m_midiMode) {
        // Both recordings jump to the audio clock plus t plus 0.2 s. For example, a clock of 10.0
        // s and t = 0.5 give 10.7 s. Nothing resumes while paused or in MIDI mode, but
        // m_audioStarted is still set.
        const double position = m_audioClock + t + 0.2;
        for (const int id : {m_accompanimentId, m_clickTrackId}) {
            stage::AudioEngine::setCurrentTime(id, position);
            stage::AudioEngine::selfResume(id);
        }
        // The click recording follows the metronome switch as it stands when it is heard.
        scheduleOnce(
            [this](float) {
                stage::AudioEngine::setVolume(m_accompanimentId, 1.0f);
                stage::AudioEngine::setVolume(m_clickTrackId, m_metronomeOn ? 1.0f : 0.0f);
            },
            1.0f, "resume");
    }
    m_audioStarted = true;
}

// ---- MIDI playback

void GameBase::send(const MidiEvent& event)
{
    if (m_midiOut)
        m_midiOut->send(event);
}

void GameBase::playDueEvents(std::int64_t elapsed)
{
    if (!m_song)
        return;
    // The song's cursor moves on every call, so events due while stopped, paused or in audio mode
    // are consumed and dropped, not sent later.
    for (const TrackEvent& due : m_song->eventsUntil(elapsed, m_loop ? Looping::On : Looping::Off)) {
        const MidiEvent& event = due.event;
        const std::string_view track = due.trackName.str();
        if (m_midiMode && (event.isMeta(MidiMeta::Tempo) || consumeTimeSignature(event)))
            continue;
        // The tracks of the hands the player plays are held back: Left holds back the left track,
        // Both holds back both, and Neither plays both automatically.
        if ((track == kTrackPiano1L && (m_handMode == HandMode::Left || m_handMode == HandMode::Both)) ||
            (track == kTrackPiano1R && (m_handMode == HandMode::Right || m_handMode == HandMode::Both)))
            continue;
        if (!m_playing || m_paused || !m_midiMode)
            continue;
        const bool soundingNote = event.kind() == MidiEventKind::NoteOn && event.m_data2 > 0;
        const bool playTrack = m_song->isPlayTrackSelected(track);
        // Only play tracks sound here. Other tracks still send their note-offs and controllers,
        // and any release they leave is sent at once. For example, a pedal-down on an
        // accompaniment track is followed straight away by its release.
        if (m_voiceMode == VoiceMode::OnlyPlayTracks) {
            if (!(soundingNote && !playTrack)) {
                send(event);
                trackSoundingNote(event, track);
            }
            releaseOtherNotes();
            continue;
        }
        // Drops only the sounding notes of the selected play tracks; their note-offs still go out.
        // In All mode every event is sent.
        if (m_voiceMode == VoiceMode::AllButPlayTracks && soundingNote && playTrack)
            continue;
        send(event);
        trackSoundingNote(event, track);
    }
}

void GameBase::sendEvents(std::vector<MidiEvent> events)
{
    if (!m_midiMode)
        return;
    for (const MidiEvent& event : events)
        send(event);
}

void GameBase::trackSoundingNote(const MidiEvent& event, std::string_view trackName)
{
    if (event.kind() == MidiEventKind::Meta || isFingerTrack(trackName))
        return;
    // Play tracks match a note's end on any channel, while other tracks need the same channel.
    // Pedal releases are never matched by an end, so they stay until the set is released.
    ReleaseSet& releases = isPlayTrack(trackName) ? m_playReleases : m_otherReleases;
    if (startsSound(event)) {
        releases.insert(releaseOf(event));
        return;
    }
    if (!endsNote(event))
        return;
    const bool anyChannel = isPlayTrack(trackName);
    // The set is ordered by status, so releases of note 60 on channels 0 and 1 can both be held.
    // Only the first match is removed: a note-off 0x81 60 on a play track removes the 0x90 60 0
    // entry.
    const auto found = std::find_if(releases.begin(), releases.end(), [&](const MidiEvent& release) {
        return isNoteRelease(release) && release.m_data1 == event.m_data1 &&
            (anyChannel || channelOf(release) == channelOf(event));
    });
    if (found != releases.end())
        releases.erase(found);
}

void GameBase::releasePlayNotes()
{
    // The set is cleared even when no output is open and send does nothing.
    for (const MidiEvent& release : m_playReleases)
        send(release);
    m_playReleases.clear();
}

void GameBase::releaseOtherNotes()
{
    for (const MidiEvent& release : m_otherReleases)
        send(release);
    m_otherReleases.clear();
}

bool GameBase::consumeTimeSignature(const MidiEvent& event)
{
    return event.isMeta(MidiMeta::TimeSignature);
}

// ---- MIDI devices

void GameBase::openMidiDevices()
{
    // The first device in each list is opened. An empty list leaves that port null, and the rest
    // of the code checks for null.
    if (!MidiOutput::deviceList().empty())
        m_midiOut = MidiOutput::open(0);
    if (!MidiInput::deviceList().empty())
        m_midiIn = MidiInput::open(0);
}

void GameBase::pollMidiInput()
{
    // The queue is drained every poll, so keys pressed while paused or stopped are dropped, never
    // delivered late.
    while (m_midiIn && m_midiIn->queueLength() > 0) {
        MidiEvent message = m_midiIn->popMessage();
        if (m_playing && !m_paused)
            onMidiMessage(std::move(message));
    }
}

void GameBase::closeMidiDevices()
{
    m_midiOut.reset();
    m_midiIn.reset();
}

// ---- Notices nothing in the system posts

void GameBase::onGameInfo(stage::Ref* text)
{
    // Refs that are not strings are ignored, and the parsed JSON is discarded.
    if (const auto* notice = dynamic_cast<const stage::String*>(text))
        (void)parseJson(notice->getCString());
}

void GameBase::onGameEndInfo(stage::Ref* text)
{
    onGameInfo(text);
}

// ---- Judging and scoring

ScoreRecord GameBase::trackRecord(std::size_t index) const
{
    // Copies the template with its text fields cleared, its index set and started and maxCombo at
    // 0.
    ScoreRecord record = m_scoreTemplate;
    record.text1.clear();
    record.text3.clear();
    record.text4.clear();
    record.spareText.clear();
    record.index = static_cast<std::int32_t>(index);
    record.started = 0;
    record.maxCombo = 0;
    return record;
}

void GameBase::initScoreRecords()
{
    m_scoreTemplate = scoring::scoreTemplate(m_leftNotes, m_rightNotes, m_staffScore.get(), m_chordNotes);
    m_trackScores.clear();
    // There are always exactly two records, with index 0 and index 1.
    for (std::size_t index = 0; index < 2; ++index)
        m_trackScores.push_back(trackRecord(index));
}

void GameBase::resetScoreRecords()
{
    for (std::size_t index = 0; index < m_trackScores.size(); ++index) {
        m_trackScores[index] = trackRecord(index);
        // Like init, but each rebuilt record is marked started.
        m_trackScores[index].started = 1;
    }
}

scoring::Grade GameBase::gradeOffset(std::int64_t offset) const
{
    return scoring::gradeOffset(offset, speeds());
}

int GameBase::largestCombo() const
{
    if (m_trackScores.empty())
        return 0;
    // With m_scoringTracks at 0, only the first record counts. Otherwise the count is clamped
    // between 0 and the number of records: combos 5 and 8 with 2 tracks give 8, and a negative
    // count gives 0.
    if (m_scoringTracks == 0)
        return m_trackScores.front().combo;
    int largest = 0;
    const auto tracks =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(m_scoringTracks, 0)), m_trackScores.size());
    for (std::size_t index = 0; index < tracks; ++index)
        largest = std::max(largest, m_trackScores[index].combo);
    return largest;
}

void GameBase::judgeChordPosition(std::int64_t time)
{
    // The chord, press and hit judgments all go to the first record only, and do nothing when
    // there are no records.
    if (!m_trackScores.empty())
        scoring::judgeChordPosition(m_trackScores.front(), time, m_latencyOffset, speeds());
}

void GameBase::countPositionPress(std::int64_t time, scoring::Press press)
{
    if (!m_trackScores.empty())
        scoring::countPositionPress(m_trackScores.front(), time, press);
}

void GameBase::countShortNoteHit(std::int64_t time)
{
    if (!m_trackScores.empty())
        scoring::countShortNoteHit(m_trackScores.front(), time);
}

void GameBase::collectMissedPositions(unsigned index)
{
    // An index beyond the records is ignored, here and in computeRates.
    if (index < m_trackScores.size())
        scoring::collectMissedPositions(m_trackScores[index], m_now);
}

void GameBase::computeRates(unsigned index)
{
    if (index < m_trackScores.size())
        scoring::computeRates(m_trackScores[index]);
}
