// The staff game's judging: key presses against the written notes, held notes and ties, the
// correct and wrong marks on the staff, misses, and the end of the game.
#include "play/staff_layer.h"

#include "music/staff_kind.h"
#include "platform/stage/actions.h"
#include "platform/stage/sprite.h"

#include <algorithm>

namespace {

// Velocity that collectStaffNotes gives a note head carrying a tie mark; press treats a matched
// note with this velocity as the start of a tie chain.
constexpr int kTieVelocity = 27;

// Absolute difference of two times, used as the timing error that gradeOffset grades.
std::int64_t distance(std::int64_t a, std::int64_t b)
{
    return a > b ? a - b : b - a;
}

}  // namespace

// Ignored once the game is over or when nothing is left to judge, with no pending notes and no
// held notes. Any accepted message lights a key, and non-note messages light key 0.
void StaffLayer::onMidiMessage(MidiEvent message)
{
    if (m_over || (m_pending.empty() && m_held.empty()))
        return;
    const MidiEventKind kind = message.kind();
    const bool note = kind == MidiEventKind::NoteOn || kind == MidiEventKind::NoteOff;
    const int key = note ? message.m_data1 : 0;
    highlightKey(key, KeyLight::On);
    // Each note-on judges the chord position at the current time before the press is matched
    // against a single note.
    if (kind == MidiEventKind::NoteOn)
        judgeChordPosition(m_now);
    if (!note)
        return;
    // A note-on with velocity 0 counts as a release, following the MIDI convention for note-off.
    if (kind == MidiEventKind::NoteOff || message.m_data2 == 0)
        release(key);
    else
        press(key, message.m_data2);
}

void StaffLayer::press(int pitch, int velocity)
{
    const std::int64_t now = m_now;
    auto candidate = m_pending.end();
    // The scan assumes m_pending runs in start order. It stops at the first note starting more
    // than kMatchWindow after now, and takes the first still-pending note of the same pitch that
    // started no more than kMatchWindow ago. With window W and now 1000, a note at 1000+W can
    // match, and one at 1000+W+1 ends the scan.
    for (auto at = m_pending.begin(); at != m_pending.end(); ++at) {
        if (at->startUs - kMatchWindow > now)
            break;
        if (at->pending == 1 && at->startUs + kMatchWindow >= now && at->pitch == pitch) {
            candidate = at;
            break;
        }
    }
    // No note fits, so the press draws a fading wrong mark at the pressed pitch and counts as a
    // bad hit.
    if (candidate == m_pending.end()) {
        showMark(pitch, now, Mark::Wrong, stage::Vec2::ZERO);
        addResult(scoring::Kind::BadHit);
        return;
    }
    const NoteInfo hit = *candidate;
    // A tie start holds its continuations: each gets its mark while the key stays down.
    if (hit.velocity == kTieVelocity) {
        std::int64_t end = hit.endUs;
        // Links are followed in m_tieSet's iteration order. Each continuation must start where the
        // chain so far ends and have the same pitch, and its end becomes the new chain end.
        for (const NoteInfo& continuation : m_tieSet) {
            if (continuation.startUs == end && continuation.pitch == hit.pitch) {
                m_tieHold.insert({continuation.pitch, continuation.startUs, continuation.channel,
                                  continuation.endUs, markOf(continuation)});
                end = continuation.endUs;
            }
        }
    }
    ScoreRecord& record = m_trackScores.front();
    // Long notes are only scored on release against their end, while short notes are counted here
    // at once.
    if (scoring::isLongNote(hit)) {
        m_held.insert({hit.pitch, hit.startUs, hit.channel, hit.endUs, markOf(hit)});
    } else {
        countShortNoteHit(hit.startUs);
        ++record.counters[kHeldNotes];
    }
    showMark(hit.pitch, hit.startUs, Mark::Correct, markOf(hit));
    addResult(scoring::hitOf(gradeOffset(distance(now, hit.startUs))));
    // The timing record keeps only the press velocity.
    record.timings.push_back({0, 0, 0, velocity, 0, 0});
    countPositionPress(hit.startUs, scoring::Press::Matched);
    // The matched note leaves the pending set, so a second press cannot match it again.
    m_pending.erase(candidate);
}

