#include "play/game_layer.h"

#include "music/midi_file_reader.h"
#include "music/staff_kind.h"
#include "play/game_over_layer.h"
#include "platform/stage/ui_button.h"
#include "platform/stage/particle_system.h"
#include "platform/stage/ui_text.h"
#include "shell/kvp_dialog_board.h"
#include "shell/notice_names.h"
#include "tests/play/game_fixture.h"
#include "standin/song_maker/kova_writer.h"
#include "standin/song_maker/midi_file_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace {

using Key = stage::EventKeyboard::KeyCode;

class GameLayerTest : public GameScreenTest {
protected:
    GameLayer* start(const SongRecord& song, bool midiMode)
    {
        game_ = startGame<GameLayer>(song, [&] {
            if (!midiMode)
                return;
            driver.pressKey(Key::KEY_ENTER);  // play and pause: the modes sit on the pause panel
            driver.pressKey(Key::KEY_ENTER);
            driver.tap("Panel_midiAndAudio/Button_changeMidi");
        });
        return game_;
    }
    std::int64_t nextNow() const { return GameScreenTest::nextNow(*game_); }

    GameLayer* game_ = nullptr;
};

TEST_F(GameLayerTest, APlayerOnTimeLateOrAbsentIsGradedThroughoutTheSong)
{
    struct Case {
        const char* what;
        bool midiMode;
        std::int64_t lateness;  // -1: no key is pressed
        const char* grade;
    };
    const std::vector<Case> cases = {
        {"on time, audio mode", false, 0, "sss"},          {"on time, MIDI mode", true, 0, "sss"},
        {"100 ms late, audio mode", false, 100000, "sss"},  // good notes count towards the accuracy as well
        {"100 ms late, MIDI mode", true, 100000, "sss"},   {"no keys", false, -1, "f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SongRecord song = demoSong("march");
        const std::vector<NoteInfo> notes = handNotes(song);
        GameLayer* game = start(song, c.midiMode);
        ASSERT_NE(game, nullptr);
        ASSERT_EQ(game->isMidiMode(), c.midiMode);
        ScriptedPlayer player(keyboard, c.lateness >= 0 ? notes : std::vector<NoteInfo>{},
                              std::max<std::int64_t>(c.lateness, 0));
        ASSERT_TRUE(framesUntil([&] { return resultScreen() != nullptr; }, 60 * 40,
                                [&] { player.beforeFrame(nextNow()); }));
        const ScoreRecord& result = resultScreen()->result();
        const int count = static_cast<int>(notes.size());
        EXPECT_EQ(result.noteCount, count);
        const int longNotes = result.counters[kLongNoteCount];
        EXPECT_GT(longNotes, 0);
        if (c.lateness < 0) {
            EXPECT_EQ(result.missCount, count);
            EXPECT_EQ(result.score, 0);
            EXPECT_EQ(result.counters[kHeldNotes] + result.counters[kHeldGoodNotes], 0);
        } else {
            EXPECT_EQ(c.lateness == 0 ? result.perfectCount : result.goodCount, count);
            EXPECT_EQ(result.badCount + result.missCount, 0);
            EXPECT_EQ(result.maxCombo, count);
            EXPECT_EQ(result.score, count * (c.lateness == 0 ? 20 : 15));
            // Short notes count when pressed, long ones when let go: 100 ms late is good there too.
            EXPECT_EQ(result.counters[kHeldGoodNotes], c.lateness == 0 ? 0 : longNotes);
            EXPECT_EQ(result.counters[kHeldNotes], count - result.counters[kHeldGoodNotes]);
            EXPECT_EQ(result.rate6, 100);
        }
        EXPECT_EQ(GVSIngleGameOverLayer::gradePicture(result.accuracy),
                  std::string("res/image/GVSIngleGameOverLayer/jiesuan-") + c.grade + ".png");
        EXPECT_EQ(result.song.songName, "march");
    }
}

// The little lullaby (80 beats a minute, a quarter note 750 ms; halves and dotted halves are long)
// played note by note at set offsets on the manual clock, every key exactly on its moment. A
// press is perfect within 70 ms and good within 170 ms of the note's start; a note unpressed 170
// ms after its start is missed, and so is a long note let go more than 170 ms before its end (at
// its end). A long note held on past its end is missed when its release can no longer grade good
// (170 ms after its end); let go before that it is done (the rules' own choice would also count
// a miss at its end). Misses and bad presses end the combo.
TEST_F(GameLayerTest, EveryNoteOfASongPlayedAtSetOffsetsEndsAsTheRulesSay)
{
    using State = PianoNote::State;
    constexpr int kUnpressed = 1'000'000;
    struct Row {
        int startMs;
        int pitch;
        int pressMs;       // from the start; kUnpressed: no key
        int releaseMs;     // long notes: from the end; short notes are let go 100 ms after
        int pressedPitch;  // 0: the note's own key; else a wrong key
        State state;       // at the song's end
    };
    // Time order; the comments give the grade of the press and the combo after it.
    const std::vector<Row> rows = {
        {0, 48, 0, 0, 0, State::Done},       // perfect 1
        {0, 76, 50, -120, 0, State::Done},   // perfect 2, let go early but good
        {1500, 74, -50, 0, 0, State::Done},  // perfect 3
        {2250, 45, 70, -250, 0,
         State::Missed},  // perfect 5 (after the next), let go too early: missed at 4.5 s
        {2250, 72, -70, 120, 0, State::Done},         // perfect 4, let go late but good
        {3750, 74, 71, 0, 0, State::Done},            // good 6
        {4500, 48, -120, 0, 0, State::Done},          // good 7, then the miss at 4.5 s: 0
        {4500, 76, 120, 0, 0, State::Done},           // good 1
        {5250, 76, 170, 0, 0, State::Done},           // good 2
        {6000, 76, -170, 0, 0, State::Done},          // good 3
        {6750, 43, kUnpressed, 0, 0, State::Missed},  // missed at 6.92 s: 0
        {6750, 74, 250, 0, 0, State::Missed},         // missed at 6.92 s, then a bad press
        {9000, 43, -250, 0, 0, State::Missed},        // a bad press, missed at 9.17 s
        {9000, 74, 0, 0, 75, State::Missed},          // a wrong key (bad), missed at 9.17 s
        {10500, 76, 0, 0, 0, State::Done},            // perfect 1
        {11250, 50, 0, 250, 0, State::Missed},        // perfect 2, held on: missed at 13.67 s
        {11250, 77, 0, 0, 0, State::Done},            // perfect 3
        {12750, 76, 50, 0, 0, State::Done},           // perfect 4
        {13500, 43, 0, -70, 0, State::Done},          // perfect 5
        {13500, 74, 0, 0, 0, State::Done},            // perfect 6, then the miss at 13.67 s: 0
        {14250, 72, -120, 0, 0, State::Done},         // good 1
        {15000, 74, 120, 0, 0, State::Done},          // good 2
        {15750, 48, 0, -250, 0, State::Missed},       // perfect 3, let go too early: missed at 18 s
        {15750, 76, 0, -170, 0, State::Done},         // perfect 4, let go early but good; 0 at 18 s
        {18000, 52, 70, 70, 0, State::Done},          // perfect 2
        {18000, 79, 50, -250, 0, State::Missed},      // perfect 1, let go too early: missed at 19.5 s
        {19500, 76, 50, 0, 0, State::Done},           // perfect 1
        {20250, 53, 0, 0, 0, State::Done},            // perfect 2
        {20250, 74, 50, 0, 73, State::Missed},        // a wrong key (bad): 0, missed at 20.42 s
        {21750, 72, kUnpressed, 0, 0, State::Missed},
        {22500, 55, 0, 170, 0, State::Done},  // perfect 1, let go late but good
        {22500, 74, 0, 0, 0, State::Done},    // perfect 2
        {23250, 71, 0, 0, 0, State::Done},    // perfect 3
        {24000, 74, 0, 0, 0, State::Done},    // perfect 4
        {24750, 48, 0, -50, 0, State::Done},  // perfect 5
        {24750, 72, 0, -50, 0, State::Done},  // perfect 6
    };

    driver.runScene(stage::Scene::create());
    game_ = GameLayer::create(demoSong("lullaby"));
    ASSERT_TRUE(show(game_));
    std::map<std::pair<std::int64_t, int>, stage::RefPtr<PianoNote>> notes;
    for (const auto& note : game_->waitingNotes())
        notes[{note->getStartTick(), note->getPitch()}] = note;
    ASSERT_EQ(notes.size(), rows.size());
    // The keys, in time order (a release before a press at the same moment).
    std::multimap<std::pair<std::int64_t, bool>, int> keys;
    for (const Row& row : rows) {
        const auto found = notes.find({std::int64_t{row.startMs} * 1000, row.pitch});
        ASSERT_NE(found, notes.end()) << row.startMs << " " << row.pitch;
        if (row.pressMs == kUnpressed)
            continue;
        const std::int64_t press = (std::int64_t{row.startMs} + row.pressMs) * 1000;
        const std::int64_t release = found->second->isLong() && row.pressedPitch == 0
            ? found->second->getEndTick() + std::int64_t{row.releaseMs} * 1000
            : press + 100'000;
        const int key = row.pressedPitch != 0 ? row.pressedPitch : row.pitch;
        keys.insert({{press, true}, key});
        keys.insert({{release, false}, key});
    }
    driver.pressKey(Key::KEY_ENTER);
    // Frames of at most 1/60 s, with one at every key's moment; the keys of a moment go in
    // just before its frame, which judges them at exactly that song time.
    auto next = keys.begin();
    for (std::int64_t target = 0; resultScreen() == nullptr; target += 16'666) {
        ASSERT_LT(target, 40'000'000) << "the song did not end";
        if (next != keys.end() && next->first.first <= target) {
            target = next->first.first;
            for (; next != keys.end() && next->first.first == target; ++next) {
                const bool press = next->first.second;
                keyboard.inject({static_cast<std::uint8_t>(press ? 0x90 : 0x80),
                                 static_cast<std::uint8_t>(next->second),
                                 static_cast<std::uint8_t>(press ? 90 : 0)},
                                0);
            }
            keyboard.flush();
        }
        // The audio clock moves the song time; half a microsecond over keeps its truncation on
        // the moment.
        const double dt = (static_cast<double>(target) + 0.5) / 1e6 - game_->audioClock();
        driver.advanceFrames(1, static_cast<float>(dt));
        ASSERT_EQ(resultScreen() != nullptr || game_->now() == target, true) << target;
    }
    for (const Row& row : rows) {
        const PianoNote& note = *notes.at({std::int64_t{row.startMs} * 1000, row.pitch});
        EXPECT_EQ(note.state(), row.state) << "the note at " << row.startMs << " ms, pitch " << row.pitch;
    }
    const ScoreRecord& result = resultScreen()->result();
    EXPECT_EQ(result.perfectCount, 23);
    EXPECT_EQ(result.goodCount, 7);
    EXPECT_EQ(result.badCount, 4);
    EXPECT_EQ(result.missCount, 10);
    EXPECT_EQ(result.maxCombo, 7);
    EXPECT_EQ(result.score, 23 * 20 + 7 * 15);
}

// MIDI mode on the frame clock: the accompaniment's notes go out as the song reaches them, the
// player's hands stay silent, and the metronome clicks each beat until it is switched off.
TEST_F(GameLayerTest, MidiModeSendsTheDueAccompanimentAndTheClicksFrameByFrame)
{
    using Bytes = std::vector<std::uint8_t>;
    const SongRecord song = demoSong("march");
    const MidiSong midi = loadMidiFile(song.midiPath);
    const NoteMap accompaniment = midi.notesOfTrack("accompaniment");
    ASSERT_FALSE(accompaniment.empty());
    const std::uint8_t channel = accompaniment.begin()->channel;
    GameLayer* game = start(song, true);
    ASSERT_NE(game, nullptr);
    std::size_t seen = 0;
    // The accompaniment's note-ons and the clicks sent since the last look.
    const auto sentSince = [&](std::multiset<int>& accompanied, int& clicks) {
        const std::vector<Bytes> sent = output.sent();
        for (; seen < sent.size(); ++seen) {
            const Bytes& message = sent[seen];
            if (message[0] == 0x99 && message[2] > 0)
                ++clicks;
            else if (message[0] == (0x90 | channel) && message[2] > 0)
                accompanied.insert(message[1]);
            else
                EXPECT_FALSE((message[0] & 0xF0) == 0x90 && message[2] > 0) << "a note of the player's hands";
        }
    };
    std::multiset<int> accompanied;
    int clicks = 0;
    sentSince(accompanied, clicks);
    driver.advanceSeconds(2);
    sentSince(accompanied, clicks);
    std::multiset<int> due;
    for (const NoteInfo& note : accompaniment) {
        if (note.startUs <= game->song()->cursor())
            due.insert(note.pitch);
    }
    EXPECT_GE(due.size(), 6u);  // four off-beat chords in two seconds at 120 beats a minute
    EXPECT_EQ(accompanied, due);
    EXPECT_GE(clicks, 4);  // a beat every half second, and one as the song starts
    EXPECT_LE(clicks, 5);

    ASSERT_TRUE(driver.tap("Panel_button/Button_metronome"));
    accompanied.clear();
    clicks = 0;
    driver.advanceSeconds(2);
    sentSince(accompanied, clicks);
    EXPECT_EQ(clicks, 0);
    EXPECT_GE(accompanied.size(), 6u);
}

TEST_F(GameLayerTest, PausingStopsTheClockWhichResumingContinues)
{
    for (const bool midiMode : {false, true}) {
        SCOPED_TRACE(midiMode);
        GameLayer* game = start(demoSong("march"), midiMode);
        ASSERT_NE(game, nullptr);
        const std::int64_t started = game->now();  // MIDI mode leads in by the latency
        driver.advanceSeconds(1);
        const std::int64_t played = game->now();
        EXPECT_NEAR(static_cast<double>(played - started), 1e6, 20000);
        driver.pressKey(Key::KEY_ENTER);  // pause
        EXPECT_TRUE(game->isPaused());
        EXPECT_TRUE(driver.find("Panel_midiAndAudio")->isVisible());
        const double clock = game->audioClock();
        driver.advanceSeconds(2);
        EXPECT_LE(game->now() - played, 20000);
        EXPECT_EQ(game->audioClock(), clock);
        driver.pressKey(Key::KEY_ENTER);  // resume
        driver.advanceSeconds(1);
        EXPECT_NEAR(static_cast<double>(game->now() - played), 1e6, 40000);
    }
}

TEST_F(GameLayerTest, SpeedsScaleTheSongClock)
{
    // Audio mode's slow recording plays at 60 beats a minute: the march (120) at half speed.
    GameLayer* game = start(demoSong("march"), false);
    ASSERT_NE(game, nullptr);
    driver.pressKey(Key::KEY_ENTER);  // pause: the speed choice sits on the pause panel
    ASSERT_TRUE(driver.tap("Panel_midiAndAudio/new_Sprite_audiobg/Button_slowSpeed"));
    EXPECT_EQ(game->currentSpeed(), 60);
    EXPECT_FALSE(game->isPlaying());
    driver.pressKey(Key::KEY_ENTER);
    driver.advanceSeconds(1);
    EXPECT_NEAR(static_cast<double>(game->now()), 500000, 20000);

    // MIDI mode: a short press on the faster button steps once; the clock follows.
    game = start(demoSong("march"), true);
    driver.pressKey(Key::KEY_ENTER);
    for (int press = 0; press < 20; ++press)
        ASSERT_TRUE(driver.tap("Panel_midiAndAudio/new_Sprite_midibg/Button_acc"));
    EXPECT_EQ(game->currentSpeed(), 140);
    driver.pressKey(Key::KEY_ENTER);
    driver.advanceFrames(1);
    const std::int64_t before = game->now();
    driver.advanceSeconds(3);
    EXPECT_NEAR(static_cast<double>(game->now() - before), 3e6 * 140 / 120, 40000);
}

// A mode switch puts MIDI mode at the song's own speed, shown on its board; back in audio mode the
// slow choice still holds, and the clock goes at the speed of the slow recording it prepared.
TEST_F(GameLayerTest, TheSlowChoiceHoldsAcrossAModeSwitchThereAndBack)
{
    GameLayer* game = start(demoSong("march"), false);
    ASSERT_NE(game, nullptr);
    driver.pressKey(Key::KEY_ENTER);
    ASSERT_TRUE(driver.tap("Panel_midiAndAudio/new_Sprite_audiobg/Button_slowSpeed"));
    ASSERT_TRUE(driver.tap("Panel_midiAndAudio/Button_changeMidi"));
    EXPECT_EQ(game->currentSpeed(), 120);
    const auto* speedText =
        dynamic_cast<stage::ui::Text*>(driver.find("Panel_midiAndAudio/new_Sprite_midibg/Text_speed"));
    ASSERT_NE(speedText, nullptr);
    EXPECT_EQ(speedText->getString(), "120");
    ASSERT_TRUE(driver.tap("Panel_midiAndAudio/Button_changeAudio"));
    EXPECT_EQ(game->currentSpeed(), 60);
    driver.pressKey(Key::KEY_ENTER);
    driver.advanceSeconds(1);
    EXPECT_NEAR(static_cast<double>(game->now()), 500000, 20000);
}

TEST_F(GameLayerTest, ALoopingSongStartsAgainInsteadOfEnding)
{
    for (const bool midiMode : {true, false}) {
        SCOPED_TRACE(midiMode);
        GameLayer* game = start(demoSong("march"), midiMode);
        ASSERT_NE(game, nullptr);
        driver.pressKey(Key::KEY_ENTER);
        ASSERT_TRUE(driver.tap("Panel_midiAndAudio/Button_loop"));
        driver.pressKey(Key::KEY_ENTER);
        ASSERT_TRUE(framesUntilTheSongStartsAgain(*game, 60 * 40));
        EXPECT_EQ(resultScreen(), nullptr);
        if (!midiMode) {
            EXPECT_FALSE(game->isPlaying());  // audio mode waits half a second
            driver.advanceSeconds(0.6);
        }
        EXPECT_TRUE(game->isPlaying());
        EXPECT_FALSE(game->isPaused());
    }
}

TEST_F(GameLayerTest, TheGameEndsOnceWhenEscapeAndTheSongsEndMeet)
{
    GameLayer* game = start(demoSong("march"), false);
    ASSERT_NE(game, nullptr);
    keyboard.inject({0x90, 50, 90}, 0);  // a wrong key leaves a run to close at the end
    keyboard.flush();
    ASSERT_TRUE(framesUntil([&] { return game->now() >= 4'000'000; }, 60 * 10));
    ScriptedPlayer player(keyboard, {}, 0);
    driver.pressKey(Key::KEY_ESCAPE);
    game->gameOver();  // the song's end in the same frame
    const ScoreRecord once = game->result();
    game->gameOver();
    EXPECT_EQ(game->result().rate3, once.rate3);
    EXPECT_EQ(game->result().counters, once.counters);
    driver.advanceFrames(2);
    ASSERT_NE(resultScreen(), nullptr);
    EXPECT_EQ(resultScreen()->result().rate3, once.rate3);
}

TEST_F(GameLayerTest, AHeldLongNoteOutlivesItsSpriteUntilItsKeyIsReleased)
{
    const SongRecord song = demoSong("march");
    GameLayer* game = start(song, false);
    ASSERT_NE(game, nullptr);
    // The first long note of the song: press it on time and hold it far past its end.
    const auto& waiting = game->waitingNotes();
    const auto longNote =
        std::find_if(waiting.begin(), waiting.end(), [](const auto& note) { return note->isLong(); });
    ASSERT_NE(longNote, waiting.end());
    const std::int64_t start = (*longNote)->getStartTick();
    const std::int64_t end = (*longNote)->getEndTick();
    const int pitch = (*longNote)->getPitch();
    ASSERT_TRUE(framesUntil([&] { return nextNow() >= start; }, 60 * 20));
    keyboard.inject({0x90, static_cast<std::uint8_t>(pitch), 90}, 0);
    keyboard.flush();
    driver.advanceFrames(1);
    ASSERT_EQ(game->heldNotes().size(), 1u);
    ASSERT_TRUE(framesUntil([&] { return game->now() >= end + 500000; }, 60 * 20));
    const auto& still = game->waitingNotes();
    EXPECT_TRUE(std::none_of(still.begin(), still.end(), [&](const auto& note) {
        return note->getStartTick() == start && note->getPitch() == pitch;
    }));
    const int missesBefore = game->result().missCount;
    keyboard.inject({0x80, static_cast<std::uint8_t>(pitch), 0}, 0);
    keyboard.flush();
    driver.advanceFrames(1);
    EXPECT_TRUE(game->heldNotes().empty());
    EXPECT_EQ(game->result().missCount, missesBefore);  // counted when it went past its end
}

TEST_F(GameLayerTest, ASongThatCannotBeLoadedShowsACodedMessageAndNoGame)
{
    // A staff file whose only phrase has no rhythmic position.
    namespace writer = kovawriter;
    writer::Cell phrase;
    phrase.kind = StaffKV::Group;
    writer::Cell bar;
    bar.kind = StaffKV::BarNumber;
    bar.value3 = 1;
    phrase.children = {bar};
    const std::string refused = home.path() + "refused.kova";
    ASSERT_TRUE(writer::writeFile(refused, writer::encodeGrandStaff({phrase}, {phrase})));

    struct Case {
        const char* what;
        std::function<void(SongRecord&)> damage;
        int code;
    };
    const std::vector<Case> cases = {
        {"no MIDI file", [](SongRecord& song) { song.midiPath += ".gone"; }, 3100},
        {"no staff file", [](SongRecord& song) { song.kovaPath += ".gone"; }, 3200},
        {"a refused staff file", [&](SongRecord& song) { song.kovaPath = refused; }, 3201},
    };
    KVPLoginManager::getInstance()->setLanguage("English");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stage::Scene* list = stage::Scene::create();
        driver.runScene(list);
        SongRecord song = demoSong("march");
        c.damage(song);
        EXPECT_EQ(GameLayer::create(song), nullptr);
        driver.advanceFrames(1);
        EXPECT_EQ(driver.getRunningScene(), list);
        ASSERT_EQ(list->getChildrenCount(), 1u);
        const auto* message = dynamic_cast<const KVPDialogBoard*>(list->getChildren().front());
        ASSERT_NE(message, nullptr);
        const std::wstring text = message->getMessage();
        EXPECT_NE(text.find(std::to_wstring(c.code)), std::wstring::npos);
    }
}

