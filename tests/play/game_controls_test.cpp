// The controls both games share, tried on each: the held speed buttons, the metronome switch
// across a pause, the on-screen keys, and the buttons of one sound mode pressed in the other; and
// every row of both games' button tables in one table of its own.
#include "play/game_layer.h"
#include "play/staff_layer.h"
#include "platform/stage/audio_engine.h"
#include "platform/stage/input.h"
#include "platform/stage/ui_button.h"
#include "tests/play/game_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Key = stage::EventKeyboard::KeyCode;

// What a tap could change: the game's modes and speed, the clicks heard, and the highlights,
// pictures and enabled states of the buttons but the one tapped (whose own touch lights it).
std::string controlsState(const GameBase& game, const stage::Node* root, const stage::Node* tapped,
                          std::size_t clicks)
{
    std::ostringstream state;
    state << "speed " << game.currentSpeed() << ", midi " << game.isMidiMode() << ", playing "
          << game.isPlaying() << ", paused " << game.isPaused() << ", clicks " << clicks << "\n";
    const std::function<void(const stage::Node*)> walk = [&](const stage::Node* node) {
        const auto* button = dynamic_cast<const stage::ui::Button*>(node);
        if (button && node != tapped && node->getName().starts_with("Button_")) {
            state << node->getName() << (button->isVisible() ? " shown" : "")
                  << (button->isHighlighted() ? " lit" : "") << (button->isEnabled() ? "" : " disabled")
                  << " " << button->getNormalPicture().name << "\n";
        }
        for (const stage::Node* child : node->getChildren())
            walk(child);
    };
    walk(root);
    return state.str();
}

template <class Game> class BothGamesTest : public GameScreenTest {
protected:
    // The game started and paused, the pause board showing; MIDI mode after its switch.
    Game* startPaused(const SongRecord& song, bool midiMode)
    {
        Game* game = startGame<Game>(song);
        if (!game)
            return nullptr;
        driver.pressKey(Key::KEY_ENTER);
        if (midiMode)
            driver.tap("Panel_midiAndAudio/Button_changeMidi");
        return game;
    }
    std::size_t clicks() const { return sounds.played.size(); }

    // The button, shown by force (as a layout might show it, with the board it shares its place
    // with hidden), takes the touch and does nothing, not even click.
    void expectNoEffect(const GameBase& game, const std::string& path, const std::string& hide = {})
    {
        auto* button = dynamic_cast<stage::ui::Widget*>(driver.find(path));
        ASSERT_NE(button, nullptr) << path;
        for (stage::Node* node = button; node; node = node->getParent())
            node->setVisible(true);
        if (!hide.empty())
            driver.find(hide)->setVisible(false);
        const stage::Node* root = driver.getRunningScene();
        const std::string before = controlsState(game, root, button, clicks());
        const stage::Vec2 centre = stage::TestDriver::centreOf(button);
        stage::input::touchBegan(1, centre);
        EXPECT_TRUE(button->isHighlighted()) << path << " is covered";
        stage::input::touchEnded(1, centre);
        EXPECT_EQ(controlsState(game, root, button, clicks()), before) << path;
    }
};

using Games = ::testing::Types<GameLayer, StaffLayer>;
TYPED_TEST_SUITE(BothGamesTest, Games);

