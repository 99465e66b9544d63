// The controls both games share, tried on each: the held speed buttons, the metronome switch
// across a pause, the on-screen keys, and the buttons of one sound mode pressed in the other.
#include "play/game_layer.h"
#include "play/staff_layer.h"
#include "platform/stage/audio_engine.h"
#include "platform/stage/input.h"
#include "platform/stage/ui_button.h"
#include "tests/play/game_fixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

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

}  // namespace
