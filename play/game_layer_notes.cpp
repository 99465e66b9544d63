// The falling-notes game itself: notes and bar lines fall in the lanes with the song time, the
// automatic hand plays, key messages are matched against the waiting notes and graded, and the
// score, combo and effects follow; the end shows the result screen.
#include "play/game_layer.h"

#include "play/internal/layout_widgets.h"
#include "platform/stage/actions.h"
#include "platform/stage/animation.h"
#include "platform/stage/audio_engine.h"
#include "platform/stage/director.h"
#include "platform/stage/log.h"
#include "platform/stage/particle_system.h"
#include "platform/stage/scene.h"
#include "platform/stage/sprite.h"
#include "platform/stage/ui_text.h"

#include <cstdlib>

namespace {

constexpr float kBaseLine = 230;      // y of the keyboard's top edge in the note field
constexpr float kBarLineOffset = 25;  // the bar line's picture sits this much below its time
constexpr std::int64_t kBarLineShownAfter = 180000;
constexpr float kAboveScreen = 1080 + 100;  // the note field's notes above this are out of sight
constexpr float kFarHeadInset = 60;         // pixels the long body falls short of the note's end
constexpr int kFreeParticle = 99;
constexpr int kUsedParticle = 88;

std::int64_t distance(std::int64_t a, std::int64_t b)
{
    return a > b ? a - b : b - a;
}

}  // namespace

// ---- Notes and bar lines

void GameLayer::createNotes()
{
    for (const auto& note : m_waiting) {
        freeParticle(*note);
        note->removeFromParent();
    }
    for (const auto& note : m_held)
        freeParticle(*note);
    m_waiting.clear();
    m_held.clear();
    m_chordNotes.clear();
    for (const auto& [staff, hand] : {std::pair{&m_bassStaff, PianoNote::Hand::Left},
                                      std::pair{&m_trebleStaff, PianoNote::Hand::Right}}) {
        for (const StaffNote& note : *staff) {
            m_chordNotes.insert(note.info);
            addNote(note.info.pitch, hand, note.finger, note.info.tempo, note.info.startUs, note.info.endUs);
        }
    }
}

void GameLayer::addNote(int pitch, PianoNote::Hand hand, int finger, std::int64_t tempo, std::int64_t start,
                        std::int64_t end)
{
    if (pitch < kLowestKey || pitch > kHighestKey)
        return;
    stage::ui::Widget* key = m_keys.empty() ? nullptr : m_keys[static_cast<std::size_t>(pitch - kLowestKey)];
    auto note = stage::RefPtr<PianoNote>::adopt(new PianoNote());
    note->setStartTick(start);
    note->setEndTick(end);
    note->setPitch(pitch);
    note->setFinger(finger);
    note->setStyle(m_noteStyle);
    note->setHand(hand);
    note->setLongNoteThreshold(tempo);
    note->setTimeSigNumerator(m_timeSigNumerator);
    note->setTimeSigDenominator(m_timeSigDenominator);
    if (!note->init())
        return;
    note->setPosition(key ? key->getPositionX() : 0, 3000);
    note->setState(PianoNote::State::Waiting);
    // A note equal to one already falling (same start and pitch) is that note.
    if (!m_waiting.insert(note).second)
        return;
    if (m_panelNote)
        m_panelNote->addChild(note.get(), 0);
}

void GameLayer::createBarLines()
{
    const std::size_t count = m_song->barTimes().size();
    for (std::size_t index = 0; index + 1 < count; ++index) {
        stage::Sprite* line = stage::Sprite::create("res/image/GVgameLayerImage/gamelayer_noteline.png");
        line->setPosition(m_panelNote ? m_panelNote->getContentSize().width / 2 : 0, -1000);
        line->setVisible(false);
        if (m_panelNote)
            m_panelNote->addChild(line, 9);
        m_barLines.push_back(line);
    }
}

void GameLayer::removeNote(NoteSet::iterator at)
{
    PianoNote& note = **at;
    freeParticle(note);
    note.removeFromParent();
    m_waiting.erase(at);
}

