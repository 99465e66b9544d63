#include "play/staff_layer.h"

#include "music/midi_file_reader.h"
#include "music/staff_kind.h"
#include "play/game_over_layer.h"
#include "platform/stage/audio_engine.h"
#include "platform/stage/sprite.h"
#include "platform/stage/sprite_frame_cache.h"
#include "platform/stage/ui_button.h"
#include "shell/kvp_dialog_board.h"
#include "tests/play/game_fixture.h"
#include "standin/song_maker/kova_writer.h"
#include "standin/song_maker/midi_file_writer.h"

#include <gtest/gtest.h>

namespace {

using Key = stage::EventKeyboard::KeyCode;
namespace writer = kovawriter;

class StaffLayerTest : public GameScreenTest {
protected:
    // The game playing; in MIDI mode after the switch on its pause panel (which restarts it).
    StaffLayer* start(const SongRecord& song, bool midiMode = false)
    {
        game_ = startGame<StaffLayer>(song);
        if (game_ && midiMode) {
            driver.tap("Panel_button/Button_play");
            driver.tap("Panel_midiAndAudio/Button_changeMidi");
            driver.pressKey(stage::EventKeyboard::KeyCode::KEY_ENTER);
            driver.advanceFrames(1);
        }
        return game_;
    }
    std::int64_t nextNow() const { return GameScreenTest::nextNow(*game_); }

