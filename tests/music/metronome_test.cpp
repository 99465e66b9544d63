/*
 * Drives a Metronome frame by frame against a MIDI song and checks which click messages it makes,
 * and at which song cursor. Each song is written with MidiFileWriter, parsed, reset with a latency
 * offset and looped over its whole length. Player then calls update with the frame's step, which
 * the metronome may change (to zero during a count-in), and moves the song by whatever step is
 * left. Clicks are stamped with the cursor at the start of their frame and matched against fixed
 * byte patterns for bar, beat, count-in and stop.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "music/metronome.h"
#include "music/midi_file_reader.h"
#include "music/midi_output.h"
#include "platform/midiport/virtual_device.h"
#include "tests/support/midi_writer/midi_file_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// With tempo 500000 a quarter-note beat is 500000 cursor units, or 50 frames of this step.
constexpr std::int64_t kStep = 10000;  // one frame of song time
constexpr std::uint16_t kDivision = 480;

// Each click pattern is note-offs (status 0x89) followed by a note-on (0x99), on MIDI channel 10;
// kStop is the note-off of all three notes.
const std::vector<Bytes> kBar = {{0x89, 56, 127}, {0x89, 81, 127}, {0x99, 81, 127}};
const std::vector<Bytes> kBeat = {{0x89, 37, 127}, {0x99, 37, 127}};
const std::vector<Bytes> kCountIn = {{0x89, 56, 127}, {0x99, 56, 127}};
const std::vector<Bytes> kStop = {{0x89, 37, 127}, {0x89, 81, 127}, {0x89, 56, 127}};

struct TempoChange {
    std::uint32_t tick;
    std::uint32_t tempo;
};

// A song of `bars` bars in numerator/2^power with a note on every beat, prepared as the games
// prepare it: reset with the latency offset, loop over the whole song.
MidiSong makeSong(std::uint8_t numerator, std::uint8_t power, std::uint32_t tempo, int bars,
                  std::int64_t offset = 0, std::optional<TempoChange> change = std::nullopt)
{
    MidiFileWriter writer(kDivision);
    auto& conductor = writer.addTrack("conductor");
    conductor.tempo(0, tempo).timeSignature(0, numerator, power);
    if (change) {
        conductor.tempo(change->tick, change->tempo);
    }
    auto& piano = writer.addTrack("piano1R");
    // Ticks per beat for a denominator of 2^power: 480 for quarters (power 2), 240 for eighths
    // (power 3).
    const std::uint32_t beatTicks = kDivision * 4U >> power;
    for (std::uint32_t beat = 0; beat < static_cast<std::uint32_t>(bars) * numerator; ++beat) {
        piano.note(beat * beatTicks, beatTicks / 2, 60);
    }
    MidiSong song = parseMidiFile(writer.bytes());
    song.resetWithOffset(offset);
    song.setLoop(0, song.end());
    return song;
}

std::vector<Bytes> bytesOf(const std::vector<MidiEvent>& events)
{
    std::vector<Bytes> bytes;
    for (const MidiEvent& event : events) {
        // Program changes carry one data byte; every other message carries two.
        bytes.push_back(event.kind() == MidiEventKind::ProgramChange
                            ? Bytes{event.m_status, event.m_data1}
                            : Bytes{event.m_status, event.m_data1, event.m_data2});
    }
    return bytes;
}

struct Click {
    std::int64_t cursor;  // the song's cursor in the frame that made the click
    std::vector<Bytes> messages;
};

// Runs the game's frame order: metronome first, then the song moves by the step it leaves.
struct Player {
    Player(MidiSong playing, std::int64_t lead)
        : song(std::move(playing))
        , metronome(lead, song)
    {
    }

    std::vector<Click> run(int frames, bool countIn = false, bool on = true)
    {
        std::vector<Click> clicks;
        for (int frame = 0; frame < frames; ++frame) {
            std::int64_t elapsed = step;
            // The metronome may change the step. During a count-in it sets the step to zero so the
            // song waits, and zeroSteps counts those frames.
            const auto events = metronome.update(elapsed, song, on, countIn);
            if (!events.empty()) {
                // The cursor is read before the song moves, so a click is stamped with the start
                // of its frame.
                clicks.push_back(Click{song.cursor(), bytesOf(events)});
            }
            zeroSteps += elapsed == 0 ? 1 : 0;
            song.eventsUntil(elapsed, Looping::Off);
        }
        return clicks;
    }

    std::vector<std::int64_t> cursorsOf(const std::vector<Click>& clicks, const std::vector<Bytes>& kind)
    {
        std::vector<std::int64_t> cursors;
        for (const Click& click : clicks) {
            if (click.messages == kind) {
                cursors.push_back(click.cursor);
            }
        }
        return cursors;
    }

    MidiSong song;
    Metronome metronome;
    std::int64_t step = kStep;
    int zeroSteps = 0;
};

TEST(Metronome, ClicksBarsAndBeatsOfFourFourOnTheSongsGrid)
{
    Player player(makeSong(4, 2, 500000, 4), 0);
    const auto clicks = player.run(420);
    // A click lands in the frame whose step reaches the beat: the beat at 500000 clicks in the
    // frame starting at 490000, and the bar at 2000000 in the one starting at 1990000. 420 frames
    // cover 4.2 s, so 3 bars and 6 beats make 9 clicks.
    EXPECT_EQ(player.cursorsOf(clicks, kBar), (std::vector<std::int64_t>{0, 1990000, 3990000}));
    EXPECT_EQ(player.cursorsOf(clicks, kBeat),
              (std::vector<std::int64_t>{490000, 990000, 1490000, 2490000, 2990000, 3490000}));
    EXPECT_EQ(clicks.size(), 9U);
    EXPECT_EQ(player.metronome.beatLength(), 500000);
}

TEST(Metronome, ClicksEighthNoteBeatsOfSixEight)
{
    Player player(makeSong(6, 3, 500000, 2), 0);
    const auto clicks = player.run(160);
    // 6/8 counts eighths at 250000 each, so a bar of six lasts 1500000 and its click comes at
    // 1490000.
    EXPECT_EQ(player.metronome.beatLength(), 250000);
    EXPECT_EQ(player.cursorsOf(clicks, kBar), (std::vector<std::int64_t>{0, 1490000}));
    EXPECT_EQ(player.cursorsOf(clicks, kBeat),
              (std::vector<std::int64_t>{240000, 490000, 740000, 990000, 1240000}));
}

TEST(Metronome, CountsInABarWhileTheSongWaits)
{
    struct Case {
        std::uint8_t numerator;
        std::uint8_t power;
        int countInFrames;  // count-in length / step
        std::size_t clicks;
    };
    // 4/4 counts in over 200 frames × 10000 = 2000000, one bar with 4 clicks; 6/8 counts in over
    // 75 frames, or 750000, with 3 clicks. Every count-in frame must get a zero step.
    for (const Case entry : {Case{4, 2, 200, 4}, Case{6, 3, 75, 3}}) {
        Player player(makeSong(entry.numerator, entry.power, 500000, 2), 0);
        const auto countIn = player.run(entry.countInFrames, true);
        EXPECT_EQ(player.zeroSteps, entry.countInFrames) << int{entry.numerator};
        EXPECT_EQ(player.song.cursor(), 0);
        EXPECT_EQ(player.cursorsOf(countIn, kCountIn).size(), entry.clicks) << int{entry.numerator};
        EXPECT_EQ(countIn.size(), entry.clicks);

        const auto song = player.run(1, true);  // the song moves; no second count-in
        ASSERT_EQ(song.size(), 1U);
        // The first frame that moves starts at cursor 0 and clicks the first bar.
        EXPECT_EQ(song[0].messages, kBar);
        EXPECT_EQ(player.song.cursor(), kStep);
    }
}

TEST(Metronome, ClicksAheadOfTheCursorByTheLead)
{
    constexpr std::int64_t kLead = 150000;
    // resetWithOffset starts the cursor at -150000, and the metronome clicks with the same lead:
    // the bar comes at -150000 and the beats at 340000 and 840000.
    Player player(makeSong(4, 2, 500000, 2, kLead), kLead);
    EXPECT_EQ(player.song.cursor(), -kLead);
    const auto clicks = player.run(120);
    EXPECT_EQ(player.cursorsOf(clicks, kBar), (std::vector<std::int64_t>{-kLead}));
    EXPECT_EQ(player.cursorsOf(clicks, kBeat), (std::vector<std::int64_t>{490000 - kLead, 990000 - kLead}));
}

TEST(Metronome, FollowsATempoChangeInPhaseWithTheNewBeats)
{
    // 500000 for two bars (4 s), then 250000.
    Player player(makeSong(4, 2, 500000, 4, 0, TempoChange{2 * 4 * kDivision, 250000}), 0);
    const auto clicks = player.run(500);
    std::vector<std::int64_t> after;
    for (const Click& click : clicks) {
        if (click.cursor >= 3990000) {
            after.push_back(click.cursor);
        }
    }
    // From the bar at 4000000 the beats are 250000 apart, each one clicked a step early as before.
    EXPECT_EQ(after, (std::vector<std::int64_t>{3990000, 4240000, 4490000, 4740000, 4990000}));
    EXPECT_EQ(player.metronome.beatLength(), 250000);
}

TEST(Metronome, SwitchingOffSilencesTheClicksOnce)
{
    Player player(makeSong(4, 2, 500000, 2), 0);
    player.run(60);
    // The first frame after switching off sends the stop pattern, the same as Metronome::stop(),
    // and the next frames send nothing.
    const auto off = player.run(2, false, false);
    ASSERT_EQ(off.size(), 1U);
    EXPECT_EQ(off[0].messages, kStop);
    EXPECT_EQ(bytesOf(Metronome::stop()), kStop);
    EXPECT_TRUE(player.run(2, false, false).empty());
}

TEST(Metronome, ZeroStepChangesNothingAndResetClicksAtOnce)
{
    Player player(makeSong(4, 2, 500000, 2), 0);
    player.run(30);
    // A zero step must leave the click counter's accumulator and beat index as they were.
    const BeatCounter before = player.metronome.clickCounter();
    std::int64_t zero = 0;
    EXPECT_TRUE(player.metronome.update(zero, player.song, true, false).empty());
    EXPECT_EQ(player.metronome.clickCounter().acc, before.acc);
    EXPECT_EQ(player.metronome.clickCounter().beatIndex, before.beatIndex);

    // After reset the metronome reports not running, and the very next frame clicks.
    player.metronome.reset();
    EXPECT_FALSE(player.metronome.isRunning());
    EXPECT_EQ(player.run(1).size(), 1U);
    EXPECT_TRUE(player.metronome.isRunning());
}

TEST(Metronome, KeepsClickingOnTheBeatGridPastTheSongsEnd)
{
    Player player(makeSong(4, 2, 500000, 1), 0);  // the song ends at 2 s
    player.run(25);
    // Moves the cursor from 250000 to 1000000 without the metronome being told.
    player.song.seek(1000000);  // a jump the counters do not see
    player.run(110);
    // 110 more frames end at 2100000, past the song's 2 s end, where the metronome reports not
    // running.
    EXPECT_FALSE(player.metronome.isRunning());

    // In long frames that do not divide the beat, each frame holding a beat of the grid clicks.
    player.step = 300000;
    // Expected clicks are the frames whose span crosses a multiple of 500000: from 2100000 the
    // first frame ends at 2400000 with no beat, and the next, ending at 2700000, holds 2500000.
    std::vector<std::int64_t> expected;
    for (int frame = 0; frame < 20; ++frame) {
        const std::int64_t from = player.song.cursor() + frame * player.step;
        if ((from + player.step) / 500000 > from / 500000) {
            expected.push_back(from);
        }
    }
    std::vector<std::int64_t> clicked;
    for (const Click& click : player.run(20)) {
        clicked.push_back(click.cursor);
    }
    EXPECT_EQ(clicked, expected);
    EXPECT_GE(clicked.size(), 10U);
}

TEST(Metronome, ClicksReachTheOutputDeviceAsShortMessages)
{
    const midiport::VirtualOutput capture("Metronome Capture");
    const auto output = MidiOutput::open(0);
    ASSERT_NE(output, nullptr);
    Player player(makeSong(4, 2, 500000, 1), 0);
    for (int frame = 0; frame < 250; ++frame) {
        std::int64_t step = kStep;
        // Count-in is asked for during the first 200 frames, and each click message goes to the
        // output device as soon as it is made.
        for (const MidiEvent& click : player.metronome.update(step, player.song, true, frame < 200)) {
            output->send(click);
        }
        player.song.eventsUntil(step, Looping::Off);
    }
    std::vector<Bytes> expected;
    // Four count-in clicks and then the first bar, message by message, must open what the capture
    // port received.
    for (const auto* click : {&kCountIn, &kCountIn, &kCountIn, &kCountIn, &kBar}) {
        expected.insert(expected.end(), click->begin(), click->end());
    }
    const auto sent = capture.sent();
    ASSERT_GE(sent.size(), expected.size());
    EXPECT_EQ(std::vector<Bytes>(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
}

}  // namespace