void GameLayer::moveNotes()
{
    const std::int64_t now = m_now;
    const float scale = m_laneScale;
    const std::vector<std::int64_t>& bars = m_song->barTimes();
    for (std::size_t index = 0; index < m_barLines.size(); ++index) {
        const std::int64_t time = index < bars.size() ? bars[index] : -99999;
        stage::Sprite* line = m_barLines[index];
        if (time > now)
            line->setVisible(true);
        line->setPositionY(static_cast<float>(time - now) * scale + kBaseLine - kBarLineOffset);
        if (time < now - kBarLineShownAfter)
            line->setVisible(false);
    }
    // A note goes at its end (its far head, drawn 60 pixels short, then meets the base line):
    // a long note may be released on time until then.
    const auto removedAt = [scale](const PianoNote& note) {
        return static_cast<float>(note.getEndTick()) - kFarHeadInset * scale;
    };
    for (auto at = m_waiting.begin(); at != m_waiting.end();) {
        PianoNote& note = **at;
        const float y = static_cast<float>(note.getStartTick() - now) * scale + kBaseLine;
        // Notes come in order of start: from the first above the screen on, all wait there
        // (where they were made) and nothing is due for them yet.
        if (y > kAboveScreen)
            break;
        note.setPositionY(y);
        autoPlayNote(note);
        if (note.getStartTick() <= now - kMatchWindow && note.state() == PianoNote::State::Waiting) {
            note.setState(PianoNote::State::Missed);
            addResult(scoring::Kind::Miss);
        }
        if (static_cast<float>(now) < removedAt(note)) {
            ++at;
            continue;
        }
        // Gone unplayed, or let go too early (still marked held, no longer in the held set): a
        // miss. A note whose key is still down is judged by its release, below.
        const bool releasedTooEarly = note.state() == PianoNote::State::Held && !m_held.contains(*at);
        if (note.state() == PianoNote::State::Waiting || releasedTooEarly) {
            note.setState(PianoNote::State::Missed);
            addResult(scoring::Kind::Miss);
        }
        highlightKey(note.getPitch(), KeyLight::Off);
        const auto next = std::next(at);
        removeNote(at);
        at = next;
    }
    // A long note still held when its release can no longer grade good is missed.
    const std::int64_t releaseWindow = scoring::goodWindow(speeds());
    for (auto at = m_held.begin(); at != m_held.end();) {
        PianoNote& note = **at;
        if (note.state() != PianoNote::State::Held || now <= note.getEndTick() + releaseWindow) {
            ++at;
            continue;
        }
        note.setState(PianoNote::State::Missed);
        addResult(scoring::Kind::Miss);
        freeParticle(note);
        at = m_held.erase(at);
    }
    collectMissedPositions(0);
}

// The hands the player does not play are played on time, as perfect notes.
void GameLayer::autoPlayNote(PianoNote& note)
{
    if (note.state() == PianoNote::State::Automatic || note.getStartTick() > m_now)
        return;
    const bool automatic = (note.getHand() == PianoNote::Hand::Left &&
                            (m_handMode == HandMode::Right || m_handMode == HandMode::Neither)) ||
        (note.getHand() == PianoNote::Hand::Right &&
         (m_handMode == HandMode::Left || m_handMode == HandMode::Neither));
    if (!automatic)
        return;
    note.setState(PianoNote::State::Automatic);
    highlightKey(note.getPitch(), note.isLong() ? KeyLight::On : KeyLight::Flash);
    showNoteClick(note);
    addResult(scoring::Kind::PerfectHit);
}

// ---- Key matching