    StaffLayer* game_ = nullptr;
};

TEST_F(StaffLayerTest, EveryNotePlayedOnTimeGetsItsCorrectMarkAndTheTopGrade)
{
    struct Case {
        const char* what;
        bool midiMode;
        std::int64_t lateness;  // -1: no key
        const char* grade;
    };
    const std::vector<Case> cases = {
        {"on time, audio mode", false, 0, "sss"},
        {"on time, MIDI mode", true, 0, "sss"},
        {"100 ms late", false, 100000, "sss"},
        {"no keys", false, -1, "f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SongRecord song = demoSong("march");
        const std::vector<NoteInfo> notes = handNotes(song);
        StaffLayer* game = start(song, c.midiMode);
        ASSERT_NE(game, nullptr);
        ASSERT_EQ(game->isMidiMode(), c.midiMode);
        EXPECT_EQ(game->songRecord().staffGame, 1);
        ScriptedPlayer player(keyboard, c.lateness >= 0 ? notes : std::vector<NoteInfo>{},
                              std::max<std::int64_t>(c.lateness, 0));
        std::size_t marks = 0;
        ASSERT_TRUE(framesUntil([&] { return resultScreen() != nullptr; }, 60 * 40,
                                [&] {
                                    marks = game->correctMarks().size();
                                    player.beforeFrame(nextNow());
                                }));
        const ScoreRecord& result = resultScreen()->result();
        const int count = static_cast<int>(notes.size());
        EXPECT_EQ(result.noteCount, count);
        const int longNotes = result.counters[kLongNoteCount];
        EXPECT_GT(longNotes, 0);
        if (c.lateness < 0) {
            EXPECT_EQ(result.missCount, count);
            EXPECT_EQ(marks, 0u);
            EXPECT_EQ(result.counters[kHeldNotes] + result.counters[kHeldGoodNotes], 0);
        } else {
            EXPECT_EQ(c.lateness == 0 ? result.perfectCount : result.goodCount, count);
            EXPECT_EQ(result.badCount + result.missCount, 0);
            EXPECT_EQ(marks, notes.size());
            // Held notes are graded again when let go: on time perfect, 100 ms late good.
            EXPECT_EQ(result.counters[kHeldGoodNotes], c.lateness == 0 ? 0 : longNotes);
            EXPECT_EQ(result.counters[kHeldNotes], count - result.counters[kHeldGoodNotes]);
        }
        EXPECT_EQ(GVSIngleGameOverLayer::gradePicture(result.accuracy),
                  std::string("res/image/GVSIngleGameOverLayer/jiesuan-") + c.grade + ".png");
        EXPECT_EQ(result.song.staffGame, 1);  // the result screen's restart comes back here
    }
}

TEST_F(StaffLayerTest, AWrongKeyLeavesAMarkThatFadesAway)
{
    StaffLayer* game = start(demoSong("march"));
    ASSERT_NE(game, nullptr);
    const auto wrongMarks = [&] {
        std::size_t count = 0;
        for (const StaffPianoPhrase* phrase : {game->topPhrase(), game->bottomPhrase()}) {
            for (const stage::Node* child : phrase->getChildren()) {
                const auto* sprite = dynamic_cast<const stage::Sprite*>(child);
                count += sprite && sprite->getFileName() == "res/image/staffLayerNew/staff_wrong.png";
            }
        }
        return count;
    };
    keyboard.inject({0x90, 30, 90}, 0);
    keyboard.flush();
    driver.advanceFrames(1);
    EXPECT_EQ(wrongMarks(), 1u);
    EXPECT_EQ(game->result().badCount, 1);
    driver.advanceSeconds(1.1);
    EXPECT_EQ(wrongMarks(), 0u);
}

TEST_F(StaffLayerTest, TheCursorAndTheRowsFollowTheClock)
{
    StaffLayer* game = start(demoSong("march"));
    ASSERT_NE(game, nullptr);
    const auto& phrases = game->staffScore().phrases();
    ASSERT_GE(phrases.size(), 3u);
    EXPECT_EQ(game->topPhrase(), phrases[0].get());
    EXPECT_EQ(game->bottomPhrase(), phrases[1].get());
    // Within the first bar the cursor runs right along the top row.
    driver.advanceSeconds(0.3);
    const float early = game->cursor()->getPositionX();
    driver.advanceSeconds(0.3);
    EXPECT_GT(game->cursor()->getPositionX(), early);
    EXPECT_EQ(game->currentBar(), 0);
    // Into the second phrase: the cursor is in the bottom row and the top row shows phrase 2.
    const std::int64_t secondPhrase = phrases[1]->trebleCell()->getStartTick();
    ASSERT_TRUE(framesUntil([&] { return game->now() > secondPhrase + 100000; }, 60 * 20));
    EXPECT_EQ(game->rowOfBar(game->currentBar()), 1);
    EXPECT_EQ(game->bottomPhrase(), phrases[1].get());
    EXPECT_EQ(game->topPhrase(), phrases[2].get());
    EXPECT_LT(game->cursor()->getPositionY(), 400);  // the bottom row's height
    // The ball rises between the beats and rests on them.
    float lowest = 1e9f;
    float highest = -1e9f;
    for (int frame = 0; frame < 40; ++frame) {
        driver.advanceFrames(1);
        lowest = std::min(lowest, game->ball()->getPositionY());
        highest = std::max(highest, game->ball()->getPositionY());
    }
    EXPECT_NEAR(highest - lowest, 30, 3);
}

TEST_F(StaffLayerTest, PausingStopsTheClockAndTheCursorWhichResumingMoveOn)
{
    StaffLayer* game = start(demoSong("march"));
    ASSERT_NE(game, nullptr);
    driver.advanceSeconds(1);
    const std::int64_t played = game->now();
    EXPECT_NEAR(static_cast<double>(played), 1e6, 40000);
    ASSERT_TRUE(driver.tap("Panel_button/Button_play"));  // pause: the panel shows
    EXPECT_TRUE(game->isPaused());
    EXPECT_TRUE(driver.find("Panel_midiAndAudio")->isVisible());
    const float cursorX = game->cursor()->getPositionX();
    driver.advanceSeconds(2);
    EXPECT_LE(game->now() - played, 20000);
    EXPECT_EQ(game->cursor()->getPositionX(), cursorX);
    driver.pressKey(Key::KEY_ENTER);  // resume: the panel goes
    EXPECT_FALSE(game->isPaused());
    EXPECT_FALSE(driver.find("Panel_midiAndAudio")->isVisible());
    driver.advanceSeconds(1);
    EXPECT_NEAR(static_cast<double>(game->now() - played), 1e6, 40000);
    EXPECT_GT(game->cursor()->getPositionX(), cursorX);
}

// Started from the top bar, the song runs with the staff and the keys in sight: the pause board
// shows only while the song stands paused.
TEST_F(StaffLayerTest, ThePauseBoardShowsOnlyWhileTheSongIsPaused)
{
    driver.runScene(stage::Scene::create());
    StaffLayer* game = StaffLayer::create(demoSong("march"));
    ASSERT_TRUE(show(game));
    const stage::Node* board = driver.find("Panel_midiAndAudio");
    for (const bool paused : {false, true, false}) {
        SCOPED_TRACE(paused);
        // While paused the board covers the top bar: its own play button resumes.
        ASSERT_TRUE(
            driver.tap(board->isVisible() ? "Panel_midiAndAudio/Button_play" : "Panel_button/Button_play"));
        driver.advanceFrames(1);
        EXPECT_TRUE(game->isPlaying());
        EXPECT_EQ(game->isPaused(), paused);
        EXPECT_EQ(board->isVisible(), paused);
    }
    // The first note, played on its on-screen key.
    const NoteInfo first = *game->staffNotes().begin();
    ASSERT_TRUE(framesUntil([&] { return game->now() >= first.startUs; }, 60 * 5));
    ASSERT_TRUE(
        driver.tap("Panel_1/Panel_key/PianoKey" + std::to_string(first.pitch - StaffLayer::kLowestKey + 1)));
    EXPECT_EQ(game->result().perfectCount + game->result().goodCount, 1);
}

// The pause board offers the speed controls of the mode in force, from the start.
TEST_F(StaffLayerTest, ThePauseBoardOffersTheSpeedChoiceOfTheModeInForce)
{
    StaffLayer* game = start(demoSong("march"));
    ASSERT_NE(game, nullptr);
    driver.pressKey(Key::KEY_ENTER);  // pause
    const stage::Node* midiBoard = driver.find("Panel_midiAndAudio/new_Sprite_midibg");
    const stage::Node* audioBoard = driver.find("Panel_midiAndAudio/new_Sprite_audiobg");
    EXPECT_TRUE(audioBoard->isVisible());
    EXPECT_FALSE(midiBoard->isVisible());
    ASSERT_TRUE(driver.tap("Panel_midiAndAudio/new_Sprite_audiobg/Button_slowSpeed"));
    EXPECT_EQ(game->currentSpeed(), 60);
    ASSERT_TRUE(driver.tap("Panel_midiAndAudio/Button_changeMidi"));
    EXPECT_TRUE(midiBoard->isVisible());
    EXPECT_FALSE(audioBoard->isVisible());
    ASSERT_TRUE(driver.tap("Panel_midiAndAudio/Button_changeAudio"));
    EXPECT_TRUE(audioBoard->isVisible());
    EXPECT_FALSE(midiBoard->isVisible());
}

// The buttons show the state: the mode buttons the sound mode, the switches their highlights; the
// staff game's own buttons keep their pictures and stay dark.
TEST_F(StaffLayerTest, TheButtonsShowTheGamesState)
{
    StaffLayer* game = start(demoSong("march"));
    ASSERT_NE(game, nullptr);
    const auto widget = [&](const std::string& path) {
        return dynamic_cast<stage::ui::Widget*>(driver.find(path));
    };
    const auto lit = [&](const std::string& path) { return widget(path)->isHighlighted(); };
    EXPECT_TRUE(lit("Panel_button/Button_play"));
    ASSERT_TRUE(driver.tap("Panel_button/Button_metronome"));
    EXPECT_TRUE(lit("Panel_button/Button_metronome"));
    const auto* loopAB = dynamic_cast<stage::ui::Button*>(driver.find("Panel_button/Button_loopAB"));
    EXPECT_EQ(loopAB->getNormalPicture().name, "res/image/staffLayerNew/stafflayer_loopAandB.png");
    EXPECT_EQ(loopAB->getPressedPicture().name, "res/image/staffLayerNew/stafflayer_loopAandB.png");
    for (const char* dark : {"Panel_button/Button_muteStaff", "Panel_button/Button_leftAuto",
                             "Panel_button/Button_rightAuto", "Panel_midiAndAudio/Button_muteObbligato"})
        EXPECT_FALSE(lit(dark)) << dark;
    driver.pressKey(Key::KEY_ENTER);  // pause
    EXPECT_FALSE(lit("Panel_button/Button_play"));
    EXPECT_TRUE(widget("Panel_midiAndAudio/Button_changeMidi")->isEnabled());
    EXPECT_FALSE(widget("Panel_midiAndAudio/Button_changeAudio")->isEnabled());
    EXPECT_TRUE(lit("new_Sprite_audiobg/Button_normalSpeed"));
    ASSERT_TRUE(driver.tap("Panel_midiAndAudio/Button_loop"));
    EXPECT_TRUE(lit("Panel_midiAndAudio/Button_loop"));
    ASSERT_TRUE(driver.tap("new_Sprite_audiobg/Button_slowSpeed"));
    EXPECT_TRUE(lit("new_Sprite_audiobg/Button_slowSpeed"));
    EXPECT_FALSE(lit("new_Sprite_audiobg/Button_normalSpeed"));
    ASSERT_TRUE(driver.tap("Panel_midiAndAudio/Button_changeMidi"));
    EXPECT_FALSE(widget("Panel_midiAndAudio/Button_changeMidi")->isEnabled());
    EXPECT_TRUE(widget("Panel_midiAndAudio/Button_changeAudio")->isEnabled());
}

// A restart after the slow choice plays the normal recordings, at the speed the clock runs at.
TEST_F(StaffLayerTest, ARestartAfterTheSlowChoicePreparesTheNormalRecordings)
{
    StaffLayer* game = start(demoSong("march"));
    ASSERT_NE(game, nullptr);
    const double normal = stage::AudioEngine::getDuration(game->accompanimentId());
    driver.pressKey(Key::KEY_ENTER);
    ASSERT_TRUE(driver.tap("Panel_midiAndAudio/new_Sprite_audiobg/Button_slowSpeed"));
    const double slow = stage::AudioEngine::getDuration(game->accompanimentId());
    ASSERT_GT(slow, normal * 1.5);  // the march's 120 beats a minute at 60
    driver.pressKey(Key::KEY_ENTER);
    driver.advanceSeconds(1);
    driver.pressKey(Key::KEY_ENTER);
    ASSERT_TRUE(driver.tap("Panel_midiAndAudio/Button_restart"));
    EXPECT_EQ(game->currentSpeed(), 120);
    EXPECT_EQ(stage::AudioEngine::getDuration(game->accompanimentId()), normal);
    driver.advanceSeconds(0.6);  // the restart plays after half a second
    EXPECT_TRUE(game->isPlaying());
    EXPECT_FALSE(game->isPaused());
}

TEST_F(StaffLayerTest, ALoopingSongStartsAgainOnItsFirstRowsInsteadOfEnding)
{
    for (const bool midiMode : {false, true}) {
        SCOPED_TRACE(midiMode);
        StaffLayer* game = start(demoSong("march"), midiMode);
        ASSERT_NE(game, nullptr);
        ASSERT_EQ(game->isMidiMode(), midiMode);
        ASSERT_TRUE(driver.tap("Panel_button/Button_play"));
        ASSERT_TRUE(driver.tap("Panel_midiAndAudio/Button_loop"));
        driver.pressKey(Key::KEY_ENTER);
        ASSERT_TRUE(framesUntilTheSongStartsAgain(*game, 60 * 40));
        EXPECT_EQ(resultScreen(), nullptr);
        EXPECT_LT(game->currentBar(), 2);
        EXPECT_EQ(game->rowOfBar(game->currentBar()), 0);
        driver.advanceSeconds(2);
        EXPECT_GT(game->now(), 0);
    }
}

TEST_F(StaffLayerTest, InMidiModeTheBarButtonsStepAndTheSpeedButtonsScaleTheClock)
{
    StaffLayer* game = start(demoSong("march"));
    ASSERT_NE(game, nullptr);
    // Audio mode: the bar buttons do nothing.
    ASSERT_TRUE(driver.tap("Panel_button/Button_next"));
    EXPECT_EQ(game->currentBar(), 0);
    ASSERT_TRUE(driver.tap("Panel_button/Button_play"));  // the pause panel holds the modes
    ASSERT_TRUE(driver.tap("Panel_midiAndAudio/Button_changeMidi"));
    ASSERT_TRUE(game->isMidiMode());
    driver.pressKey(Key::KEY_ENTER);  // the panel goes and the song plays
    const int bars = game->barCount();
    ASSERT_GE(bars, 8);
    ASSERT_TRUE(driver.tap("Panel_button/Button_last"));
    EXPECT_EQ(game->currentBar(), 0);  // bar 0 is as far back as it goes
    for (int bar = 1; bar < bars + 2; ++bar)
        ASSERT_TRUE(driver.tap("Panel_button/Button_next"));
    EXPECT_EQ(game->currentBar(), bars - 1);  // and the last bar as far on
    EXPECT_NE(game->rowOfBar(bars - 1), 2);
    ASSERT_TRUE(driver.tap("Panel_button/Button_last"));
    EXPECT_EQ(game->currentBar(), bars - 2);
    ASSERT_TRUE(driver.tap("Panel_button/Button_play"));
    ASSERT_TRUE(driver.tap("Panel_midiAndAudio/Button_restart"));
    EXPECT_EQ(game->currentBar(), 0);
    driver.advanceSeconds(0.6);  // the restart plays after half a second

    ASSERT_TRUE(game->isPlaying());
    ASSERT_TRUE(driver.tap("Panel_button/Button_play"));
    for (int press = 0; press < 20; ++press)
        ASSERT_TRUE(driver.tap("Panel_midiAndAudio/new_Sprite_midibg/Button_acc"));
    EXPECT_EQ(game->currentSpeed(), 140);
    driver.pressKey(Key::KEY_ENTER);
    driver.advanceSeconds(2);  // past the bar counted in
    const std::int64_t before = game->now();
    driver.advanceSeconds(3);
    EXPECT_NEAR(static_cast<double>(game->now() - before), 3e6 * 140 / 120, 40000);
}

// A staff phrase from start to end with its bar number and a column (one rhythmic position)
// every half second; each cell goes into the column where it starts.
writer::Cell phraseOf(std::uint64_t start, std::uint64_t end, int bar,
                      const std::vector<writer::Cell>& cells = {})
{
    writer::Cell root;
    root.kind = StaffKV::Group;
    root.startTick = start;
    root.endTick = end;
    writer::Cell number;
    number.kind = StaffKV::BarNumber;
    number.value3 = static_cast<std::uint32_t>(bar);
    root.children.push_back(number);
    for (std::uint64_t at = start; at < end; at += 500000) {
        writer::Cell column;
        column.kind = StaffKV::Column;
        column.startTick = at;
        column.endTick = at + 500000;
        column.position =
            writer::Point{writer::Decimal::nearest(static_cast<double>(at - start) / 2000 + 100), {}};
        writer::Cell position = column;
        position.kind = StaffKV::SubPosition;
        column.children.push_back(position);
        for (const writer::Cell& cell : cells) {
            if (cell.startTick == at)
                column.children.push_back(cell);
        }
        root.children.push_back(column);
    }
    return root;
}

writer::Cell headOf(int pitch, std::uint64_t start, std::uint64_t end, int tie = -1)
{
    writer::Cell cell;
    cell.kind = StaffKV::NoteHead;
    cell.subId = static_cast<std::uint8_t>(pitch);
    cell.startTick = start;
    cell.endTick = end;
    if (tie >= 0) {
        writer::Cell mark;
        mark.kind = StaffKV::TieMark;
        mark.subId = static_cast<std::uint8_t>(tie);
        cell.children.push_back(mark);
    }
    return cell;
}

// NAME.mid (a C at the start) and NAME.kova with the phrases, without recordings: the frames
// alone move the clock.
SongRecord staffSong(const std::string& folder, const std::string& name,
                     const std::vector<writer::Cell>& treble, const std::vector<writer::Cell>& bass)
{
    MidiFileWriter midi;
    midi.addTrack("conductor").tempo(0, 500000).timeSignature(0, 4, 2);
    midi.addTrack("piano1R").note(0, 960, 72).note(1920, 480, 74);
    SongRecord song;
    song.songName = name;
    song.midiPath = folder + name + ".mid";
    song.kovaPath = folder + name + ".kova";
    song.mp3Path = folder + "no.mp3";
    midi.save(song.midiPath);
    writer::writeFile(song.kovaPath, writer::encodeGrandStaff(treble, bass));
    return song;
}

// Two phrases of two bars; the treble's first phrase holds the cells given, its second a D at
// the start (so that notes are still to come).
SongRecord twoPhraseSong(const std::string& folder, const std::string& name,
                         const std::vector<writer::Cell>& cells)
{
    const writer::Cell later = phraseOf(2'000'000, 4'000'000, 2, {headOf(74, 2'000'000, 2'500'000)});
    return staffSong(folder, name, {phraseOf(0, 2'000'000, 1, cells), later},
                     {phraseOf(0, 2'000'000, 1), phraseOf(2'000'000, 4'000'000, 2)});
}

// A tie: the held key marks the continuation when its time has passed; a key let go early does not.
TEST_F(StaffLayerTest, HeldTiesMarkTheirContinuations)
{
    // The tie starts at 0 (half a second) and continues for half a second more.
    const SongRecord song =
        twoPhraseSong(home.path(), "tied", {headOf(72, 0, 500000, 0), headOf(72, 500000, 1'000'000, 1)});
    for (const bool holdThrough : {true, false}) {
        SCOPED_TRACE(holdThrough);
        StaffLayer* game = start(song);
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->staffNotes().size(), 2u);  // the continuation is no note of its own
        ASSERT_TRUE(framesUntil([&] { return nextNow() >= 0; }, 60));
        keyboard.inject({0x90, 72, 90}, 0);
        keyboard.flush();
        driver.advanceFrames(1);
        EXPECT_EQ(game->correctMarks().size(), 1u);
        if (!holdThrough) {
            keyboard.inject({0x80, 72, 0}, 0);
            keyboard.flush();
        }
        ASSERT_TRUE(framesUntil([&] { return game->now() > 800000; }, 120));
        EXPECT_EQ(game->correctMarks().size(), holdThrough ? 2u : 1u);
        EXPECT_EQ(game->result().perfectCount, 1);
    }
}

// Two long notes of one pitch and start (two voices): pressed twice, the key is held once, and
// one release lets it go.
TEST_F(StaffLayerTest, ALongNotePressedAgainIsHeldOnce)
{
    StaffLayer* game =
        start(twoPhraseSong(home.path(), "voices", {headOf(72, 0, 1'000'000), headOf(72, 0, 1'500'000)}));
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->staffNotes().size(), 3u);
    for (const std::uint8_t status : {0x90, 0x90})
        keyboard.inject({status, 72, 90}, 0);
    keyboard.flush();
    driver.advanceFrames(1);
    EXPECT_EQ(game->result().perfectCount, 2);
    EXPECT_EQ(game->heldCount(), 1u);
    keyboard.inject({0x80, 72, 0}, 0);
    keyboard.flush();
    driver.advanceFrames(1);
    EXPECT_EQ(game->heldCount(), 0u);
}

