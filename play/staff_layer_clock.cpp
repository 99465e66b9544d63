// The staff game's song, clock and staff: the two rows of grand staff that follow the bars, the
// cursor running along the rhythmic positions and the ball bouncing on the beats.
#include "play/staff_layer.h"

#include "play/internal/layout_widgets.h"
#include "platform/stage/audio_engine.h"
#include "platform/stage/sprite.h"
#include "platform/stage/ui_text.h"
#include "shell/game_manager.h"
#include "shell/notice_names.h"

#include <algorithm>

namespace {

constexpr float kMarkerRise = 140;  // the cursor's top above a row's first rhythmic position
constexpr float kCursorLead = 30;   // the cursor stands this far right of its position
constexpr float kBallRise = 30;

bool holdsBar(const std::vector<int>& bars, int bar)
{
    return std::find(bars.begin(), bars.end(), bar) != bars.end();
}

}  // namespace

std::string StaffLayer::loadSong(int& failureCode)
{
    if (std::string failure = loadSongFiles(failureCode); !failure.empty())
        return failure;
    const auto& phrases = m_staffScore->phrases();
    // The two rows show two phrases, and the cursor starts from the first two positions of each.
    if (phrases.size() < 2 || phrases[0]->slots().size() < 2 || phrases[1]->slots().size() < 2) {
        failureCode = kStaffRefused;
        return "the staff file has no two phrases of two rhythmic positions each";
    }
    m_beatLength = m_song->tempoAt(0) * 4 / std::max(m_timeSigDenominator, 1);
    m_accompanimentPath = m_songRecord.mp3Path;
    m_clickTrackPath = m_songRecord.tPath;
    collectStaffNotes();
    buildStaff();
    return {};
}

void StaffLayer::collectStaffNotes()
{
    const std::int64_t tempo = m_song->tempoAt(0);
    for (const auto& [list, notes] :
         {std::pair{Kova::RootList::Treble, &m_trebleNotes}, std::pair{Kova::RootList::Bass, &m_bassNotes}}) {
        notes->clear();
        for (StaffNote& note : ::collectStaffNotes(m_kova->getRoots(list), tempo)) {
            storeMark(note.info, markPosition(*note.head, list));
            if (note.continuesTie)
                m_tieSet.insert(note.info);
            else
                notes->insert(note.info);
        }
    }
}

void StaffLayer::buildStaff()
{
    m_leftNotes = m_song->notesOfTrack(kTrackPiano1L);
    m_rightNotes = m_song->notesOfTrack(kTrackPiano1R);
    m_staffNotes.clear();
    for (const NoteMap* notes : {&m_bassNotes, &m_trebleNotes}) {
        for (const NoteInfo& note : *notes)
            m_staffNotes.insert(note);
    }
    const auto& phrases = m_staffScore->phrases();
    m_barCount = phrases.back()->barIndexes().back() + 1;
    for (const auto& phrase : phrases) {
        phrase->setPosition(kRowX, kTopRowY);
        phrase->setVisible(false);
        if (m_panelChannel && !phrase->getParent())
            m_panelChannel->addChild(phrase.get(), 1, "Piano");
    }
    m_loopCopy = false;
    resetRows();
    showRows();
    if (m_cursor || !m_panelChannel)
        return;
    for (stage::Sprite*& marker : m_rowMarkers) {
        marker = stage::Sprite::create("res/image/Stave/Cursor.png");
        marker->setAnchorPoint(stage::Vec2(0, 1));
        marker->setVisible(false);
        m_panelChannel->addChild(marker, 10);
    }
    m_cursor = stage::Sprite::create("res/image/Stave/Cursor.png");
    m_cursor->setAnchorPoint(stage::Vec2(0, 1));
    m_cursor->setScaleY(1.3f);
    m_panelChannel->addChild(m_cursor, 10);
    m_ball = stage::Sprite::create("res/image/Stave/Cursor-01.png");
    m_ball->setAnchorPoint(stage::Vec2(0.5f, 1));
    m_ball->setScaleY(0.769f);
    m_cursor->addChild(m_ball, 10);
    placeCursorAtRowStarts();
}

// ---- Rows

void StaffLayer::setRow(int row, StaffPianoPhrase* phrase)
{
    (row == 0 ? m_topPhrase : m_bottomPhrase) = phrase;
    (row == 0 ? m_topBars : m_bottomBars) = phrase->barIndexes();
    (row == 0 ? m_topSlots : m_bottomSlots) = phrase->slots();
}