TYPED_TEST(BothGamesTest, AHeldSpeedButtonRepeatsUntilLetGoOrLeft)
{
    constexpr bool clicksAtTheStart = std::is_same_v<TypeParam, GameLayer>;
    TypeParam* game = this->startPaused(demoSong("morning"), true);  // 100 beats a minute
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->currentSpeed(), 100);
    const stage::Node* faster = this->driver.find("Panel_midiAndAudio/new_Sprite_midibg/Button_acc");
    ASSERT_NE(faster, nullptr);
    const stage::Vec2 on = stage::TestDriver::centreOf(faster);
    const stage::Vec2 off = on + stage::Vec2(0, 400);
    const std::size_t before = this->clicks();

    // Held for 1.05 s: ticks 6 to 10 step, the release adds nothing.
    stage::input::touchBegan(1, on);
    EXPECT_EQ(this->clicks(), before + (clicksAtTheStart ? 1 : 0));
    this->driver.advanceSeconds(1.05);
    EXPECT_EQ(game->currentSpeed(), 105);
    stage::input::touchEnded(1, on);
    EXPECT_EQ(game->currentSpeed(), 105);
    EXPECT_EQ(this->clicks(), before + 1);

    // Held for 0.85 s, then moved off: the steps stop at once, and a release off the button
    // does nothing more.
    stage::input::touchBegan(1, on);
    this->driver.advanceSeconds(0.85);
    EXPECT_EQ(game->currentSpeed(), 108);
    stage::input::touchMoved(1, off);
    this->driver.advanceSeconds(1);
    stage::input::touchEnded(1, off);
    EXPECT_EQ(game->currentSpeed(), 108);
    EXPECT_EQ(this->clicks(), before + (clicksAtTheStart ? 2 : 1));

    // A short press steps once, at its release.
    ASSERT_TRUE(this->driver.tap(faster));
    EXPECT_EQ(game->currentSpeed(), 109);
}

// The repeat runs under its button's own key, and that key stops it.
TYPED_TEST(BothGamesTest, AHeldSpeedButtonRepeatsUnderItsOwnKey)
{
    TypeParam* game = this->startPaused(demoSong("morning"), true);
    ASSERT_NE(game, nullptr);
    for (const auto& [button, key, other] : {std::tuple{"Button_slow", "slowUpdate", "accUpdate"},
                                             std::tuple{"Button_acc", "accUpdate", "slowUpdate"}}) {
        SCOPED_TRACE(button);
        const stage::Node* node = this->driver.find(std::string("new_Sprite_midibg/") + button);
        ASSERT_NE(node, nullptr);
        const stage::Vec2 centre = stage::TestDriver::centreOf(node);
        const int before = game->currentSpeed();
        stage::input::touchBegan(1, centre);
        EXPECT_TRUE(game->isScheduled(key));
        EXPECT_FALSE(game->isScheduled(other));
        this->driver.advanceSeconds(0.65);
        const int stepped = game->currentSpeed();
        EXPECT_NE(stepped, before);
        game->unschedule(key);
        this->driver.advanceSeconds(0.5);
        stage::input::touchEnded(1, centre);
        EXPECT_EQ(game->currentSpeed(), stepped);
        EXPECT_FALSE(game->isScheduled(key));
    }
}

TYPED_TEST(BothGamesTest, AMetronomeSwitchedOffStaysSilentAfterAResume)
{
    TypeParam* game = this->template startGame<TypeParam>(demoSong("march"));
    ASSERT_NE(game, nullptr);
    this->driver.advanceSeconds(1.1);  // the recordings are heard a second after the start
    EXPECT_EQ(stage::AudioEngine::getVolume(game->clickTrackId()), 1.0f);
    ASSERT_TRUE(this->driver.tap("Panel_button/Button_metronome"));
    EXPECT_EQ(stage::AudioEngine::getVolume(game->clickTrackId()), 0.0f);
    this->driver.pressKey(Key::KEY_ENTER);  // pause
    this->driver.pressKey(Key::KEY_ENTER);  // resume
    this->driver.advanceSeconds(1.1);
    EXPECT_FALSE(game->isPaused());
    EXPECT_EQ(stage::AudioEngine::getVolume(game->accompanimentId()), 1.0f);
    EXPECT_EQ(stage::AudioEngine::getVolume(game->clickTrackId()), 0.0f);
}