namespace writer = kovawriter;

// A staff phrase from 0 to `end` with bar 1 and one column (and rhythmic position) holding
// the chords.
writer::Cell phraseOf(std::uint64_t end, std::vector<writer::Cell> chords = {})
{
    writer::Cell phrase;
    phrase.kind = StaffKV::Group;
    phrase.endTick = end;
    writer::Cell bar;
    bar.kind = StaffKV::BarNumber;
    bar.value3 = 1;
    writer::Cell column;
    column.kind = StaffKV::Column;
    column.endTick = end;
    writer::Cell position = column;
    position.kind = StaffKV::SubPosition;
    column.children = {position};
    for (writer::Cell& chord : chords)
        column.children.push_back(std::move(chord));
    phrase.children = {bar, column};
    return phrase;
}

// NAME.mid and NAME.kova in the folder, without recordings: the frames alone move the clock.
SongRecord writeSong(const std::string& folder, const std::string& name, const MidiFileWriter& midi,
                     const writer::Cell& treble)
{
    SongRecord song;
    song.songName = name;
    song.midiPath = folder + name + ".mid";
    song.kovaPath = folder + name + ".kova";
    song.mp3Path = folder + "no.mp3";
    midi.save(song.midiPath);
    writer::writeFile(song.kovaPath,
                      writer::encodeGrandStaff({treble}, {phraseOf(treble.endTick.value_or(0))}));
    return song;
}