void GameLayer::onMidiMessage(MidiEvent message)
{
    if (m_over)
        return;
    const MidiEventKind kind = message.kind();
    const int pitch = message.isNote() ? message.pitch() : 0;
    if (pitch < kLowestKey || pitch > kHighestKey)
        return;
    highlightKey(pitch, KeyLight::On);
    const std::int64_t now = m_now;
    if (kind == MidiEventKind::NoteOn)
        judgeChordPosition(now);
    ScoreRecord& record = m_trackScores.front();
    if (kind == MidiEventKind::NoteOn && message.velocity() > 0) {
        // The earliest waiting note of the pitch within the matching window of its start.
        PianoNote* match = nullptr;
        for (const auto& candidate : m_waiting) {
            if (candidate->getStartTick() - kMatchWindow > now)
                break;
            if (candidate->state() == PianoNote::State::Waiting && candidate->getPitch() == pitch &&
                candidate->getStartTick() + kMatchWindow >= now) {
                match = candidate.get();
                break;
            }
        }
        if (!match) {
            addResult(scoring::Kind::BadHit);
            countPositionPress(now, scoring::Press::Unmatched);
            return;
        }
        if (!match->isLong()) {
            match->setState(PianoNote::State::Done);
            match->setVisible(false);
            countShortNoteHit(match->getStartTick());
            ++record.counters[kHeldNotes];
        } else {
            match->setState(PianoNote::State::Held);
            m_held.insert(stage::RefPtr<PianoNote>(match));
        }
        showNoteClick(*match);
        addResult(scoring::hitOf(gradeOffset(distance(now, match->getStartTick()))));
        record.timings.push_back({0, 0, 0, message.velocity(), 0, 0});
        countPositionPress(match->getStartTick(), scoring::Press::Matched);
        return;
    }
    // A release: the held long note of the pitch is graded by how near its end it was let go.
    highlightKey(pitch, KeyLight::Off);
    const auto held = std::find_if(m_held.begin(), m_held.end(),
                                   [pitch](const auto& note) { return note->getPitch() == pitch; });
    if (held == m_held.end())
        return;
    PianoNote& note = **held;
    const scoring::Grade grade = gradeOffset(distance(now, note.getEndTick()));
    if (grade != scoring::Grade::Bad) {
        note.setVisible(false);
        note.setState(PianoNote::State::Done);
        countShortNoteHit(note.getStartTick());
        ++record.counters[grade == scoring::Grade::Perfect ? kHeldNotes : kHeldGoodNotes];
    }
    freeParticle(note);
    m_held.erase(held);
}

// ---- Effects

// A long note keeps a particle node while it is held.
void GameLayer::showNoteClick(PianoNote& note)
{
    const bool right = note.getHand() == PianoNote::Hand::Right;
    const stage::Vec2 place(note.getPositionX(), kBaseLine);
    if (note.isLong() && !note.clickEffect()) {
        const auto free =
            std::find_if(m_particleNodes.begin(), m_particleNodes.end(),
                         [](const stage::Node* node) { return node->getTag() == kFreeParticle; });
        if (free != m_particleNodes.end()) {
            (*free)->setTag(kUsedParticle);
            (*free)->setVisible(true);
            (*free)->setPosition(place);
            note.setClickEffect(*free);
        }
    }
    stage::Animation* click =
        stage::AnimationCache::getInstance()->getAnimation(right ? "PinkNoteClick" : "BlueNoteClick");
    if (!click || !m_panelNote)
        return;
    stage::Sprite* flash = stage::Sprite::create(
        right ? "res/animation/zhenDonghua/gamelayer_click/gamelayer_click1.png"
              : "res/animation/zhenDonghua/gamelayer_click_blue/gamelayer_click_blue1.png");
    flash->setPosition(place);
    m_panelNote->addChild(flash, kEffectsOrder);
    flash->runAction(stage::Sequence::create({stage::Animate::create(click), stage::RemoveSelf::create()}));
}

void GameLayer::freeParticle(PianoNote& note)
{
    stage::Node* particle = note.clickEffect();
    if (!particle)
        return;
    particle->setTag(kFreeParticle);
    particle->setPosition(-1, -1);
    particle->setVisible(false);
    note.setClickEffect(nullptr);
}

void GameLayer::addResult(scoring::Kind kind)
{
    ScoreRecord& record = m_trackScores.front();
    scoring::applyScore(record, kind);
    layoutwidgets::setText(m_scoreText, std::to_string(record.score));
}

// ---- The end

void GameLayer::gameOver()
{
    finishGame();
}