void StaffLayer::placeCursorAtRowStarts()
{
    if (!m_cursor)
        return;
    const stage::Vec2 top = m_topSlots.front().position;
    const stage::Vec2 bottom = m_bottomSlots.front().position;
    m_rowMarkers[0]->setPosition(kRowX + top.x, kTopRowY + top.y + kMarkerRise);
    m_rowMarkers[1]->setPosition(kRowX + bottom.x - m_bottomSlots[1].position.x,
                                 kTopRowY + bottom.y - kRowGap + kMarkerRise);
    m_cursor->setPosition(m_rowMarkers[0]->getPosition());
    m_ball->setPosition(m_cursor->getContentSize().width * 0.5f,
                        m_cursor->getContentSize().height + kBallRise);
}

void StaffLayer::resetRows()
{
    const auto& phrases = m_staffScore->phrases();
    setRow(0, phrases[0].get());
    setRow(1, phrases[1].get());
    m_pending = m_staffNotes;
    m_chordNotes = m_staffNotes;
    m_currentBar = 0;
    placeCursorAtRowStarts();
}

void StaffLayer::showRows()
{
    for (StaffPianoPhrase* shown : {m_shownTop, m_shownBottom}) {
        if (shown)
            shown->setVisible(false);
    }
    m_topPhrase->setPosition(kRowX, kTopRowY);
    m_bottomPhrase->setPosition(kRowX, kTopRowY - kRowGap);
    m_topPhrase->setVisible(true);
    m_bottomPhrase->setVisible(true);
    m_shownTop = m_topPhrase;
    m_shownBottom = m_bottomPhrase;
}

int StaffLayer::rowOfBar(int bar) const
{
    const int probe = bar == m_barCount ? m_barCount - 1 : bar;
    if (holdsBar(m_topBars, probe))
        return 0;
    return holdsBar(m_bottomBars, probe) ? 1 : 2;
}

StaffPianoPhrase* StaffLayer::phraseOfBar(int bar) const
{
    const auto& phrases = m_staffScore->phrases();
    for (const auto& phrase : phrases) {
        if (holdsBar(phrase->barIndexes(), bar))
            return phrase.get();
    }
    return phrases.front().get();
}

std::size_t StaffLayer::phraseIndex(const StaffPianoPhrase* phrase) const
{
    const auto& phrases = m_staffScore->phrases();
    const auto at =
        std::find_if(phrases.begin(), phrases.end(), [phrase](const auto& p) { return p.get() == phrase; });
    return static_cast<std::size_t>(at - phrases.begin());
}

// The phrase to show after the row's: the next in the list; when the row holds the song's last
// bar the one before (or, looping, the first, so that the song can start again in the other row).
StaffPianoPhrase* StaffLayer::phraseAfter(int row) const
{
    const auto& phrases = m_staffScore->phrases();
    const std::size_t index = phraseIndex(row == 0 ? m_topPhrase : m_bottomPhrase);
    if (holdsBar(row == 0 ? m_topBars : m_bottomBars, m_barCount - 1))
        return m_loopCopy ? phrases.front().get() : phrases[index > 0 ? index - 1 : 0].get();
    return phrases[std::min(index + 1, phrases.size() - 1)].get();
}

StaffPianoPhrase* StaffLayer::phraseBefore(const StaffPianoPhrase* phrase) const
{
    const std::size_t index = phraseIndex(phrase);
    return m_staffScore->phrases()[index > 0 ? index - 1 : 0].get();
}

void StaffLayer::stepForward(int from, int to)
{
    if (from == to)
        return;
    to = std::clamp(to, 0, m_barCount);
    const int leaving = rowOfBar(from);
    if (leaving != rowOfBar(to) || leaving == 2) {
        if (leaving == 2)
            return;
        StaffPianoPhrase* target = phraseOfBar(to);
        const int stays = leaving == 1 ? 0 : 1;  // the row the cursor goes to
        setRow(stays, target);
        setRow(leaving, phraseAfter(stays));
    }
    m_currentBar = to;
    showRows();
}

void StaffLayer::stepBack(int from, int to)
{
    if (from == to)
        return;
    to = std::max(to, 0);
    const int leaving = rowOfBar(from);
    if (leaving == 2) {
        resetRows();
    } else if (leaving != rowOfBar(to)) {
        if (leaving == 1)
            setRow(0, phraseBefore(m_bottomPhrase));
        else
            setRow(1, phraseBefore(m_topPhrase));
    }
    m_currentBar = to;
    showRows();
}

// ---- Cursor and ball