TEST_F(GameLayerTest, FingersStayWithTheirNotesInChordsAndRepeatedHeads)
{
    const auto chordOf = [](std::vector<std::pair<int, int>> pitchesAndFingers) {
        writer::Cell chord;
        chord.kind = StaffKV::Chord;
        for (const auto& [pitch, finger] : pitchesAndFingers) {
            writer::Cell head;
            head.kind = StaffKV::NoteHead;
            head.subId = static_cast<std::uint8_t>(pitch);
            head.endTick = 500000;
            chord.children.push_back(head);
        }
        for (const auto& [pitch, finger] : pitchesAndFingers) {
            writer::Cell fingering;
            fingering.kind = StaffKV::Fingering;
            fingering.subId = static_cast<std::uint8_t>(finger);
            chord.children.push_back(fingering);
        }
        return chord;
    };
    // Written from the top down, and the top note of a second chord repeated with another finger.
    MidiFileWriter midi;
    midi.addTrack("conductor").tempo(0, 500000).timeSignature(0, 4, 2);
    midi.addTrack("piano1R").note(0, 480, 60).note(0, 480, 64).note(0, 480, 67).note(0, 480, 72);
    const SongRecord song = writeSong(
        home.path(), "fingers", midi,
        phraseOf(2'000'000, {chordOf({{67, 5}, {64, 3}, {60, 1}}), chordOf({{72, 2}}), chordOf({{72, 4}})}));
    GameLayer* game = start(song, false);
    ASSERT_NE(game, nullptr);
    std::map<int, int> fingers;
    for (const auto& note : game->waitingNotes())
        fingers[note->getPitch()] = note->getFinger();
    EXPECT_EQ(fingers, (std::map<int, int>{{60, 1}, {64, 3}, {67, 5}, {72, 2}}));
}

