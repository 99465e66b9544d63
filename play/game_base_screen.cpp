// The screen pieces both games share: the layout, the click, the time display, the song-name marquee, the
// on-screen keys, the held speed buttons and the combo.
#include "play/game_base.h"

#include "play/internal/layout_widgets.h"
#include "platform/stage/actions.h"
#include "platform/stage/cs_loader.h"
#include "platform/stage/log.h"
#include "platform/stage/particle_system.h"
#include "platform/stage/sprite.h"
#include "platform/stage/ui_helper.h"
#include "platform/stage/ui_text.h"
#include "shell/game_manager.h"
#include "shell/kvp_login_manager.h"

#include <algorithm>
#include <cstdio>

namespace {

using Phase = stage::ui::Widget::TouchEventType;

const std::string kClickSound = "res/audio/Buttonclick.mp3";
// Hold ticks come every 0.1 s, so repeating starts after about half a second.
constexpr int kHoldTicksBeforeRepeat = 5;

}  // namespace

// Returns null, after logging, when the language's layout cannot be loaded; otherwise the root is
// added to this node and its "animation1" timeline loops.
stage::Node* GameBase::addScreenLayout(const std::string& name)
{
    const std::string file = languageLayoutFile(name);
    stage::Node* root = stage::CSLoader::createNode(file);
    if (root == nullptr) {
        stage::log("game: no layout %s", file.c_str());
        return nullptr;
    }
    addChild(root);
    if (auto* timeline = stage::CSLoader::createTimeline(file)) {
        root->runAction(timeline);
        timeline->play("animation1", true);
    }
    return root;
}

void GameBase::playClick() const
{
    KVPLoginManager::getInstance()->getPlayEffect()->play(kClickSound);
}

// ---- Time display

std::int64_t GameBase::realTimeLeft(std::int64_t now, std::int64_t end, int baseSpeed, int currentSpeed)
{
    // Remaining song time in microseconds scaled to wall time: 60,000,000 left at base 120 and
    // speed 60 gives 120,000,000; a zero speed leaves it unscaled.
    const std::int64_t left = end - now;
    return currentSpeed > 0 && baseSpeed > 0 ? left * baseSpeed / currentSpeed : left;
}