TYPED_TEST(BothGamesTest, OnScreenKeysCarryTheirPitchesAndOnceTouchedTheKeyboardLightsNoKey)
{
    TypeParam* game = this->template startGame<TypeParam>(demoSong("march"));
    ASSERT_NE(game, nullptr);
    const stage::Node* keys = this->driver.find("Panel_1/Panel_key");
    ASSERT_NE(keys, nullptr);
    const int lowest = TypeParam::kLowestKey;
    const int count = TypeParam::kHighestKey - lowest + 1;
    for (int index = 1; index <= count; ++index) {
        const stage::Node* key = keys->seekByName("PianoKey" + std::to_string(index));
        ASSERT_NE(key, nullptr) << index;
        EXPECT_EQ(key->getTag(), lowest - 1 + index);
    }
    // Middle C: the falling notes' 25th key, the staff game's 40th.
    auto* middleC = dynamic_cast<stage::ui::Widget*>(
        keys->seekByName("PianoKey" + std::to_string(std::is_same_v<TypeParam, GameLayer> ? 25 : 40)));
    ASSERT_NE(middleC, nullptr);
    ASSERT_EQ(middleC->getTag(), 60);

    const auto play = [&](std::uint8_t status) {
        this->keyboard.inject({status, 60, static_cast<std::uint8_t>(status == 0x90 ? 90 : 0)}, 0);
        this->keyboard.flush();
        this->driver.advanceFrames(1);
    };
    play(0x90);
    EXPECT_TRUE(middleC->isHighlighted());
    play(0x80);
    EXPECT_FALSE(middleC->isHighlighted());
    ASSERT_TRUE(this->driver.tap("Panel_1/Panel_key/PianoKey1"));
    play(0x90);
    EXPECT_FALSE(middleC->isHighlighted());
}