// The hands the player does not play fall and sound by themselves, each scored perfect on its
// start; the player's notes left unplayed are missed.
TEST_F(GameLayerTest, TheHandsThePlayerLeavesArePlayedAutomatically)
{
    struct Case {
        const char* what;
        std::vector<const char*> taps;
        bool leftLit;
        bool rightLit;
        bool leftAutomatic;
        bool rightAutomatic;
    };
    const std::vector<Case> cases = {
        {"the left hand is the player's", {"Button_leftAuto"}, true, false, false, true},
        {"the right hand is the player's", {"Button_rightAuto"}, false, true, true, false},
        {"neither hand is the player's", {"Button_leftAuto", "Button_rightAuto"}, true, true, true, true},
    };
    const SongRecord song = demoSong("morning");
    const MidiSong midi = loadMidiFile(song.midiPath);
    const int left = static_cast<int>(midi.notesOfTrack("piano1L").size());
    const int right = static_cast<int>(midi.notesOfTrack("piano1R").size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameLayer* game = start(song, true);
        ASSERT_NE(game, nullptr);
        for (const char* button : c.taps)
            ASSERT_TRUE(driver.tap(std::string("Panel_button/") + button));
        EXPECT_EQ(driver.find("Panel_button/Button_leftAuto")->isVisible(), true);
        EXPECT_EQ(
            dynamic_cast<stage::ui::Widget*>(driver.find("Panel_button/Button_leftAuto"))->isHighlighted(),
            c.leftLit);
        EXPECT_EQ(
            dynamic_cast<stage::ui::Widget*>(driver.find("Panel_button/Button_rightAuto"))->isHighlighted(),
            c.rightLit);
        ASSERT_TRUE(framesUntil([&] { return resultScreen() != nullptr; }, 60 * 30));
        const ScoreRecord& result = resultScreen()->result();
        const int automatic = (c.leftAutomatic ? left : 0) + (c.rightAutomatic ? right : 0);
        EXPECT_EQ(result.perfectCount, automatic);
        EXPECT_EQ(result.missCount, left + right - automatic);
        EXPECT_EQ(result.goodCount + result.badCount, 0);
        if (automatic == left + right) {
            EXPECT_EQ(result.maxCombo, left + right);
            EXPECT_EQ(result.accuracy, 100);
        }
    }
}