// Along the row's positions, reaching each at its time: from a point one beat before the
// first, through every position in turn; in the song's last bar it stops at the staff's end.
void StaffLayer::moveCursor(float time)
{
    const int row = rowOfBar(m_currentBar);
    if (row == 2 || !m_cursor)
        return;
    const std::vector<PhraseSlot>& slots = row == 0 ? m_topSlots : m_bottomSlots;
    if (slots.size() < 2)
        return;
    const float y = m_rowMarkers[row]->getPositionY();
    const auto t = static_cast<std::int64_t>(time);
    const int lastBar = m_song->barIndexAt(m_song->end()).index - 1;
    const float endX = m_staffScore->endPosition().x;
    float fromX = 2 * slots[0].position.x - slots[1].position.x;
    std::int64_t fromTime = slots[0].startTick - m_beatLength;
    for (const PhraseSlot& slot : slots) {
        const float toX = slot.position.x;
        const std::int64_t toTime = slot.startTick;
        if (t == toTime)
            m_cursor->setPosition(toX + kCursorLead, y);
        if (fromTime <= t && t < toTime) {
            const float dx =
                static_cast<float>(t - fromTime) * (toX - fromX) / static_cast<float>(toTime - fromTime);
            float x = fromX + dx + kCursorLead;
            if (m_currentBar >= lastBar && fromX + dx >= endX + 5)
                x = endX + kCursorLead;
            m_cursor->setPosition(x, y);
            return;
        }
        fromX = toX;
        fromTime = toTime;
    }
}

// The ball rests on the cursor at every beat and rises 30 pixels at the middle of the beat.
void StaffLayer::bounceBall()
{
    if (!m_ball || !m_audioStarted)
        return;
    const bool counting = m_metronome->isRunning() && !m_metronome->isCountingIn();
    const std::int64_t t = std::max<std::int64_t>(
        (counting ? m_metronome->clickCounter() : m_metronome->countInCounter()).acc, 0);
    const std::int64_t length = m_metronome->beatLength();
    if (length <= 0)
        return;
    const std::int64_t r = t % length;
    const std::int64_t half = length / 2;
    if (half <= 0)
        return;
    const float rise = 60.0f / static_cast<float>(half * half);
    m_ball->setPositionY(m_cursor->getContentSize().height + kBallRise +
                         rise * 0.5f * static_cast<float>(length * r - r * r));
}

// ---- Frame clock

void StaffLayer::update(float dt)
{
    std::int64_t step = frameStep(dt);
    if (reachedSongEnd(step))
        return;
    const bool running = m_audioStarted && m_playing && !m_paused;
    if (!running) {
        step = 0;
        dt = 0;
    }
    std::int64_t elapsed = advanceSongClock(step, dt);
    if (m_song->barIndexAt(m_now).index > m_currentBar)
        stepForward(m_currentBar, m_song->barIndexAt(m_now).index);
    std::vector<MidiEvent> clicks = m_metronome->update(elapsed, *m_song, m_playing && !m_paused, m_midiMode);
    if (m_metronomeOn)
        sendEvents(std::move(clicks));
    playDueEvents(elapsed);
    pollMidiInput();
    if (m_over)
        return;
    if (m_now <= m_staffScore->endTick())
        moveCursor(static_cast<float>(m_now));
    bounceBall();
    scanNotes();
    showTime();
    updateCombo();
    layoutwidgets::setText(m_speedText, std::to_string(m_currentSpeed));
}

// ---- Play state

// The rows show the first phrases again, without marks, and nothing is held.
void StaffLayer::resetPlay()
{
    GameBase::resetPlay();
    resetRows();
    showRows();
    for (stage::Sprite* mark : m_correctMarks)
        mark->removeFromParent();
    m_correctMarks.clear();
    m_held.clear();
    m_tieHold.clear();
}

// The normal recordings and speed are chosen before the reset prepares the recordings, so that
// the accompaniment that plays is the one the clock runs at.
void StaffLayer::restart()
{
    m_loop = false;
    m_normalSpeedAudio = true;
    applySpeedChoice();
    // The board goes at once, though the song stands paused until it starts again.
    layoutwidgets::showNode(m_pausePanel, false);
    scheduleOnce([this](float) { togglePlay(); }, 0.5f, "delayupdate");
}

void StaffLayer::refillPending()
{
    releasePlayNotes();
    releaseOtherNotes();
    m_pending = m_staffNotes;
    const auto& bars = m_song->barTimes();
    const std::int64_t start = m_currentBar >= 0 && static_cast<std::size_t>(m_currentBar) < bars.size()
        ? bars[static_cast<std::size_t>(m_currentBar)]
        : -99999;
    (void)m_song->seek(start);  // nothing sounds again: the notes of the bar come as it plays
    resetScoreRecords();
}