TYPED_TEST(BothGamesTest, TheButtonsOfOneSoundModeDoNothingInTheOther)
{
    // The pause board covers the top bar: its buttons are tried while the song runs.
    struct Case {
        bool midiMode;
        bool paused;
        const char* button;
        const char* hide;
    };
    const std::vector<Case> cases = std::is_same_v<TypeParam, GameLayer>
        ? std::vector<Case>{{false, true, "Panel_midiAndAudio/Button_muteObbligato", ""},
                            {false, false, "Panel_button/Button_leftAuto", ""},
                            {false, false, "Panel_button/Button_rightAuto", ""},
                            {true, true, "new_Sprite_audiobg/Button_slowSpeed", "new_Sprite_midibg"},
                            {true, true, "new_Sprite_audiobg/Button_normalSpeed", "new_Sprite_midibg"}}
        : std::vector<Case>{{false, true, "new_Sprite_midibg/Button_slow", "new_Sprite_audiobg"},
                            {false, true, "new_Sprite_midibg/Button_acc", "new_Sprite_audiobg"},
                            {false, true, "new_Sprite_midibg/Button_reset", "new_Sprite_audiobg"},
                            {false, false, "Panel_button/Button_next", ""},
                            {false, false, "Panel_button/Button_last", ""},
                            {true, true, "new_Sprite_audiobg/Button_slowSpeed", "new_Sprite_midibg"},
                            {true, true, "new_Sprite_audiobg/Button_normalSpeed", "new_Sprite_midibg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        TypeParam* game = this->startPaused(demoSong("march"), c.midiMode);
        ASSERT_NE(game, nullptr);
        ASSERT_EQ(game->isMidiMode(), c.midiMode);
        if (!c.paused)
            this->driver.pressKey(Key::KEY_ENTER);
        this->expectNoEffect(*game, c.button, c.hide);
    }
}

using StaffControlsTest = BothGamesTest<StaffLayer>;

TEST_F(StaffControlsTest, ButtonsWithNothingToDoDoNothingNotEvenClick)
{
    StaffLayer* game = startPaused(demoSong("march"), false);
    ASSERT_NE(game, nullptr);
    expectNoEffect(*game, "Panel_midiAndAudio/Button_muteObbligato");
    driver.pressKey(Key::KEY_ENTER);
    for (const char* name :
         {"Button_loopAB", "Button_muteStaff", "Button_leftAuto", "Button_rightAuto", "Button_bantan"})
        expectNoEffect(*game, std::string("Panel_button/") + name);

    // The next bar from the last one.
    ASSERT_TRUE(driver.tap("Panel_button/Button_play"));
    ASSERT_TRUE(driver.tap("Panel_midiAndAudio/Button_changeMidi"));
    driver.pressKey(Key::KEY_ENTER);
    for (int bar = 1; bar < game->barCount(); ++bar)
        ASSERT_TRUE(driver.tap("Panel_button/Button_next"));
    ASSERT_EQ(game->currentBar(), game->barCount() - 1);
    expectNoEffect(*game, "Panel_button/Button_next");
    EXPECT_EQ(game->currentBar(), game->barCount() - 1);
}

// ---- The buttons' tables of both games

// What a button can change: the play state, the sound mode, the speed, the song's place and bar,
// the end, the clicks heard, and the highlight and picture of every button (each known by its
// parent and name: the two play buttons share a name).
using ControlsState = std::map<std::string, std::string>;

ControlsState stateOf(const GameBase& game, const stage::Node* root, std::size_t clicks)
{
    ControlsState state = {
        {"play",
         !game.isPlaying()     ? "stopped"
             : game.isPaused() ? "paused"
                               : "running"},
        {"mode", game.isMidiMode() ? "midi" : "audio"},
        {"speed", std::to_string(game.currentSpeed())},
        {"song", game.now() == 0 ? "at its start" : "under way"},
        {"over", game.isOver() ? "yes" : "no"},
        {"clicks", std::to_string(clicks)},
    };
    if (const auto* staff = dynamic_cast<const StaffLayer*>(&game))
        state["bar"] = std::to_string(staff->currentBar());
    const std::function<void(const stage::Node*)> walk = [&](const stage::Node* node) {
        if (node->getName() == "Panel_midiAndAudio")
            state["board"] = node->isVisible() ? "shown" : "hidden";
        const auto* button = dynamic_cast<const stage::ui::Button*>(node);
        if (button && node->getName().starts_with("Button_")) {
            const std::string path = node->getParent()->getName() + "/" + node->getName();
            state[path] = button->isHighlighted() ? "lit" : "dark";
            state[path + " picture"] = button->getNormalPicture().name;
        }
        for (const stage::Node* child : node->getChildren())
            walk(child);
    };
    walk(root);
    return state;
}

ControlsState changed(ControlsState state, const ControlsState& changes)
{
    for (const auto& [key, value] : changes)
        state[key] = value;
    return state;
}

// The entries that differ, as "key: actual, not expected".
std::string differences(const ControlsState& actual, const ControlsState& expected)
{
    std::string text;
    for (const auto& [key, value] : expected) {
        const auto found = actual.find(key);
        const std::string shown = found == actual.end() ? "(none)" : found->second;
        if (shown != value)
            text += key + ": " + shown + ", not " + value + "\n";
    }
    for (const auto& [key, value] : actual) {
        if (!expected.contains(key))
            text += key + ": " + value + ", not (none)\n";
    }
    return text;
}

class ButtonTableTest : public GameScreenTest {
protected:
    enum class Game { FallingNotes, Staff };
    enum class Mode { Audio, Midi };
    enum class Playing { Paused, Running };
    // How the button takes a touch where it acts: a tap that clicks as it ends or quietly, or a
    // held speed button that clicks as the touch begins or as it ends. Idle: it must not act.
    enum class Takes { Tap, QuietTap, HoldClickFirst, HoldClickLast, Idle };
    // Set up on the pause board before the song runs, or on the bar buttons while it runs.
    enum class Prepare { Nothing, SlowChosen, SpeedOffItsBase, LoopOn, LoopOnSpeedOffItsBase, Bar1, LastBar };

    // The song under way for a moment in the mode, then paused or running.
    GameBase* gameIn(Game which, Mode mode, Playing playing, Prepare prepare)
    {
        const SongRecord song = demoSong("morning");  // 100 beats a minute, bars of 2.4 s
        GameBase* game = which == Game::FallingNotes ? static_cast<GameBase*>(startGame<GameLayer>(song))
                                                     : startGame<StaffLayer>(song);
        if (!game)
            return nullptr;
        driver.pressKey(Key::KEY_ENTER);
        if (mode == Mode::Midi)
            driver.tap("Panel_midiAndAudio/Button_changeMidi");
        const bool offBase = prepare == Prepare::SpeedOffItsBase || prepare == Prepare::LoopOnSpeedOffItsBase;
        if (prepare == Prepare::SlowChosen || (offBase && mode == Mode::Audio))
            driver.tap("new_Sprite_audiobg/Button_slowSpeed");
        if (offBase && mode == Mode::Midi)
            driver.tap("new_Sprite_midibg/Button_acc");
        if (prepare == Prepare::LoopOn || prepare == Prepare::LoopOnSpeedOffItsBase)
            driver.tap("Panel_midiAndAudio/Button_loop");
        driver.pressKey(Key::KEY_ENTER);
        driver.advanceSeconds(0.1);
        if (prepare == Prepare::Bar1)
            driver.tap("Panel_button/Button_next");
        for (int bar = 1; prepare == Prepare::LastBar && bar < static_cast<StaffLayer*>(game)->barCount();
             ++bar)
            driver.tap("Panel_button/Button_next");
        if (playing == Playing::Paused)
            driver.pressKey(Key::KEY_ENTER);
        return game;
    }

    // The button shown and enabled by force, as a layout or a mode might leave it, over the
    // speed board it shares its place with.
    stage::ui::Widget* reachable(const std::string& path)
    {
        auto* button = dynamic_cast<stage::ui::Widget*>(driver.find(path));
        if (!button)
            return nullptr;
        for (stage::Node* node = button; node; node = node->getParent())
            node->setVisible(true);
        button->setEnabled(true);
        for (const auto& [board, other] : {std::pair{"new_Sprite_midibg", "new_Sprite_audiobg"},
                                           std::pair{"new_Sprite_audiobg", "new_Sprite_midibg"}}) {
            if (path.starts_with(board))
                driver.find(other)->setVisible(false);
        }
        return button;
    }

    ControlsState state(const GameBase& game) const
    {
        return stateOf(game, driver.getRunningScene(), sounds.played.size());
    }
};

// Each button of both games in each sound mode, in the state it is used in (the pause board's
// while paused, the top bar's while the song runs): a touch taken off it, then a press held
// 0.85 s. Where it acts, its effect, its click and the picture a cancelled touch leaves; where it
// must not act, nothing at all, not even a click.
TEST_F(ButtonTableTest, EveryButtonActsClicksAndCancelsAsItsRowSays)
{
    using enum Game;
    using enum Mode;
    using enum Playing;
    using enum Takes;
    using enum Prepare;
    struct Row {
        Game game;
        const char* button;
        Mode mode;
        Playing playing;
        Takes takes;
        ControlsState effect;
        Prepare prepare = Nothing;
        bool litAfterCancel = false;  // the picture a touch taken off the button leaves
    };
    const ControlsState resumes = {
        {"play", "running"}, {"board", "hidden"}, {"Panel_button/Button_play", "lit"}};
    const ControlsState pauses = {
        {"play", "paused"}, {"board", "shown"}, {"Panel_button/Button_play", "dark"}};
    const ControlsState ends = {{"over", "yes"}};
    const ControlsState rewinds = {{"play", "stopped"}, {"song", "at its start"}};
    const ControlsState toMidi = changed(rewinds, {{"mode", "midi"}});
    const ControlsState toAudio = changed(rewinds, {{"mode", "audio"}});
    // The falling-notes game lights the button of the mode in force.
    const ControlsState litToMidi = changed(
        toMidi,
        {{"Panel_midiAndAudio/Button_changeMidi", "lit"}, {"Panel_midiAndAudio/Button_changeAudio", "dark"}});
    const ControlsState litToAudio = changed(
        toAudio,
        {{"Panel_midiAndAudio/Button_changeMidi", "dark"}, {"Panel_midiAndAudio/Button_changeAudio", "lit"}});
    const ControlsState slowChoice = changed(rewinds,
                                             {{"speed", "60"},
                                              {"new_Sprite_audiobg/Button_slowSpeed", "lit"},
                                              {"new_Sprite_audiobg/Button_normalSpeed", "dark"}});
    const ControlsState normalChoice = changed(rewinds,
                                               {{"speed", "100"},
                                                {"new_Sprite_audiobg/Button_slowSpeed", "dark"},
                                                {"new_Sprite_audiobg/Button_normalSpeed", "lit"}});
    const ControlsState metronomeOff = {{"Panel_button/Button_metronome", "lit"}};
    const ControlsState loopOn = {{"Panel_midiAndAudio/Button_loop", "lit"}};
    const ControlsState slower = {{"speed", "97"}};  // three steps of a press held 0.85 s
    const ControlsState faster = {{"speed", "103"}};
    const ControlsState ownSpeed = {{"speed", "100"}};
    const std::vector<Row> rows = {
        // The rows both games share.
        {FallingNotes, "Panel_midiAndAudio/Button_play", Audio, Paused, Tap, resumes},
        {FallingNotes, "Panel_midiAndAudio/Button_play", Midi, Paused, Tap, resumes},
        {FallingNotes, "Panel_button/Button_play", Audio, Running, Tap, pauses, Nothing, true},
        {FallingNotes, "Panel_button/Button_play", Midi, Running, Tap, pauses, Nothing, true},
        {FallingNotes, "Panel_midiAndAudio/Button_over", Audio, Paused, Tap, ends},
        {FallingNotes, "Panel_midiAndAudio/Button_over", Midi, Paused, Tap, ends},
        {FallingNotes, "Panel_midiAndAudio/Button_changeMidi", Audio, Paused, Tap, litToMidi},
        {FallingNotes, "Panel_midiAndAudio/Button_changeMidi", Midi, Paused, Tap, litToAudio},
        {FallingNotes, "Panel_midiAndAudio/Button_changeAudio", Audio, Paused, Tap, litToMidi},
        {FallingNotes, "Panel_midiAndAudio/Button_changeAudio", Midi, Paused, Tap, litToAudio},
        {FallingNotes, "Panel_button/Button_metronome", Audio, Running, Tap, metronomeOff},
        {FallingNotes, "Panel_button/Button_metronome", Midi, Running, Tap, metronomeOff},
        {FallingNotes, "new_Sprite_audiobg/Button_slowSpeed", Audio, Paused, Tap, slowChoice},
        {FallingNotes, "new_Sprite_audiobg/Button_slowSpeed", Audio, Paused, Tap, rewinds, SlowChosen, true},
        {FallingNotes, "new_Sprite_audiobg/Button_slowSpeed", Midi, Paused, Idle, {}},
        {FallingNotes, "new_Sprite_audiobg/Button_normalSpeed", Audio, Paused, Tap, normalChoice, SlowChosen},
        {FallingNotes, "new_Sprite_audiobg/Button_normalSpeed", Audio, Paused, Tap, rewinds, Nothing, true},
        {FallingNotes, "new_Sprite_audiobg/Button_normalSpeed", Midi, Paused, Idle, {}},
        // The falling-notes game's own.
        {FallingNotes, "Panel_midiAndAudio/Button_restart", Audio, Paused, Tap,
         changed(resumes, {{"song", "at its start"}, {"Panel_midiAndAudio/Button_loop", "dark"}}), LoopOn},
        {FallingNotes, "Panel_midiAndAudio/Button_restart", Midi, Paused, Tap,
         changed(resumes, {{"song", "at its start"}, {"Panel_midiAndAudio/Button_loop", "dark"}}), LoopOn},
        {FallingNotes, "Panel_midiAndAudio/Button_loop", Audio, Paused, Tap, loopOn},
        {FallingNotes, "Panel_midiAndAudio/Button_loop", Midi, Paused, Tap, loopOn},
        {FallingNotes, "new_Sprite_midibg/Button_reset", Audio, Paused, Tap, ownSpeed, SpeedOffItsBase},
        {FallingNotes, "new_Sprite_midibg/Button_reset", Midi, Paused, Tap, ownSpeed, SpeedOffItsBase},
        {FallingNotes,
         "Panel_midiAndAudio/Button_showNum",
         Audio,
         Paused,
         Tap,
         {{"Panel_midiAndAudio/Button_showNum", "dark"}}},
        {FallingNotes,
         "Panel_midiAndAudio/Button_showNum",
         Midi,
         Paused,
         Tap,
         {{"Panel_midiAndAudio/Button_showNum", "dark"}}},
        {FallingNotes, "Panel_midiAndAudio/Button_muteObbligato", Audio, Paused, Idle, {}},
        {FallingNotes,
         "Panel_midiAndAudio/Button_muteObbligato",
         Midi,
         Paused,
         Tap,
         {{"Panel_midiAndAudio/Button_muteObbligato picture",
           "res/image/GVgameLayerImage/gamelayer_mute_touch.png"}}},
        {FallingNotes, "Panel_button/Button_leftAuto", Audio, Running, Idle, {}},
        {FallingNotes,
         "Panel_button/Button_leftAuto",
         Midi,
         Running,
         Tap,
         {{"Panel_button/Button_leftAuto", "lit"}}},
        {FallingNotes, "Panel_button/Button_rightAuto", Audio, Running, Idle, {}},
        {FallingNotes,
         "Panel_button/Button_rightAuto",
         Midi,
         Running,
         Tap,
         {{"Panel_button/Button_rightAuto", "lit"}}},
        {FallingNotes, "new_Sprite_midibg/Button_slow", Audio, Paused, HoldClickFirst, slower},
        {FallingNotes, "new_Sprite_midibg/Button_slow", Midi, Paused, HoldClickFirst, slower},
        {FallingNotes, "new_Sprite_midibg/Button_acc", Audio, Paused, HoldClickFirst, faster},
        {FallingNotes, "new_Sprite_midibg/Button_acc", Midi, Paused, HoldClickFirst, faster},
        // The staff game: the shared rows.
        {Staff, "Panel_midiAndAudio/Button_play", Audio, Paused, Tap, resumes},
        {Staff, "Panel_midiAndAudio/Button_play", Midi, Paused, Tap, resumes},
        {Staff, "Panel_button/Button_play", Audio, Running, Tap, pauses, Nothing, true},
        {Staff, "Panel_button/Button_play", Midi, Running, Tap, pauses, Nothing, true},
        {Staff, "Panel_midiAndAudio/Button_over", Audio, Paused, Tap, ends},
        {Staff, "Panel_midiAndAudio/Button_over", Midi, Paused, Tap, ends},
        {Staff, "Panel_midiAndAudio/Button_changeMidi", Audio, Paused, Tap, toMidi},
        {Staff, "Panel_midiAndAudio/Button_changeMidi", Midi, Paused, Tap, toAudio},
        {Staff, "Panel_midiAndAudio/Button_changeAudio", Audio, Paused, Tap, toMidi},
        {Staff, "Panel_midiAndAudio/Button_changeAudio", Midi, Paused, Tap, toAudio},
        {Staff, "Panel_button/Button_metronome", Audio, Running, Tap, metronomeOff},
        {Staff, "Panel_button/Button_metronome", Midi, Running, Tap, metronomeOff},
        {Staff, "new_Sprite_audiobg/Button_slowSpeed", Audio, Paused, Tap, slowChoice},
        {Staff, "new_Sprite_audiobg/Button_slowSpeed", Audio, Paused, Tap, rewinds, SlowChosen, true},
        {Staff, "new_Sprite_audiobg/Button_slowSpeed", Midi, Paused, Idle, {}},
        {Staff, "new_Sprite_audiobg/Button_normalSpeed", Audio, Paused, Tap, normalChoice, SlowChosen},
        {Staff, "new_Sprite_audiobg/Button_normalSpeed", Audio, Paused, Tap, rewinds, Nothing, true},
        {Staff, "new_Sprite_audiobg/Button_normalSpeed", Midi, Paused, Idle, {}},
        // The staff game's own. A restart takes the normal recordings and starts the song half a
        // second later.
        {Staff, "Panel_midiAndAudio/Button_restart", Audio, Paused, QuietTap,
         changed(normalChoice, {{"board", "hidden"}, {"Panel_midiAndAudio/Button_loop", "dark"}}),
         LoopOnSpeedOffItsBase},
        {Staff, "Panel_midiAndAudio/Button_restart", Midi, Paused, QuietTap,
         changed(rewinds,
                 {{"speed", "100"}, {"board", "hidden"}, {"Panel_midiAndAudio/Button_loop", "dark"}}),
         LoopOnSpeedOffItsBase},
        {Staff, "Panel_midiAndAudio/Button_loop", Audio, Paused, Tap, loopOn},
        {Staff, "Panel_midiAndAudio/Button_loop", Midi, Paused, Tap, loopOn},
        {Staff, "new_Sprite_midibg/Button_slow", Audio, Paused, Idle, {}},
        {Staff, "new_Sprite_midibg/Button_slow", Midi, Paused, HoldClickLast, slower},
        {Staff, "new_Sprite_midibg/Button_acc", Audio, Paused, Idle, {}},
        {Staff, "new_Sprite_midibg/Button_acc", Midi, Paused, HoldClickLast, faster},
        {Staff, "new_Sprite_midibg/Button_reset", Audio, Paused, Idle, {}, SpeedOffItsBase},
        {Staff, "new_Sprite_midibg/Button_reset", Midi, Paused, Tap, ownSpeed, SpeedOffItsBase},
        {Staff, "Panel_button/Button_next", Audio, Running, Idle, {}},
        {Staff, "Panel_button/Button_next", Midi, Running, Tap, {{"bar", "1"}}},
        {Staff, "Panel_button/Button_next", Midi, Running, Idle, {}, LastBar},
        {Staff, "Panel_button/Button_last", Audio, Running, Idle, {}, Bar1},
        {Staff, "Panel_button/Button_last", Midi, Running, Tap, {{"bar", "0"}}, Bar1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.game == FallingNotes ? "falling notes " : "staff ") + row.button +
                     (row.mode == Midi ? " in MIDI mode" : " in audio mode"));
        GameBase* game = gameIn(row.game, row.mode, row.playing, row.prepare);
        ASSERT_NE(game, nullptr);
        stage::ui::Widget* button = reachable(row.button);
        ASSERT_NE(button, nullptr);
        const std::string own = button->getParent()->getName() + "/" + button->getName();
        const stage::Vec2 on = stage::TestDriver::centreOf(button);
        const stage::Vec2 off = on + stage::Vec2(0, 400);
        const bool held = row.takes == HoldClickFirst || row.takes == HoldClickLast;
        const auto clicksPlus = [&](const ControlsState& state, bool click) {
            return changed(state,
                           {{"clicks", std::to_string(std::stoul(state.at("clicks")) + (click ? 1 : 0))}});
        };

        // A touch taken off the button does nothing but the held button's first click.
        const ControlsState before = state(*game);
        stage::input::touchBegan(1, on);
        ASSERT_TRUE(button->isHighlighted()) << "covered";
        stage::input::touchMoved(1, off);
        stage::input::touchEnded(1, off);
        const ControlsState cancelled = clicksPlus(
            changed(before, {{own, row.litAfterCancel ? "lit" : "dark"}}), row.takes == HoldClickFirst);
        EXPECT_EQ(differences(state(*game), cancelled), "") << "after a touch taken off";

        // Held for 0.85 s: a speed button steps from the sixth tick on, anything else waits for
        // the touch to end; then it acts once, clicking or not.
        stage::input::touchBegan(1, on);
        driver.advanceSeconds(0.85);
        const ControlsState whileHeld = held ? changed(cancelled, row.effect) : cancelled;
        EXPECT_EQ(differences(state(*game),
                              clicksPlus(changed(whileHeld, {{own, "lit"}}), row.takes == HoldClickFirst)),
                  "")
            << "while held";
        stage::input::touchEnded(1, on);
        const bool clicks = row.takes == Tap || row.takes == HoldClickFirst || row.takes == HoldClickLast;
        EXPECT_EQ(differences(state(*game), clicksPlus(changed(cancelled, row.effect), clicks)), "")
            << "after the touch";
    }
}

}  // namespace