// A run of hits fills the combo bars, full at 20; from the 21st hit on each one bursts the combo
// particles. A miss empties the bars and the next run starts afresh.
TEST_F(GameLayerTest, TheComboBarsFillAtTwentyAndTheTwentyFirstHitBursts)
{
    // 26 short Cs, one every half second; the 23rd is left out.
    MidiFileWriter midi;
    midi.addTrack("conductor").tempo(0, 500000).timeSignature(0, 4, 2);
    MidiTrackWriter& right = midi.addTrack("piano1R");
    writer::Cell phrase = phraseOf(14'000'000);
    std::vector<NoteInfo> played;
    for (int index = 0; index < 26; ++index) {
        right.note(static_cast<std::uint32_t>(index) * 480, 240, 60);
        writer::Cell head;
        head.kind = StaffKV::NoteHead;
        head.subId = 60;
        head.startTick = static_cast<std::uint64_t>(index) * 500000 + 500000;
        head.endTick = head.startTick + 250000;
        phrase.children.back().children.push_back(head);
        NoteInfo note;
        note.pitch = 60;
        note.startUs = static_cast<std::int64_t>(head.startTick);
        note.endUs = static_cast<std::int64_t>(*head.endTick);
        if (index != 22)
            played.push_back(note);
    }
    GameLayer* game = start(writeSong(home.path(), "combo", midi, phrase), false);
    ASSERT_NE(game, nullptr);
    const float full = driver.find("Panel_1/Panel_combo_left/Combo_left")->getContentSize().height;
    const stage::Node* bar = driver.find("Panel_1/Panel_combo_left");
    const auto* burst =
        dynamic_cast<const stage::ParticleSystemQuad*>(driver.find("Panel_1/Particle_combo_left"));
    ASSERT_NE(burst, nullptr);
    const int bursts = burst->getResetCount();
    ScriptedPlayer player(keyboard, played, 0);
    // Just before note number index (from 0): the bars have grown for the hits before.
    const auto before = [&](int index) {
        return framesUntil([&] { return game->now() >= index * 500000 + 400000; }, 60 * 20,
                           [&] { player.beforeFrame(nextNow()); });
    };
    ASSERT_TRUE(before(19));
    EXPECT_EQ(game->result().combo, 19);
    EXPECT_LT(bar->getContentSize().height, full * 0.999f);
    ASSERT_TRUE(before(20));
    EXPECT_GT(bar->getContentSize().height, full * 0.999f);
    EXPECT_EQ(burst->getResetCount(), bursts);
    ASSERT_TRUE(before(21));
    EXPECT_EQ(burst->getResetCount(), bursts + 1);
    ASSERT_TRUE(before(22));
    EXPECT_EQ(burst->getResetCount(), bursts + 2);
    ASSERT_TRUE(before(24));  // the 23rd note missed, the 24th hit
    EXPECT_EQ(game->result().combo, 1);
    EXPECT_LT(bar->getContentSize().height, full * 0.2f);
    EXPECT_EQ(burst->getResetCount(), bursts + 2);
}

