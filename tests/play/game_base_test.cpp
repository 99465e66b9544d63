/*
 * These tests drive the shared game base through TestGame against a virtual output and a virtual
 * keyboard, with no synthesizer or hardware. They cover which due MIDI events sound in each mode,
 * pause state and hand choice, the release sets that record sounding notes, keyboard polling,
 * closing the devices, how the audio accompaniment starts, the score records, and what a game
 * owns. The fixture creates both devices before each test body runs, so every openGame finds them.
 * The output's log keeps growing across the games in a test, so each check reads only the messages
 * sent after the count it took first.
 */
#include "tests/play/test_game.h"

#include "music/kova_reader.h"
#include "platform/midiport/virtual_device.h"
#include "platform/stage/audio_engine.h"
#include "platform/stage/scene.h"
#include "platform/stage/test_driver.h"
#include "shell/notice_names.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

// No synthesizer or hardware: device 0 is the test's virtual device, or there is none.
[[maybe_unused]] const bool kOnlyVirtualMidi = [] { return setenv("KV_MIDI_BACKENDS", "virtual", 1) == 0; }();

const std::string kSongs = KV_STANDIN_SONGS;

// Both hands and an accompaniment on channel 2 that holds the pedal, all starting at once.
MidiFileWriter twoHandSong()
{
    // Every track starts at tick 0: 48 on the left hand, 72 on the right, and 60 on channel 2 with
    // the sustain pedal (controller 64) pressed to 127. The conductor sets 500000 microseconds a
    // quarter and 4/4. The tests below tell the three sources apart by these pitches.
    MidiFileWriter writer;
    writer.addTrack("conductor").tempo(0, 500000).timeSignature(0, 4, 2);
    writer.addTrack(kTrackPiano1L).note(0, 480, 48);
    writer.addTrack(kTrackPiano1R).note(0, 480, 72);
    writer.addTrack("accompaniment").note(0, 480, 60, 90, 2).controlChange(0, 64, 127, 2);
    return writer;
}

using Bytes = std::vector<std::uint8_t>;

// Counts only note-ons with a nonzero velocity, on any channel, because a velocity-0 note-on ends
// a note. For example, {0x92, 60, 90} adds 60 and {0x90, 60, 0} adds nothing. The function reads
// three bytes from every message.
std::multiset<int> noteOnsOf(const std::vector<Bytes>& sent)
{
    std::multiset<int> pitches;
    for (const Bytes& message : sent) {
        if ((message[0] & 0xF0) == 0x90 && message[2] > 0)
            pitches.insert(message[1]);
    }
    return pitches;
}

class GameBaseTest : public ::testing::Test {
protected:
    // Each call builds a new game, opens its devices, then loads the two-hand song, so each case
    // starts with a clean cursor and empty release sets.
    stage::RefPtr<TestGame> openGame()
    {
        auto game = TestGame::make();
        game->openMidiDevices();
        game->loadSong(twoHandSong());
        return game;
    }

    stage::TestDriver driver;
    midiport::VirtualOutput output{"Test Module"};
    midiport::VirtualInput keyboard{"Test Keyboard"};
};