// What the staff does not show is not judged: a note head under a hidden chord is no note to
// play, and its key there is a wrong key.
TEST_F(StaffLayerTest, ANoteTheStaffHidesIsNotJudged)
{
    writer::Cell hidden;
    hidden.kind = StaffKV::Chord;
    hidden.startTick = 500000;
    hidden.visible = false;
    hidden.children = {headOf(76, 500000, 1'000'000)};
    StaffLayer* game = start(twoPhraseSong(home.path(), "hidden", {headOf(72, 0, 500000), hidden}));
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->staffNotes().size(), 2u);
    EXPECT_EQ(game->staffNotes().begin()->pitch, 72);
    ASSERT_TRUE(framesUntil([&] { return nextNow() >= 500000; }, 60));
    keyboard.inject({0x90, 76, 90}, 0);
    keyboard.flush();
    driver.advanceFrames(1);
    EXPECT_EQ(game->result().badCount, 1);
    EXPECT_EQ(game->result().perfectCount + game->result().goodCount, 0);
}

TEST_F(StaffLayerTest, AStaffThatCannotFillTwoRowsIsRefusedWithACodedMessage)
{
    KVPLoginManager::getInstance()->setLanguage("English");
    struct Case {
        const char* what;
        std::vector<writer::Cell> phrases;  // for both staves
        bool refused;
    };
    const std::vector<Case> cases = {
        {"one phrase", {phraseOf(0, 1'000'000, 1)}, true},
        {"a first phrase of one position", {phraseOf(0, 500000, 1), phraseOf(500000, 1'500'000, 2)}, true},
        {"a second phrase of one position",
         {phraseOf(0, 1'000'000, 1), phraseOf(1'000'000, 1'500'000, 2)},
         true},
        {"two phrases of two positions",
         {phraseOf(0, 1'000'000, 1), phraseOf(1'000'000, 2'000'000, 2)},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SongRecord song = staffSong(home.path(), "rows", c.phrases, c.phrases);
        stage::Scene* list = stage::Scene::create();
        driver.runScene(list);
        StaffLayer* game = StaffLayer::create(song);
        EXPECT_EQ(game == nullptr, c.refused);
        if (!c.refused) {
            show(game);
            continue;
        }
        ASSERT_EQ(list->getChildrenCount(), 1u);
        const auto* message = dynamic_cast<const KVPDialogBoard*>(list->getChildren().front());
        ASSERT_NE(message, nullptr);
        EXPECT_NE(message->getMessage().find(L"3201"), std::wstring::npos);
    }
}

TEST_F(StaffLayerTest, TheGameLoadsTheGlyphSheetsItDraws)
{
    stage::SpriteFrameCache::getInstance()->removeSpriteFrames();
    ASSERT_EQ(stage::SpriteFrameCache::getInstance()->getSpriteFrameByName("Piano/Staff/note_03.png"),
              nullptr);
    StaffLayer* game = start(demoSong("march"));
    ASSERT_NE(game, nullptr);
    EXPECT_NE(stage::SpriteFrameCache::getInstance()->getSpriteFrameByName("Piano/Staff/note_03.png"),
              nullptr);
    EXPECT_TRUE(game->staffScore().glyphProblems().reported().empty());
}

TEST_F(StaffLayerTest, TheGameEndsOnce)
{
    StaffLayer* game = start(demoSong("march"));
    ASSERT_NE(game, nullptr);
    keyboard.inject({0x90, 30, 90}, 0);
    keyboard.flush();
    driver.advanceSeconds(2);
    driver.pressKey(Key::KEY_ESCAPE);
    const ScoreRecord once = game->result();
    game->gameOver();
    EXPECT_EQ(game->result().rate3, once.rate3);
    EXPECT_EQ(game->result().counters, once.counters);
    driver.advanceFrames(2);
    ASSERT_NE(resultScreen(), nullptr);
}

TEST(StaffMarks, MarksSitBesideTheirHeads)
{
    using enum Kova::RootList;
    struct Case {
        int value4;
        int units;
        std::vector<std::uint8_t> bytes;
        Kova::RootList staff;
        stage::Vec2 mark;
    };
    const std::vector<Case> cases = {
        {0, 32, {}, Treble, {100 - 17, 50 + 7}},     {0, 32, {1}, Treble, {100, 50 + 7}},
        {0, 32, {}, Bass, {100 - 17, 50 - 150 + 7}}, {1, 128, {}, Treble, {100 - 17, 50 - 5 + 12}},
        {1, 32, {1}, Treble, {100 - 17, 50 - 5}},    {1, 32, {}, Treble, {100, 50 - 5}},
    };
    for (const Case& c : cases) {
        StaffKV::Cell head;
        head.init();
        head.setKind(StaffKV::NoteHead);
        head.setPosition({100, 50});
        head.setValue4(c.value4);
        head.setBytes(c.bytes);
        head.setStartFraction(Fraction(0, 0, 1));
        head.setEndFraction(Fraction(c.units, 0, 1));
        EXPECT_EQ(StaffLayer::markPosition(head, c.staff), c.mark) << c.value4 << " " << c.units;
    }
}

}  // namespace