// The buttons show the state: the mute button's picture follows the voice choice, the mode
// buttons and speed boards the sound mode, the switches their highlights.
TEST_F(GameLayerTest, TheButtonsShowTheGamesState)
{
    GameLayer* game = start(demoSong("march"), true);
    ASSERT_NE(game, nullptr);
    driver.pressKey(Key::KEY_ENTER);  // pause: the board shows
    const auto widget = [&](const std::string& path) {
        return dynamic_cast<stage::ui::Widget*>(driver.find(path));
    };
    const auto lit = [&](const std::string& path) { return widget(path)->isHighlighted(); };
    EXPECT_FALSE(lit("Panel_button/Button_play"));
    EXPECT_TRUE(driver.find("new_Sprite_midibg")->isVisible());
    EXPECT_FALSE(driver.find("new_Sprite_audiobg")->isVisible());
    EXPECT_FALSE(widget("Panel_midiAndAudio/Button_changeMidi")->isEnabled());
    EXPECT_TRUE(lit("Panel_midiAndAudio/Button_changeMidi"));
    EXPECT_TRUE(widget("Panel_midiAndAudio/Button_changeAudio")->isEnabled());
    EXPECT_TRUE(lit("Panel_midiAndAudio/Button_showNum"));
    const std::string pictures = "res/image/GVgameLayerImage/";
    for (const char* picture :
         {"gamelayer_mute_touch.png", "gamelayer_mutepiano_touch.png", "gamelayer_mute.png"}) {
        ASSERT_TRUE(driver.tap("Panel_midiAndAudio/Button_muteObbligato"));
        const auto* mute =
            dynamic_cast<stage::ui::Button*>(driver.find("Panel_midiAndAudio/Button_muteObbligato"));
        EXPECT_EQ(mute->getNormalPicture().name, pictures + picture);
        EXPECT_EQ(mute->getPressedPicture().name, pictures + picture);
    }
    for (const char* button : {"Panel_midiAndAudio/Button_loop", "Panel_midiAndAudio/Button_showNum"}) {
        const bool was = lit(button);
        ASSERT_TRUE(driver.tap(button));
        EXPECT_NE(lit(button), was) << button;
    }
    ASSERT_TRUE(driver.tap("Panel_midiAndAudio/Button_changeAudio"));
    EXPECT_FALSE(driver.find("new_Sprite_midibg")->isVisible());
    EXPECT_TRUE(driver.find("new_Sprite_audiobg")->isVisible());
    EXPECT_TRUE(lit("new_Sprite_audiobg/Button_normalSpeed"));
    EXPECT_FALSE(lit("new_Sprite_audiobg/Button_slowSpeed"));
    ASSERT_TRUE(driver.tap("new_Sprite_audiobg/Button_slowSpeed"));
    EXPECT_FALSE(lit("new_Sprite_audiobg/Button_normalSpeed"));
    EXPECT_TRUE(lit("new_Sprite_audiobg/Button_slowSpeed"));
    EXPECT_FALSE(driver.find("Panel_button/Button_leftAuto")->isVisible());
    driver.pressKey(Key::KEY_ENTER);  // play
    EXPECT_TRUE(lit("Panel_button/Button_play"));
    ASSERT_TRUE(driver.tap("Panel_button/Button_metronome"));
    EXPECT_TRUE(lit("Panel_button/Button_metronome"));
}

