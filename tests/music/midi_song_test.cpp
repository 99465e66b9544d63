/*
 * Tests MidiSong, the song model built by the file reader. It covers pairing note ons and offs
 * into the NoteMap index, tick-to-microsecond timing through tempo changes, the bar and beat grid
 * built from time signatures, the play cursor with its lead-in offset and A-B loop, seeking, and
 * track selection. Songs are written with MidiFileWriter and read back through songOf, so each one
 * passes through the reader first. Expected times are microseconds, mostly written as ticks times
 * Tick. The cursor tests depend on call order: resetWithOffset and setLoop come first, then each
 * eventsUntil call advances the cursor by the amount given.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "music/midi_song.h"
#include "tests/music/midi_test_support.h"

namespace {

// 100 ticks a quarter at the default 500000: one tick is 5000 microseconds.
constexpr std::uint16_t Division = 100;
constexpr std::int64_t Tick = 5000;

// A note reduced to the four fields the NoteMap orders by, so lists of notes compare with
// ElementsAre.
struct Span {
    std::int64_t start;
    std::int64_t end;
    int pitch;
    int track;
    bool operator==(const Span&) const = default;
};

// Keeps the NoteMap's iteration order.
std::vector<Span> spansOf(const NoteMap& notes)
{
    std::vector<Span> spans;
    for (const NoteInfo& note : notes)
        spans.push_back({note.startUs, note.endUs, note.pitch, note.track});
    return spans;
}

// Collects the pitches of note on events only, in the order they were handed out.
std::vector<int> pitchesOf(const std::vector<TrackEvent>& events)
{
    std::vector<int> pitches;
    for (const TrackEvent& e : events) {
        if (e.event.kind() == MidiEventKind::NoteOn)
            pitches.push_back(e.event.pitch());
    }
    return pitches;
}

// Keeps only the events of one track index, preserving their order.
std::vector<TrackEvent> onTrack(int track, const std::vector<TrackEvent>& events)
{
    std::vector<TrackEvent> kept;
    std::copy_if(events.begin(), events.end(), std::back_inserter(kept),
                 [&](const TrackEvent& e) { return e.track == track; });
    return kept;
}

// A quarter note on every beat of four 4/4 bars (pitches 60, 61, ...), 2 s a bar; the last
// note's end opens a fifth bar, so the song ends at 10 s.
MidiSong fourBars()
{
    MidiFileWriter writer(Division);
    MidiTrackWriter& track = writer.addTrack("piano1R");
    // The program change at tick 0 is the state event that the loop and seek tests expect to be
    // sent again.
    track.timeSignature(0, 4, 2).programChange(0, 5);
    for (std::uint8_t beat = 0; beat < 16; ++beat)
        track.note(beat * 100u, 100, static_cast<std::uint8_t>(60 + beat));
    return songOf(writer);
}

}  // namespace

// Note pairing and the note index

TEST(MidiSongNotes, PairsOverlappingSilentAndUnendedNotes)
{
    // Notes pair by pitch alone. A note on at a sounding pitch closes the sounding note, and a
    // note off on any channel closes its pitch.
    MidiFileWriter writer(Division);
    writer.addTrack("piano1R")
        .noteOn(0, 60)
        .noteOn(96, 60)  // ends the sounding 60 and starts another
        .noteOff(192, 60)
        .noteOn(200, 62)
        .noteOn(250, 62, 0)  // velocity 0 ends it
        .noteOff(300, 64)    // nothing sounding: ignored
        .noteOn(300, 65, 90, 3)
        .noteOff(310, 65, 9)  // another channel still ends it
        .noteOn(400, 72);     // never ended: dropped
    const MidiSong song = songOf(writer);
    EXPECT_THAT(spansOf(song.allNotes()),
                testing::ElementsAre(Span{0, 96 * Tick, 60, 0}, Span{96 * Tick, 192 * Tick, 60, 0},
                                     Span{200 * Tick, 250 * Tick, 62, 0},
                                     Span{300 * Tick, 310 * Tick, 65, 0}));
    // The last note keeps the note on's channel and velocity, not those of the note off.
    const NoteInfo& last = *(song.allNotes().end() - 1);
    EXPECT_EQ(last.channel, 3);
    EXPECT_EQ(last.velocity, 90);
    EXPECT_EQ(last.trackName.str(), "piano1R");
    // New notes start with pending 1 and play state 0.
    EXPECT_EQ(last.pending, 1);
    EXPECT_EQ(last.playState1, 0);
}

TEST(MidiSongNotes, IndexesIdenticalNotesOncePerTrack)
{
    MidiFileWriter writer(Division);
    // Three note ons at one tick: two identical empty notes, then the one the note off ends.
    writer.addTrack("piano1L").noteOn(0, 48).noteOn(0, 48).noteOn(0, 48).noteOff(50, 48);
    writer.addTrack("piano1R").note(0, 50, 48);
    const MidiSong song = songOf(writer);
    // The two empty notes share start, end, pitch and track, so only one is kept. The same note on
    // another track is kept as well.
    EXPECT_THAT(
        spansOf(song.allNotes()),
        testing::ElementsAre(Span{0, 0, 48, 0}, Span{0, 50 * Tick, 48, 0}, Span{0, 50 * Tick, 48, 1}));
    EXPECT_THAT(spansOf(song.notesOfTrack("piano1R")), testing::ElementsAre(Span{0, 50 * Tick, 48, 1}));
    // An unknown name gives an empty map.
    EXPECT_TRUE(song.notesOfTrack("nobody").empty());
}

TEST(MidiSongNotes, NoteMapOrdersByStartEndPitchAndTrackAndRefusesEqualEntries)
{
    const auto note = [](std::int64_t start, std::int64_t end, int pitch, int track, int velocity) {
        NoteInfo info;
        info.startUs = start;
        info.endUs = end;
        info.pitch = pitch;
        info.track = track;
        info.velocity = velocity;
        return info;
    };
    NoteMap notes;
    // insert returns whether the note was added.
    EXPECT_TRUE(notes.insert(note(10, 20, 60, 0, 1)));
    EXPECT_TRUE(notes.insert(note(-5, 20, 60, 0, 1)));  // times compare signed
    EXPECT_TRUE(notes.insert(note(10, 15, 72, 0, 1)));
    EXPECT_TRUE(notes.insert(note(10, 20, 48, 1, 1)));
    EXPECT_TRUE(notes.insert(note(10, 20, 48, 0, 1)));
    EXPECT_FALSE(notes.insert(note(10, 20, 60, 0, 2)));  // equal in the four: the first stays
    // Order is by start, then end, then pitch, then track. So (10, 20, 48, 0) comes before (10,
    // 20, 48, 1), and both come before pitch 60.
    EXPECT_THAT(spansOf(notes),
                testing::ElementsAre(Span{-5, 20, 60, 0}, Span{10, 15, 72, 0}, Span{10, 20, 48, 0},
                                     Span{10, 20, 48, 1}, Span{10, 20, 60, 0}));
    // Index 4 is the pitch 60 note, whose velocity 1 shows the refused duplicate replaced nothing.
    EXPECT_EQ(notes[4].velocity, 1);

    NoteMap pending = notes;  // a copy: the original keeps its notes
    EXPECT_TRUE(pending.erase(note(10, 15, 72, 0, 9)));
    EXPECT_FALSE(pending.erase(note(10, 15, 72, 0, 9)));
    // Erasing by iterator returns the next entry. With the -5 note gone, that is (10, 20, 48, 0).
    const auto next = pending.erase(pending.begin());
    EXPECT_EQ(next->pitch, 48);
    pending.begin()->pending = 0;  // play state changes in place
    EXPECT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].pending, 0);
    EXPECT_EQ(notes.size(), 5u);
    const NoteMap moved = std::move(notes);
    EXPECT_EQ(moved.size(), 5u);
}

// At 5000 microseconds a tick, 150 ticks take 750000. With the tempo dropping to 250000 at tick
// 100, the first 100 ticks take 500000 and the last 50 take 125000, so the note ends at 625000.
TEST(MidiSongNotes, TimesNotesThroughTempoChangesInsideThem)
{
    MidiFileWriter steady(Division);
    steady.addTrack("piano1R").note(0, 150, 60);
    EXPECT_EQ(songOf(steady).allNotes()[0].endUs, 750000);

    MidiFileWriter writer(Division);
    writer.addTrack("conductor").tempo(100, 250000);
    writer.addTrack("piano1R").note(0, 150, 60).note(150, 50, 62);
    const MidiSong song = songOf(writer);
    EXPECT_EQ(song.ticksToMicros(150), 500000 + 125000);
    EXPECT_THAT(spansOf(song.allNotes()),
                testing::ElementsAre(Span{0, 625000, 60, 1}, Span{625000, 750000, 62, 1}));
    EXPECT_EQ(song.allNotes()[0].tempo, 250000);  // the first tempo event holds from the start
    EXPECT_EQ(song.allNotes()[0].bar, 0);
}

TEST(MidiSongNotes, TimesEachTempoSpanInDoublePrecisionTruncated)
{
    // 123/480 of a quarter at 500000: exactly 128124.999...; staff files are timed on 128124.
    MidiFileWriter writer(480);
    writer.addTrack("conductor").tempo(0, 500000).tempo(123, 400000);
    writer.addTrack("piano1R").note(123, 480, 60);
    const MidiSong song = songOf(writer);
    EXPECT_EQ(song.ticksToMicros(123), 128124);
    EXPECT_EQ(song.allNotes()[0].startUs, 128124);
    EXPECT_EQ(song.allNotes()[0].endUs, 128124 + 400000);
    // The track's last time is at tick 603, where the note ends: 123 plus 480.
    EXPECT_EQ(song.tracks()[1].times().back(), song.ticksToMicros(603));
}

// Tempos, signatures and the bar grid

TEST(MidiSongGrid, AnswersTempoAndTimeSignatureInForce)
{
    MidiFileWriter writer(Division);
    writer.addTrack("conductor").tempo(0, 500000).tempo(400, 400000).timeSignature(960, 3, 2);
    writer.addTrack("piano1R").note(0, 100, 60);
    const MidiSong song = songOf(writer);
    // Tick 400 at 5000 microseconds a tick is 2000000, where the second tempo begins.
    EXPECT_EQ(song.tempoAt(1999999), 500000);
    EXPECT_EQ(song.tempoAt(2000000), 400000);
    // The first signature holds from time 0, wherever it lies.
    const TimeSignature atStart = song.timeSignatureAt(0);
    EXPECT_EQ(atStart.numerator, 3);
    // Power 2 gives a denominator of 4.
    EXPECT_EQ(atStart.denominator, 4);
    // An empty song has no signature and answers numerator 0.
    EXPECT_EQ(MidiSong().timeSignatureAt(0).numerator, 0);
}

TEST(MidiSongGrid, BuildsBarsAndBeatsAcrossSignatureChanges)
{
    MidiFileWriter writer(Division);
    // 3/4 from 0, 6/8 from 450 (inside the second bar: takes effect at 600), then a repeat of it.
    writer.addTrack("conductor").timeSignature(0, 3, 2).timeSignature(450, 6, 3).timeSignature(700, 6, 3);
    writer.addTrack("piano1R").note(100, 100, 60).note(1000, 100, 62);
    const MidiSong song = songOf(writer);
    // 3/4 bars last 300 ticks. The 6/8 signature set at 450 starts at the next bar line, 600, and
    // its bars also last 300 ticks. The grid ends at 1200, the first bar line after the last note
    // ends at 1100.
    EXPECT_THAT(song.barTicks(), testing::ElementsAre(0u, 300u, 600u, 900u, 1200u));
    ASSERT_EQ(song.beatStarts().size(), 4u);
    EXPECT_EQ(song.barTimes().size(), song.beatStarts().size() + 1);
    // 3/4 bars have three 100-tick beats and 6/8 bars six 50-tick beats, so beat 1 of bar 2 starts
    // at 650.
    EXPECT_EQ(song.beatStarts()[0].size(), 3u);
    ASSERT_EQ(song.beatStarts()[2].size(), 6u);
    EXPECT_EQ(song.beatStarts()[2][1].time, 650 * Tick);
    EXPECT_EQ(song.beatEnds()[2][5].time, 900 * Tick);
    EXPECT_EQ(song.start(), 0);
    EXPECT_EQ(song.end(), 1200 * Tick);

    // A time before the song gives bar index 0 with count 0.
    EXPECT_EQ(song.barIndexAt(-1).count, 0);
    EXPECT_EQ(song.barIndexAt(-1).index, 0);
    EXPECT_EQ(song.barIndexAt(700 * Tick).index, 2);
    EXPECT_EQ(song.barIndexAt(700 * Tick).count, 3);
    // Tick 700 lies in bar 2, which runs 600 to 900. That is 100 ticks in, or beat 2 at 50 ticks a
    // beat.
    const BarBeat beat = song.beatAt(700 * Tick);
    EXPECT_EQ(beat.bar, 2);
    EXPECT_EQ(beat.beat, 2);
    // The song's end counts as the last beat of the last bar, not as the start of a new bar.
    EXPECT_EQ(song.beatAt(song.end()).bar, 3);
    EXPECT_EQ(song.beatAt(song.end()).beat, 5);
    EXPECT_EQ(song.beatStartTime(0, 2), 200 * Tick);
    // Bar 0 has only beats 0 to 2, so beat 3 gives NoBeat. A bar past the grid gives the end time.
    EXPECT_EQ(song.beatStartTime(0, 3), MidiSong::NoBeat);
    EXPECT_EQ(song.beatStartTime(9, 0), 1200 * Tick);
}

TEST(MidiSongGrid, StartsAtTheBarOfTheFirstNoteAndRoundsTheSpeed)
{
    MidiFileWriter writer(Division);
    // 60000000 / 463679 = 129 remainder 185409, more than a third of the tempo: 130.
    writer.addTrack("conductor").tempo(0, 463679).timeSignature(0, 4, 2);
    writer.addTrack("piano1R").note(450, 100, 60);
    const MidiSong song = songOf(writer);
    EXPECT_EQ(song.bpm(), 130);
    EXPECT_EQ(song.start(), song.ticksToMicros(400));
    EXPECT_EQ(song.end(), song.ticksToMicros(800));

    MidiFileWriter plain(Division);
    plain.addTrack("piano1R").note(0, 100, 60);
    // With no tempo event, the default 500000 gives 120.
    EXPECT_EQ(songOf(plain).bpm(), 120);
}

// Tempo events from every track are gathered into the tempo track. At equal ticks, the later
// track's value is kept.
TEST(MidiSongGrid, TakesTheTwoLastTracksForSignaturesAndTempos)
{
    MidiFileWriter writer(Division);
    writer.addTrack("a").tempo(100, 300000).controlChange(150, 7, 100);
    writer.addTrack("b").tempo(100, 200000).timeSignature(0, 2, 2).note(0, 200, 60);
    const MidiSong song = songOf(writer);
    ASSERT_EQ(song.tracks().size(), 4u);
    ASSERT_EQ(song.tempoTrack().events().size(), 1u);
    EXPECT_EQ(song.tempoTrack().events()[0].m_value, 200000);  // the later track wins
    EXPECT_EQ(song.timeSignatureTrack().events().size(), 1u);
    // The controller keeps its tick once the tempo before it is taken out.
    const MidiTrack& a = song.tracks()[0];
    ASSERT_EQ(a.events().size(), 3u);  // name, controller, end of track
    EXPECT_EQ(a.ticks()[1], 150u);
    // The delta is recomputed from tick 0, because the removed tempo at 100 no longer comes before
    // the controller.
    EXPECT_EQ(a.events()[1].m_delta, 150);
}

// Values that would divide by zero or never end are read as the file format's defaults.
TEST(MidiSongGrid, ReadsUnusableSignaturesAndTemposAsTheDefaults)
{
    const auto gridOf = [](auto&& conduct) {
        MidiFileWriter writer(Division);
        conduct(writer.addTrack("conductor"));
        writer.addTrack("piano1R").note(0, 700, 60);
        return songOf(writer);
    };
    const MidiSong noSignature = gridOf([](MidiTrackWriter&) {});
    const MidiSong zeroNumerator = gridOf([](MidiTrackWriter& t) { t.timeSignature(0, 0, 2); });
    // A 1/16 denominator, power 4, is past eighths and reads as 0.
    const MidiSong sixteenths = gridOf([](MidiTrackWriter& t) { t.timeSignature(0, 7, 4); });
    // A signature with only one data byte is too short to use.
    const MidiSong shortSignature = gridOf([](MidiTrackWriter& t) { t.meta(0, 0x58, {3}); });
    const MidiSong zeroTempo = gridOf([](MidiTrackWriter& t) { t.tempo(0, 0).timeSignature(0, 4, 2); });
    for (const MidiSong* song : {&noSignature, &zeroNumerator, &sixteenths, &shortSignature, &zeroTempo}) {
        EXPECT_THAT(song->barTicks(), testing::ElementsAre(0u, 400u, 800u));
        EXPECT_EQ(song->timeSignatureAt(0).numerator, 4);
        EXPECT_EQ(song->timeSignatureAt(0).denominator, 4);
        EXPECT_EQ(song->tempoAt(0), 500000);
        EXPECT_EQ(song->bpm(), 120);
        EXPECT_EQ(song->end(), 800 * Tick);
    }
}

TEST(MidiSongGrid, GivesBarsShorterThanATickOneTick)
{
    MidiFileWriter writer(1);  // one tick a quarter: a bar of 1/8 would last half a tick
    writer.addTrack("piano1R").timeSignature(0, 1, 3).note(0, 3, 60);
    const MidiSong song = songOf(writer);
    // Each half-tick bar is stretched to one tick. The note's end at 3 opens one more bar, so the
    // grid reaches 4.
    EXPECT_THAT(song.barTicks(), testing::ElementsAre(0u, 1u, 2u, 3u, 4u));
}

// One-tick bars up to tick 0xFFFF0000 would need over four billion bar lines, which the grid
// refuses as SongTooLong.
TEST(MidiSongGrid, RefusesABarGridBeyondItsLimit)
{
    MidiFileWriter writer(1);
    writer.addTrack("piano1R").timeSignature(0, 1, 3).note(0xFFFF0000u, 1, 60);
    EXPECT_EQ(midiErrorOf([&] { (void)songOf(writer); }), MidiErrorCode::SongTooLong);
}

// A TempoMap built from a track holding a note on throws NotTempoEvent.
TEST(MidiSongGrid, RefusesATempoTrackHoldingOtherEvents)
{
    MidiTrack track;
    track.append(MidiEvent::fromShortMessage(0x90, 60, 1), 0);
    EXPECT_EQ(midiErrorOf([&] { TempoMap(track, 96); }), MidiErrorCode::NotTempoEvent);
}

// Play cursor

TEST(MidiSongCursor, LeadsInByTheOffsetThenHandsOutDueEvents)
{
    MidiSong song = fourBars();
    // The cursor starts at minus the offset, and the song's end moves earlier by the same amount.
    song.resetWithOffset(150000);
    song.setLoop(0, song.end());
    EXPECT_EQ(song.cursor(), -150000);
    EXPECT_EQ(song.end(), 10000000 - 150000);

    const std::vector<TrackEvent> first = song.eventsUntil(10000, Looping::On);
    EXPECT_EQ(song.tracks()[0].position(), 10000);
    EXPECT_THAT(pitchesOf(first), testing::ElementsAre(60));
    // The next note is due 500000 in: advancing to one microsecond short of it gives no note, and
    // one more microsecond gives pitch 61.
    EXPECT_TRUE(pitchesOf(song.eventsUntil(489999, Looping::On)).empty());
    EXPECT_THAT(pitchesOf(song.eventsUntil(1, Looping::On)), testing::ElementsAre(61));
    // A later reset moves the cursor to 0 without shifting anything again.
    song.resetWithOffset(150000);
    EXPECT_EQ(song.cursor(), 0);
    EXPECT_EQ(song.end(), 10000000 - 150000);
    // An empty song hands out nothing, and neither does a negative advance.
    EXPECT_TRUE(MidiSong().eventsUntil(1000, Looping::Off).empty());
    EXPECT_TRUE(song.eventsUntil(-1, Looping::Off).empty());
}

TEST(MidiSongCursor, RewindHandsOutEverythingUpToTheStartAtOnce)
{
    MidiSong song = fourBars();
    song.resetWithOffset(0);
    // Plays into the song, then rewinds.
    song.eventsUntil(1200000, Looping::Off);
    song.rewind();
    const std::vector<TrackEvent> due = song.eventsUntil(1000, Looping::Off);
    // The first advance after a rewind hands out everything up to the start, including the track
    // name event.
    EXPECT_THAT(pitchesOf(due), testing::ElementsAre(60));
    EXPECT_EQ(due.front().event.m_metaType, MidiMeta::TrackName);
    EXPECT_EQ(due.front().event.text(), "piano1R");  // copies carry their own meta data
    EXPECT_EQ(due.front().trackName.str(), "piano1R");
}

TEST(MidiSongCursor, WrapsAnABLoopAndResendsTheStateEvents)
{
    MidiSong song = fourBars();
    song.resetWithOffset(0);
    song.setLoop(0, 4000000);
    song.eventsUntil(1, Looping::On);
    // 1 plus 3989999 puts the cursor at 3990000, 10000 short of B.
    song.eventsUntil(3990000 - 1, Looping::On);
    EXPECT_EQ(song.cursor(), 3990000);
    // Advancing 20000 crosses B at 4000000 and wraps to A, landing 10000 into the loop.
    const std::vector<TrackEvent> wrapped = song.eventsUntil(20000, Looping::On);
    EXPECT_EQ(song.cursor(), 10000);
    EXPECT_EQ(song.tracks()[0].position(), 10000);
    // The program change comes back before the loop's first note.
    ASSERT_FALSE(wrapped.empty());
    EXPECT_THAT(pitchesOf(wrapped), testing::ElementsAre(60));
    const auto program = std::find_if(wrapped.begin(), wrapped.end(), [](const TrackEvent& e) {
        return e.event.kind() == MidiEventKind::ProgramChange;
    });
    EXPECT_NE(program, wrapped.end());
}

TEST(MidiSongCursor, PlaysALoopAcrossTheSongEnd)
{
    MidiSong song = fourBars();
    song.resetWithOffset(0);
    song.setLoop(3000000, 1000000);  // A after B: A to the end, start to B, then A again
    song.eventsUntil(1, Looping::On);
    // 1 plus 1000000 passes B by 1, so the cursor wraps to A and carries that 1 past it.
    song.eventsUntil(1000000, Looping::On);
    EXPECT_EQ(song.cursor(), 3000001);
    EXPECT_EQ(song.tracks()[0].position(), 3000001);
    // 3000001 plus 6999999 is 10000000, the song's end, where the cursor wraps to 0.
    song.eventsUntil(6999999, Looping::On);  // to the song's end exactly
    EXPECT_EQ(song.cursor(), 0);
    const std::vector<TrackEvent> restart = song.eventsUntil(10, Looping::On);
    EXPECT_EQ(song.cursor(), 10);
    EXPECT_THAT(pitchesOf(restart), testing::ElementsAre(60));
}

TEST(MidiSongCursor, AnswersWhereTheCursorLiesAgainstTheLoop)
{
    MidiSong song = fourBars();
    song.resetWithOffset(0);
    // When A equals B, every elapsed time counts as inside. With A after B, the loop covers A to
    // the song's end plus the start to B. So 2000000 lies outside, and anything past 10000000 is
    // past the song.
    const struct {
        std::int64_t a, b, elapsed;
        LoopPosition position;
    } cases[] = {
        {1000, 1000, 99999999, LoopPosition::Inside},
        {0, 4000000, 4000000, LoopPosition::Inside},
        {0, 4000000, 4000001, LoopPosition::PastLoopEnd},
        {3000000, 1000000, 2000000, LoopPosition::PastLoopEnd},
        {3000000, 1000000, 1000000, LoopPosition::Inside},
        {3000000, 1000000, 10000001, LoopPosition::PastSongEnd},
    };
    for (const auto& c : cases) {
        song.setLoop(c.a, c.b);
        EXPECT_EQ(song.loopPosition(c.elapsed), c.position) << c.a << ' ' << c.b << ' ' << c.elapsed;
    }
}

TEST(MidiSongCursor, SeekRestoresStateAndResumesFromThere)
{
    MidiFileWriter writer(Division);
    writer.addTrack("piano1R")
        .programChange(0, 5)
        .note(0, 100, 60)
        .controlChange(150, 64, 127)
        .note(200, 100, 62);
    MidiSong song = songOf(writer);
    song.resetWithOffset(100000);
    song.setLoop(0, song.end());
    // Seeking to tick 200 returns the state in force there with no notes. The cursor is placed at
    // the target less the offset.
    const std::vector<TrackEvent> state = onTrack(0, song.seek(200 * Tick));
    EXPECT_TRUE(pitchesOf(state).empty());
    ASSERT_EQ(state.size(), 3u);  // name, program, pedal
    EXPECT_EQ(state[2].event.m_data1, 64);
    EXPECT_EQ(song.cursor(), 200 * Tick - 100000);
    // The next advance repeats the state, then plays on from the jump.
    const std::vector<TrackEvent> next = onTrack(0, song.eventsUntil(1, Looping::Off));
    // The three state events come again, followed by the note at tick 200.
    EXPECT_EQ(next.size(), 4u);
    EXPECT_THAT(pitchesOf(next), testing::ElementsAre(62));
    song.seek(0);
    // Seeking back to 0 plays the first note again.
    EXPECT_THAT(pitchesOf(song.eventsUntil(1, Looping::Off)), testing::ElementsAre(60));
}

// Track selection

TEST(MidiSongTracks, SelectsPlayTracksOnceAndTakesFingerTracksOutOfPlay)
{
    MidiFileWriter writer(Division);
    writer.addTrack("piano1R").note(0, 100, 60);
    writer.addTrack("piano1RF").note(0, 100, 1);
    writer.addTrack("").note(0, 100, 40);
    MidiSong song = songOf(writer);
    // Selecting a name twice keeps one entry, and the name needs no matching track.
    song.selectPlayTrack("piano1L");
    song.selectPlayTrack("piano1L");
    EXPECT_THAT(song.playTrackNames(), testing::ElementsAre("piano1L"));
    EXPECT_TRUE(song.isPlayTrackSelected("piano1L"));
    EXPECT_FALSE(song.isPlayTrackSelected("piano1R"));

    // Selecting a finger track takes it out of the track list, so index 1 is now the unnamed
    // track, while its notes stay indexed under its name. The repeat and the unknown name remove
    // nothing more.
    song.selectFingerTrack("piano1RF");
    song.selectFingerTrack("piano1RF");
    song.selectFingerTrack("missing");
    ASSERT_EQ(song.tracks().size(), 4u);
    EXPECT_EQ(song.tracks()[1].sharedName().str(), "");
    EXPECT_EQ(song.notesOfTrack("piano1RF").size(), 1u);
    // The empty name matches the unnamed track, which is taken out too.
    song.selectFingerTrack("");
    song.selectFingerTrack("x");
    EXPECT_EQ(song.tracks().size(), 3u);  // the signature and tempo tracks stay
    EXPECT_EQ(song.timeSignatureTrack().events().size(), 1u);

    song.resetWithOffset(0);
    // After the removals, only piano1R's note 60 is handed out.
    EXPECT_THAT(pitchesOf(song.eventsUntil(1, Looping::Off)), testing::ElementsAre(60));
}