void StaffLayer::release(int pitch)
{
    highlightKey(pitch, KeyLight::Off);
    // Releasing the key drops every tie continuation of this pitch that has not yet received its
    // mark, so an early release forfeits those marks.
    std::erase_if(m_tieHold, [pitch](const HeldNote& tied) { return tied.pitch == pitch; });
    const auto held = std::find_if(m_held.begin(), m_held.end(),
                                   [pitch](const HeldNote& note) { return note.pitch == pitch; });
    if (held == m_held.end())
        return;
    // Only the first held note of this pitch is graded, by the distance between the release and
    // its written end. A Bad grade adds nothing, and the note is dropped either way.
    const scoring::Grade grade = gradeOffset(distance(m_now, held->end));
    if (grade != scoring::Grade::Bad) {
        countShortNoteHit(held->start);
        ++m_trackScores.front().counters[grade == scoring::Grade::Perfect ? kHeldNotes : kHeldGoodNotes];
    }
    m_held.erase(held);
}

void StaffLayer::scanNotes()
{
    const std::int64_t limit = m_now - kMatchWindow;
    // The scan covers notes starting up to two first-bar lengths ahead. Notes more than
    // kMatchWindow in the past leave the pending set, and any still pending counts as a miss.
    for (auto at = m_pending.begin(); at != m_pending.end() && at->startUs <= m_now + 2 * m_firstBarLength;) {
        if (at->startUs > limit) {
            ++at;
            continue;
        }
        if (at->pending == 1)
            addResult(scoring::Kind::Miss);
        at = m_pending.erase(at);
    }
    const auto tied = std::find_if(m_tieHold.begin(), m_tieHold.end(),
                                   [limit](const HeldNote& note) { return note.start <= limit; });
    // At most one tie continuation gets its correct mark per call, once its start is more than
    // kMatchWindow past.
    if (tied != m_tieHold.end()) {
        showMark(tied->pitch, tied->start, Mark::Correct, tied->markPosition);
        m_tieHold.erase(tied);
    }
    for (std::size_t index = 0; index < m_trackScores.size(); ++index)
        collectMissedPositions(static_cast<unsigned>(index));
}

void StaffLayer::addResult(scoring::Kind kind)
{
    scoring::applyScore(m_trackScores.front(), kind);
}

void StaffLayer::showMark(int pitch, std::int64_t time, Mark mark, stage::Vec2 position)
{
    const auto& phrases = m_staffScore->phrases();
    // The mark goes on the phrase whose treble cell's tick range holds the time, or on the first
    // phrase when none does.
    const auto holding = std::find_if(phrases.begin(), phrases.end(), [time](const auto& phrase) {
        return phrase->trebleCell()->getStartTick() <= time && time < phrase->trebleCell()->getEndTick();
    });
    StaffPianoPhrase* phrase = holding != phrases.end() ? holding->get() : phrases.front().get();
    if (mark == Mark::Correct) {
        stage::Sprite* correct = stage::Sprite::create("res/image/staffLayerNew/staff_correct.png");
        correct->setScale(0.6f);
        correct->setPosition(position + stage::Vec2(8, 0));
        phrase->addChild(correct);
        // Correct marks stay until resetPlay removes them through this list. Wrong marks fade over
        // one second and then remove themselves.
        m_correctMarks.push_back(correct);
        return;
    }
    const stage::Vec2 point = phrase->xForTick(pitch, time);
    stage::Sprite* wrong = stage::Sprite::create("res/image/staffLayerNew/staff_wrong.png");
    wrong->setScale(0.6f);
    wrong->setAnchorPoint(stage::Vec2(0.5f, 0.46f));
    wrong->setPosition(point.x + 8, point.y);
    phrase->addChild(wrong, 1);
    wrong->runAction(stage::Sequence::create({stage::FadeTo::create(1, 0), stage::RemoveSelf::create()}));
}

// The bass staff sits 150 below the treble, and further offsets depend on value4, the greatest
// duration part and a non-zero first byte. For example, value4 0 with that byte set gives x -17+17
// = 0 and y +7 from the head.
stage::Vec2 StaffLayer::markPosition(const StaffKV::Cell& head, Kova::RootList staff)
{
    stage::Vec2 point = head.getPosition();
    if (staff == Kova::RootList::Bass)
        point.y -= 150;
    const std::set<int> parts = head.getDurationParts();
    const int greatest = parts.empty() ? 0 : *parts.rbegin();
    const bool variant = !head.getBytes().empty() && head.getBytes().front() != 0;
    if (head.getValue4() == 0) {
        point += stage::Vec2(-17, 7);
        if (variant)
            point.x += 17;
    } else {
        point.y -= 5;
        if (greatest == 7)
            point += stage::Vec2(-17, 12);
        else if (variant)
            point.x -= 17;
    }
    return point;
}

void StaffLayer::gameOver()
{
    finishGame();
}