TEST_F(GameBaseTest, ModesAndHandsDecideWhichDueEventsSound)
{
    struct Case {
        const char* what;
        bool midiMode;
        bool paused;
        GameBase::HandMode handMode;
        std::multiset<int> sounding;
    };
    // The accompaniment's 60 sounds whenever MIDI mode runs unpaused. A hand the player takes is
    // held back: Left leaves 72 and 60, Both leaves only 60.
    const std::vector<Case> cases = {
        {"both hands are the player's", true, false, GameBase::HandMode::Both, {60}},
        {"both hands automatic", true, false, GameBase::HandMode::Neither, {48, 60, 72}},
        {"the left hand is the player's", true, false, GameBase::HandMode::Left, {60, 72}},
        {"the right hand is the player's", true, false, GameBase::HandMode::Right, {48, 60}},
        {"audio mode", false, false, GameBase::HandMode::Neither, {}},
        {"paused", true, true, GameBase::HandMode::Neither, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = output.sent().size();
        auto game = openGame();
        // The test sets the members directly, so the case depends on nothing but playDueEvents.
        game->m_midiMode = c.midiMode;
        game->m_playing = true;
        game->m_paused = c.paused;
        game->m_handMode = c.handMode;
        // At time 1000 every tick-0 event of the song is due.
        game->playDueEvents(1000);
        EXPECT_EQ(game->song()->cursor(), 1000);  // skipped events are consumed all the same
        const std::vector<Bytes> all = output.sent();
        // Only this game's messages count; earlier cases' games wrote to the same output.
        const std::vector<Bytes> sent(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        EXPECT_EQ(noteOnsOf(sent), c.sounding);
        for (const Bytes& message : sent)
            EXPECT_LT(message[0], 0xF0);  // no meta event (tempo, time signature) is ever written
    }
}

TEST_F(GameBaseTest, VoiceModesHoldBackNoteOnsButNeverNoteOffs)
{
    // One case per voice mode; the right hand is the selected play track in both.
    for (const GameBase::VoiceMode voiceMode :
         {GameBase::VoiceMode::OnlyPlayTracks, GameBase::VoiceMode::AllButPlayTracks}) {
        SCOPED_TRACE(static_cast<int>(voiceMode));
        const std::size_t before = output.sent().size();
        auto game = openGame();
        game->m_song->selectPlayTrack(kTrackPiano1R);
        game->m_midiMode = game->m_playing = true;
        game->m_handMode = GameBase::HandMode::Neither;
        game->m_voiceMode = voiceMode;
        game->playDueEvents(1000);
        const std::vector<Bytes> all = output.sent();
        const std::vector<Bytes> started(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        if (voiceMode == GameBase::VoiceMode::OnlyPlayTracks) {
            // With only play tracks voiced, the right hand's 72 alone starts.
            EXPECT_EQ(noteOnsOf(started), (std::multiset<int>{72}));
            // The accompaniment's pedal went out and was lifted at once.
            EXPECT_THAT(started, testing::Contains(Bytes{0xB2, 64, 0}));
            // Nothing is left for a later release, because the pedal was already lifted.
            EXPECT_TRUE(game->otherReleases().empty());
        } else {
            EXPECT_EQ(noteOnsOf(started), (std::multiset<int>{48, 60}));
        }
        // A later time makes every note end due, including the ends of notes whose starts were
        // held back.
        game->playDueEvents(500000);  // every note ends
        const std::vector<Bytes> ended = output.sent();
        std::multiset<int> endedPitches;
        for (std::size_t i = before; i < ended.size(); ++i) {
            const Bytes& message = ended[i];
            if ((message[0] & 0xF0) == 0x80 || ((message[0] & 0xF0) == 0x90 && message[2] == 0))
                endedPitches.insert(message[1]);
        }
        // Ends of 48, 60 and 72 add up to three, so the voice mode holds back no note-off.
        EXPECT_EQ(endedPitches.count(48) + endedPitches.count(60) + endedPitches.count(72), 3u);
    }
}

TEST_F(GameBaseTest, OnlyANotesOwnEndTakesItOutOfTheReleaseSets)
{
    auto game = openGame();
    game->m_midiMode = game->m_playing = true;
    const auto sent = [&](std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                          const std::string& track) {
        // This feeds messages straight to the release bookkeeping, so no song time is involved.
        game->trackSoundingNote(MidiEvent::fromShortMessage(status, data1, data2), track);
    };
    sent(0x92, 60, 90, "accompaniment");
    sent(0x92, 64, 90, "accompaniment");
    sent(0xB2, 64, 127, "accompaniment");  // pedal down
    sent(0xC2, 60, 0, "accompaniment");    // a program change numbered like a sounding note
    sent(0xB2, 7, 60, "accompaniment");    // a volume change
    sent(0x83, 60, 0, "accompaniment");    // a note-off on another channel ends another note
    sent(0x90, 72, 80, kTrackPiano1R);
    sent(0xE0, 72, 0, kTrackPiano1R);    // a pitch bend with the note's number
    sent(0x90, 48, 80, kTrackPiano1LF);  // finger tracks never sound
    // Note-ons and the pedal-down are kept as releases with value 0 on their own channel. The
    // program change, the volume change and the other channel's note-off leave the set unchanged.
    const ReleaseSet expectedOthers = {MidiEvent::channel(0, 0x92, 60, 0), MidiEvent::channel(0, 0x92, 64, 0),
                                       MidiEvent::channel(0, 0xB2, 64, 0)};
    EXPECT_EQ(game->otherReleases().size(), 3u);
    for (const MidiEvent& release : expectedOthers)
        EXPECT_EQ(game->otherReleases().count(release), 1u);
    // Only the right hand's 72 is recorded for the play tracks. The pitch bend and the finger
    // track add nothing.
    ASSERT_EQ(game->playReleases().size(), 1u);

    sent(0x92, 64, 0, "accompaniment");  // a note-on of velocity 0 ends note 64, not the pedal
    sent(0x81, 72, 0, kTrackPiano1R);    // the play tracks' notes end on any channel
    EXPECT_EQ(game->otherReleases().size(), 2u);
    EXPECT_EQ(game->otherReleases().count(MidiEvent::channel(0, 0xB2, 64, 0)), 1u);
    EXPECT_TRUE(game->playReleases().empty());

    const std::size_t before = output.sent().size();
    // The releases go out in set order (60, then the pedal) and the set empties.
    game->releaseOtherNotes();
    const std::vector<Bytes> all = output.sent();
    EXPECT_THAT(std::vector<Bytes>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
                testing::ElementsAre(Bytes{0x92, 60, 0}, Bytes{0xB2, 64, 0}));
    EXPECT_TRUE(game->otherReleases().empty());
}

TEST_F(GameBaseTest, KeyboardMessagesReachTheGameOnlyWhilePlaying)
{
    auto game = openGame();
    // openMidiDevices found the fixture's virtual keyboard.
    ASSERT_NE(game->m_midiIn, nullptr);
    keyboard.inject({0x90, 60, 100}, 1);
    keyboard.flush();
    game->pollMidiInput();  // not playing: dropped
    game->m_playing = true;
    game->m_paused = true;
    keyboard.inject({0x90, 62, 100}, 2);
    keyboard.flush();
    game->pollMidiInput();  // paused: dropped
    EXPECT_TRUE(game->received.empty());
    game->m_paused = false;
    keyboard.inject({0x90, 64, 100}, 3);
    keyboard.inject({0x80, 64, 0}, 4);
    keyboard.flush();
    // One poll drains the whole queue and keeps the order: the note-on for 64 first, then its
    // note-off.
    game->pollMidiInput();  // every queued message is taken within the frame
    ASSERT_EQ(game->received.size(), 2u);
    EXPECT_EQ(game->received[0].pitch(), 64);
    EXPECT_EQ(game->received[1].kind(), MidiEventKind::NoteOff);
    // The queue is empty after this poll, and the messages dropped while stopped or paused are not
    // among those received.
    EXPECT_EQ(game->m_midiIn->queueLength(), 0);
}

TEST_F(GameBaseTest, ClosingSilencesAndClosesBothDevices)
{
    auto game = openGame();
    game->m_midiMode = game->m_playing = true;
    game->m_handMode = GameBase::HandMode::Neither;
    // Sounds 48, 60 and 72 so that closing has notes to end.
    game->playDueEvents(1000);
    game->releasePlayNotes();
    game->releaseOtherNotes();
    game->closeMidiDevices();
    EXPECT_FALSE(output.isOpen());
    EXPECT_FALSE(keyboard.isOpen());
    EXPECT_EQ(game->m_midiOut, nullptr);
    // Sending without an output writes nothing but still empties the sets.
    game->trackSoundingNote(MidiEvent::fromShortMessage(0x90, 50, 90), kTrackPiano1L);
    game->releasePlayNotes();
    EXPECT_TRUE(game->playReleases().empty());
    // Every note that went out was ended.
    std::multiset<int> started;
    std::multiset<int> ended;
    // A status of 0x8n, or 0x9n with velocity 0, counts as an end. Every pitch started must end at
    // least once across the whole log.
    for (const Bytes& message : output.sent()) {
        if ((message[0] & 0xF0) == 0x90 && message[2] > 0)
            started.insert(message[1]);
        else if ((message[0] & 0xF0) == 0x80 || (message[0] & 0xF0) == 0x90)
            ended.insert(message[1]);
    }
    for (const int pitch : started)
        EXPECT_GE(ended.count(pitch), 1u) << pitch;
}

TEST_F(GameBaseTest, TheAccompanimentStartsSilentAndIsHeardASecondAfterResuming)
{
    // No MIDI song is loaded; only the two recordings are used.
    auto game = TestGame::make();
    game->m_accompanimentPath = kSongs + "/march.mp3";
    game->m_clickTrackPath = kSongs + "/marcht.mp3";
    game->startAccompaniment();
    // An id above 0 means the engine loaded the file.
    ASSERT_GT(game->m_accompanimentId, 0);
    ASSERT_GT(game->m_clickTrackId, 0);
    for (const int id : {game->m_accompanimentId, game->m_clickTrackId}) {
        EXPECT_TRUE(stage::AudioEngine::isPaused(id));
        EXPECT_EQ(stage::AudioEngine::getCurrentTime(id), 0);
        EXPECT_EQ(stage::AudioEngine::getVolume(id), 0);
    }
    EXPECT_FALSE(game->m_audioStarted);

    // Paused, or in MIDI mode, resuming only marks the start.
    game->m_paused = true;
    game->resumeAccompaniment(0);
    EXPECT_TRUE(game->m_audioStarted);
    EXPECT_TRUE(stage::AudioEngine::isPaused(game->m_accompanimentId));

    game->m_paused = false;
    game->m_audioClock = 1.5;
    // The game joins a running scene so its scheduled volume change runs as frames advance.
    driver.runScene(stage::Scene::create());
    driver.getRunningScene()->addChild(game.get());
    // With the clock at 1.5 and an argument of 0.25, the recording is expected at 1.95.
    game->resumeAccompaniment(0.25f);
    EXPECT_FALSE(stage::AudioEngine::isPaused(game->m_accompanimentId));
    EXPECT_NEAR(stage::AudioEngine::getCurrentTime(game->m_accompanimentId), 1.95, 1e-6);
    // The volume is still 0 after 59 frames and 1 after 61; both recordings rise together.
    driver.advanceFrames(59);
    EXPECT_EQ(stage::AudioEngine::getVolume(game->m_clickTrackId), 0);
    driver.advanceFrames(2);
    EXPECT_EQ(stage::AudioEngine::getVolume(game->m_accompanimentId), 1);
    EXPECT_EQ(stage::AudioEngine::getVolume(game->m_clickTrackId), 1);
    // The game is taken out of the scene so the scene does not keep it past the test.
    game->removeFromParent();
}

TEST_F(GameBaseTest, TrackRecordsComeFromTheTemplateAndRestartFromIt)
{
    auto game = openGame();
    // The records are copied from the template, one per track; here there are two, indexed 0 and
    // 1.
    game->initScoreRecords();
    ASSERT_EQ(game->trackScores().size(), 2u);
    EXPECT_EQ(game->trackScores()[1].index, 1);
    EXPECT_EQ(game->trackScores()[0].started, 0);
    game->countPositionPress(0, scoring::Press::Matched);  // no positions without a staff: nothing happens
    // Without a staff, judging a position counts a wrong run for track 0.
    game->judgeChordPosition(0);
    EXPECT_EQ(game->trackScores()[0].counters[kWrongRun], 1);
    // A reset zeroes the counters, adds one to started and keeps each record's index.
    game->resetScoreRecords();
    EXPECT_EQ(game->trackScores()[0].counters[kWrongRun], 0);
    EXPECT_EQ(game->trackScores()[0].started, 1);
    EXPECT_EQ(game->trackScores()[1].index, 1);
    EXPECT_EQ(game->gradeOffset(70001), scoring::Grade::Good);
    EXPECT_EQ(game->largestCombo(), 0);
}

// The song, metronome, staff file and staff score belong to the game and go with it; the
// sanitizer's leak check sees anything left over after twenty games.
TEST_F(GameBaseTest, EverythingAGameLoadsGoesWithIt)
{
    // Twenty rounds let the sanitizer's leak check see any per-game leftover add up.
    for (int round = 0; round < 20; ++round) {
        std::weak_ptr<const void> phraseAlive;
        {
            auto game = openGame();
            game->m_metronome = std::make_unique<Metronome>(0, *game->m_song);
            game->m_kova = Kova::load(kSongs + "/march.kova");
            ASSERT_NE(game->m_kova, nullptr);
            game->m_staffScore = std::make_unique<StaffScore>(*game->m_kova);
            ASSERT_TRUE(game->m_staffScore->buildPhrases());
            game->addChild(game->m_staffScore->phrases().front().get());
            // The weak token tracks the first phrase after the strong references are gone.
            phraseAlive = game->m_staffScore->phrases().front()->getAliveToken();
            // The pool is emptied while the game still lives, so the game is the phrase's only
            // remaining owner when it leaves scope.
            stage::AutoreleasePool::getInstance()->clear();
        }
        EXPECT_TRUE(phraseAlive.expired());
    }
}

}  // namespace