// Formats minutes and seconds, so 125,000,000 microseconds left gives "02:05"; nothing left or
// overrun gives "00:00".
std::string GameBase::timeText(std::int64_t now, std::int64_t end, int baseSpeed, int currentSpeed)
{
    const std::int64_t remaining = realTimeLeft(now, end, baseSpeed, currentSpeed);
    if (remaining <= 0)
        return "00:00";
    const std::int64_t seconds = remaining / 1000000;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

// Every clock part is optional; any not found stays unset and showTime skips it.
void GameBase::findClock(stage::Node* topBar)
{
    if (!topBar)
        return;
    m_timeText = dynamic_cast<stage::ui::Text*>(topBar->seekByName("Text_time"));
    m_progressBar = dynamic_cast<stage::Sprite*>(topBar->seekByName("Timeloadingbar"));
    if (stage::Node* clock = topBar->seekByName("Button_clock")) {
        m_clockShort = clock->seekByName("clockshort");
        m_clockLong = clock->seekByName("clocklong");
    }
    if (m_progressBar) {
        m_progressSize = m_progressBar->getContentSize();
        // The bar starts empty: its visible rect begins at the texture's right edge with no width.
        m_progressBar->setTextureRect(stage::Rect(m_progressSize.width, 0, 0, m_progressSize.height));
    }
}

// The real time left counts down; the bar and the clock hands follow the song's progress.
void GameBase::showTime()
{
    // With no song loaded the display is left as it is.
    if (!m_song)
        return;
    const std::int64_t end = m_song->end();
    layoutwidgets::setText(m_timeText, timeText(m_now, end, m_baseSpeed, m_currentSpeed));
    // Without a positive end there is no progress to show, only the text.
    if (end <= 0)
        return;
    // Progress outside 0 to 1 (before the start or past the end) leaves the bar and hands where
    // they were.
    const auto progress = static_cast<float>(static_cast<double>(m_now) / static_cast<double>(end));
    if (progress < 0 || progress > 1)
        return;
    const float width = m_progressSize.width;
    // Negative seconds of real time left, so the hands turn backwards as time runs out: at speed
    // 120 with 10 s left the long hand sits at -240 and the short at -120.
    const float seconds =
        static_cast<float>(realTimeLeft(m_now, end, m_baseSpeed, m_currentSpeed)) / -1000000.0f;
    if (m_clockLong)
        m_clockLong->setRotation(static_cast<float>(m_currentSpeed) * seconds / 5);
    if (m_clockShort)
        m_clockShort->setRotation(static_cast<float>(m_currentSpeed) * seconds / 10);
    if (!m_progressBar)
        return;
    // The fill shows the texture's right-hand part growing leftwards: at progress 0.25 of a
    // 400-wide bar the rect starts at 300 and is 100 wide.
    m_progressBar->setTextureRect(
        stage::Rect((1 - progress) * width, 0, progress * width, m_progressSize.height));
    // The bar's particle child marks how far the fill reaches.
    if (stage::Node* marker = m_progressBar->getChildByName("Particle"))
        marker->setPositionX(width * progress);
}

// Without the name's back sprite or text nothing scrolls.
void GameBase::startSongNameMarquee(stage::Node* board)
{
    stage::Node* back = board ? board->seekByName("Sprite_nameBack") : nullptr;
    auto* name = back ? dynamic_cast<stage::ui::Text*>(back->seekByName("Text_songName")) : nullptr;
    if (!name)
        return;
    name->setString(m_songRecord.songName);
    schedule(
        [name, back](float) {
            // Every 0.1 s the name moves 2 units left; once wholly past the left edge it jumps
            // back to the back sprite's right edge.
            if (name->getPositionX() < -name->getContentSize().width)
                name->setPositionX(back->getContentSize().width);
            else
                name->setPositionX(name->getPositionX() - 2);
        },
        0.1f, "moveSongName");
}

// One second to fade out, one second back in, repeated until the node's actions stop.
void GameBase::glowForever(stage::Node* node)
{
    if (node)
        node->runAction(stage::RepeatForever::create(
            stage::Sequence::create({stage::FadeTo::create(1, 0), stage::FadeTo::create(1, 255)})));
}

// Nodes that are not particle systems, null included, are skipped; each particle system restarts
// its emission.
void GameBase::burstParticles(const std::vector<stage::Node*>& nodes)
{
    for (stage::Node* node : nodes) {
        if (auto* particles = dynamic_cast<stage::ParticleSystemQuad*>(node))
            particles->resetSystem();
    }
}

// ---- On-screen keys

void GameBase::initPianoKeys(stage::Node* panelKey, int lowest, int highest)
{
    m_lowestKey = lowest;
    // The keys are found again from scratch, so a second call does not pile up old entries.
    m_keys.clear();
    const bool touchDisabled = GameManager::getInstance()->isKeyTouchDisabled();
    // Keys are named PianoKey1 upwards: with lowest 21, PianoKey1 gets tag 21, the pitch it plays.
    for (int index = 1; index <= highest - lowest + 1; ++index) {
        stage::ui::Widget* key = panelKey
            ? stage::ui::Helper::seekWidgetByName(panelKey, "PianoKey" + std::to_string(index))
            : nullptr;
        // Missing keys still take a null slot, so a key's index is always its pitch minus
        // m_lowestKey.
        m_keys.push_back(key);
        if (!key)
            continue;
        key->setTag(lowest - 1 + index);
        // With touch disabled the key stays in m_keys for highlighting but plays nothing.
        if (touchDisabled) {
            key->setTouchEnabled(false);
            continue;
        }
        // The screen's keys play whether or not the game runs.
        key->addTouchEventListener([this, key](stage::Ref*, Phase phase) {
            // Set on any touch phase; from then on highlightKey leaves the keys alone.
            m_keyTouched = true;
            if (phase != Phase::BEGAN && phase != Phase::ENDED)
                return;
            // Standard MIDI note on and note off on the first channel, at velocity 100.
            const std::uint8_t status = phase == Phase::BEGAN ? 0x90 : 0x80;
            onMidiMessage(MidiEvent::fromShortMessage(status, static_cast<std::uint8_t>(key->getTag()), 100));
        });
    }
}

// Pitches outside the keys, missing keys and a screen already touched are ignored; Flash lights a
// key and unlights it after half a second.
void GameBase::highlightKey(int pitch, KeyLight light)
{
    const int index = pitch - m_lowestKey;
    if (m_keyTouched || index < 0 || index >= static_cast<int>(m_keys.size()))
        return;
    stage::ui::Widget* key = m_keys[static_cast<std::size_t>(index)];
    if (!key)
        return;
    key->setHighlighted(light != KeyLight::Off);
    if (light == KeyLight::Flash) {
        key->runAction(
            stage::Sequence::create({stage::DelayTime::create(0.5f),
                                     stage::CallFunc::create([key] { key->setHighlighted(false); })}));
    }
}

// ---- Held speed buttons

void GameBase::holdSpeedButton(stage::ui::Widget* button, Phase phase, const std::function<void()>& step,
                               Touch touch)
{
    // Each button repeats under its own key, which is also what stops it.
    const std::string key = button == m_slowButton ? "slowUpdate" : "accUpdate";
    // The touch point and the button's box, both in the button's parent's space.
    const auto isOnButton = [button] {
        // The touch point is taken from the last move, converted to the parent's space to compare
        // with the bounding box.
        return button->getBoundingBox().containsPoint(
            button->getParent()->convertToNodeSpace(button->getTouchMovePosition()));
    };
    switch (phase) {
    // The hold starts with a tick every 0.1 s; only ticks past the fifth step the speed, so a
    // one-second hold gives about five steps.
    case Phase::BEGAN:
        if (touch == Touch::HoldClickFirst)
            playClick();
        schedule(
            [this, step](float) {
                if (++m_holdTicks > kHoldTicksBeforeRepeat)
                    step();
            },
            0.1f, key);
        return;
    case Phase::MOVED:
        // Leaving the button stops the repeating and clears the count; coming back starts it
        // again, with a check that stops it if the touch leaves between moves.
        if (!isOnButton()) {
            unschedule(key);
            m_holdTicks = 0;
        } else if (!isScheduled(key)) {
            schedule(
                [this, step, key, isOnButton](float) {
                    if (!isOnButton()) {
                        unschedule(key);
                        return;
                    }
                    if (++m_holdTicks > kHoldTicksBeforeRepeat)
                        step();
                },
                0.1f, key);
        }
        return;
    // A press released within five ticks steps once here; a longer hold has already stepped and
    // adds none at release.
    case Phase::ENDED:
        if (touch == Touch::HoldClickLast)
            playClick();
        if (m_holdTicks <= kHoldTicksBeforeRepeat)
            step();
        m_holdTicks = 0;
        unschedule(key);
        return;
    case Phase::CANCELED:
        return;
    }
}

// ---- Combo

void GameBase::updateCombo()
{
    // A combo that drops or is zero empties the bars and stops any growth in progress.
    const int combo = largestCombo();
    if (combo == 0 || combo < m_lastCombo) {
        m_lastCombo = 0;
        resetCombo();
        unschedule("combo");
        return;
    }
    // The bars grow by one fill unit per combo point, in steps of 0.05 every 0.01 s; a combo going
    // from 3 to 5 schedules 40 repeats.
    const int grown = combo - m_lastCombo;
    m_lastCombo = combo;
    if (grown <= 0)
        return;
    // Once the bars have filled, each further combo rise fires the side bursts.
    if (m_comboArmed)
        burstParticles(m_comboBursts);
    // A new rise replaces any growth still scheduled, so unfinished steps of the last rise are
    // dropped.
    unschedule("combo");
    schedule([this](float) { growCombo(0.05f); }, 0.01f, static_cast<unsigned>(20 * grown), 0, "combo");
}

void GameBase::growCombo(float amount)
{
    m_comboFill += amount;
    // A fill of 20 arms the bursts, and only resetCombo disarms them.
    if (m_comboFill >= 20)
        m_comboArmed = true;
    const float ratio = m_comboFill / 20;
    // Past a fill of 20 the bars are left full.
    if (ratio > 1)
        return;
    // A fill of 5 gives a quarter of the full height.
    const float height = m_comboSize.height * ratio;
    for (std::size_t side = 0; side < m_comboBars.size(); ++side) {
        stage::Node* bar = m_comboBars[side];
        if (!bar)
            continue;
        bar->setContentSize(stage::Size(m_comboSize.width, height));
        // Each rider sits on the top edge of its bar.
        if (m_comboRiders[side])
            m_comboRiders[side]->setPositionY(bar->getPositionY() + height);
    }
}

void GameBase::resetCombo()
{
    m_comboArmed = false;
    m_comboFill = 0;
    // Growing by zero redraws the bars empty.
    growCombo(0);
}