// A six-minute song with a note at each end and a staff of one phrase.
SongRecord longSong(const std::string& folder)
{
    MidiFileWriter midi;
    midi.addTrack("conductor").tempo(0, 500000).timeSignature(0, 4, 2);
    midi.addTrack("piano1R").note(0, 480, 60).note(480 * 2 * 360, 480, 62);
    return writeSong(folder, "long", midi, phraseOf(400'000'000));
}

TEST_F(GameLayerTest, TheAudioClockDoesNotDriftOverMinutes)
{
    GameLayer* game = start(longSong(home.path()), false);
    ASSERT_NE(game, nullptr);
    const int frames = 60 * 300 + 1;  // and the first frame
    driver.advanceFrames(frames - 1);
    const double expected = frames * static_cast<double>(1.0f / 60);
    EXPECT_NEAR(game->audioClock(), expected, 1e-6);
    EXPECT_NEAR(static_cast<double>(game->now()), expected * 1e6, 1000);
}

TEST(GameLayerTime, TheTimeLeftIsRealTimeAtTheCurrentSpeed)
{
    struct Case {
        std::int64_t left;
        int base;
        int current;
        const char* text;
    };
    const std::vector<Case> cases = {
        {185'000'000, 100, 100, "03:05"},
        {750'000'000, 100, 100, "12:30"},
        {0, 100, 100, "00:00"},
        {-5'000'000, 100, 100, "00:00"},
        {60'000'000, 120, 60, "02:00"},
        {60'000'000, 600, 40, "15:00"},  // a fast song at the slowest speed: no division by zero
        {60'000'000, 0, 0, "01:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameLayer::timeText(1'000'000, 1'000'000 + c.left, c.base, c.current), c.text) << c.left;
}

}  // namespace
