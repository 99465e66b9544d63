/*
 * Tests the MIDI file reader and MidiFileWriter. Files are built either by hand from header and
 * chunk bytes or by the writer, then read with parseMidiFile or loadMidiFile. Each malformed file
 * is expected to fail with one specific MidiErrorCode, obtained through midiErrorOf. Parsed songs
 * hold two more tracks than the file declares, which the track counts below reflect. The writer
 * tests read their output back and compare it to a song written without compaction.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "music/midi_file_reader.h"
#include "tests/music/midi_test_support.h"

using Bytes = std::vector<std::uint8_t>;

namespace {

// Builds the 14-byte MThd chunk: the tag, a length of 6, then format, track count and division as
// big-endian 16-bit values.
Bytes header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division)
{
    Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    midi_bytes::appendBigEndian(out, format, 2);
    midi_bytes::appendBigEndian(out, tracks, 2);
    midi_bytes::appendBigEndian(out, division, 2);
    return out;
}

// Wraps a body in an MTrk chunk whose 4-byte big-endian length is the body size. No end-of-track
// event is added to the body.
Bytes chunk(const Bytes& body)
{
    Bytes out{'M', 'T', 'r', 'k'};
    midi_bytes::appendBigEndian(out, static_cast<std::uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Joins the parts in the order given.
Bytes fileOf(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A one-track file whose track body is `body`.
Bytes oneTrack(const Bytes& body)
{
    return fileOf({header(1, 1, 96), chunk(body)});
}

// Callers pass songs that have at least one track.
const MidiTrack& firstTrack(const MidiSong& song)
{
    return song.tracks().front();
}

}  // namespace

// Each case holds one defect and expects its code.
TEST(MidiFileReader, RefusesBrokenHeadersAndChunksWithTheirCodes)
{
    MidiFileWriter longHeader(96);
    longHeader.addTrack("x");
    longHeader.overrideHeaderLength(7);
    MidiFileWriter missingTrack(96);
    missingTrack.addTrack("only").note(0, 10, 60);
    missingTrack.overrideTrackCount(2);
    const Bytes noteOnly{0x00, 0x90, 60, 100};
    // Dropping the last byte leaves the chunk one byte shorter than its declared length.
    const Bytes cutChunk = [&] {
        Bytes out = oneTrack(noteOnly);
        out.pop_back();
        return out;
    }();
    Bytes wrongTag = oneTrack(noteOnly);
    // Byte 17 is the last letter of the MTrk tag, since the 14-byte header puts the tag at 14 to
    // 17.
    wrongTag[17] = 'x';

    // Some cases read as follows. The cut-off header stops after three of the six header bytes. A
    // meta length of 0x85 has its continuation bit set with no byte after it. A tempo needs three
    // data bytes, so two are cut off. In the last case, the 0x8F FF FF FF 7F delta reaches tick
    // 0xFFFFFFFF, and the next delta of 1 passes 32 bits.
    const struct {
        const char* what;
        Bytes file;
        MidiErrorCode code;
    } cases[] = {
        {"empty file", {}, MidiErrorCode::NotMidiFile},
        {"other tag", {'R', 'I', 'F', 'X', 0, 0}, MidiErrorCode::NotMidiFile},
        {"header cut off", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0}, MidiErrorCode::HeaderCutOff},
        {"header length 7", longHeader.bytes(), MidiErrorCode::BadHeaderLength},
        {"format 2", fileOf({header(2, 1, 96), chunk(noteOnly)}), MidiErrorCode::UnsupportedFormat},
        {"format 0, two tracks", fileOf({header(0, 2, 96), chunk(noteOnly), chunk(noteOnly)}),
         MidiErrorCode::BadTrackCount},
        {"SMPTE division", fileOf({header(1, 1, 0xE728), chunk(noteOnly)}), MidiErrorCode::BadDivision},
        {"division 0", fileOf({header(1, 1, 0), chunk(noteOnly)}), MidiErrorCode::BadDivision},
        {"no track", header(1, 1, 96), MidiErrorCode::TrackHeaderCutOff},
        {"second track missing", missingTrack.bytes(), MidiErrorCode::TrackHeaderCutOff},
        {"track length cut off", fileOf({header(1, 1, 96), {'M', 'T', 'r', 'k', 0, 0}}),
         MidiErrorCode::TrackHeaderCutOff},
        {"track tag", wrongTag, MidiErrorCode::NotTrackChunk},
        {"track data cut off", cutChunk, MidiErrorCode::TrackDataCutOff},
        {"huge track length", fileOf({header(1, 1, 96), {'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xFF, 0}}),
         MidiErrorCode::TrackDataCutOff},
        {"meta cut off", oneTrack({0x00, 0xFF, 0x01, 0x05, 'a', 'b'}), MidiErrorCode::MetaEventCutOff},
        {"meta length cut off", oneTrack({0x00, 0xFF, 0x01, 0x85}), MidiErrorCode::MetaEventCutOff},
        {"meta type missing", oneTrack({0x00, 0xFF}), MidiErrorCode::MetaEventCutOff},
        {"huge meta length", oneTrack({0x00, 0xFF, 0x7F, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}),
         MidiErrorCode::MetaEventCutOff},
        {"tempo of two bytes", oneTrack({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}),
         MidiErrorCode::MetaEventCutOff},
        {"data byte first", oneTrack({0x00, 0x40, 0x00}), MidiErrorCode::NoRunningStatus},
        {"meta type 0x60", oneTrack({0x00, 0xFF, 0x60, 0x00}), MidiErrorCode::UnknownMetaType},
        {"ticks past 32 bits", oneTrack({0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1, 0x01, 0x80, 60, 0}),
         MidiErrorCode::SongTooLong},
    };
    // The case name is printed with any mismatch, so the failing case can be identified.
    for (const auto& c : cases)
        EXPECT_EQ(midiErrorOf([&] { (void)parseMidiFile(c.file); }), c.code) << c.what;
}

// A format 0 file gets its one track plus the two extra tracks. In format 1 the conductor's tempo
// ends up in the tempo track. A header declaring zero tracks still loads, with only the two extra
// tracks.
TEST(MidiFileReader, LoadsFormatZeroAndFormatOneFiles)
{
    MidiFileWriter formatZero(96, 0);
    formatZero.addTrack("solo").note(0, 96, 60);
    const MidiSong zero = songOf(formatZero);
    EXPECT_TRUE(zero.isLoaded());
    ASSERT_EQ(zero.tracks().size(), 3u);  // the file's track, time signatures, tempos
    EXPECT_EQ(zero.allNotes().size(), 1u);

    MidiFileWriter formatOne(96, 1);
    formatOne.addTrack("conductor").tempo(0, 400000);
    formatOne.addTrack("piano1R").note(0, 96, 72);
    const MidiSong one = songOf(formatOne);
    ASSERT_EQ(one.tracks().size(), 4u);
    // Index 1 is the second written track, and its name comes from the track name event the writer
    // adds.
    EXPECT_EQ(one.tracks()[1].sharedName().str(), "piano1R");
    EXPECT_EQ(one.tempoTrack().events().size(), 1u);

    const MidiSong empty = parseMidiFile(header(1, 0, 96));
    EXPECT_TRUE(empty.isLoaded());
    EXPECT_EQ(empty.tracks().size(), 2u);
}

// A RIFF wrapper around the plain file reads back to the same two notes.
TEST(MidiFileReader, UnwrapsRiffContainersEvenDeeplyNested)
{
    MidiFileWriter writer(96);
    writer.addTrack("piano1L").note(0, 48, 48).note(48, 48, 50);
    const Bytes plain = writer.bytes();
    Bytes wrapped = midi_bytes::wrapInRiff(plain);
    EXPECT_EQ(parseMidiFile(wrapped).allNotes().size(), 2u);
    // Unwrapped in a loop: nesting depth costs no stack.
    Bytes nested;
    // Each 20-byte block is a RIFF header of size 0, the RMID form, and a data chunk header of
    // size 0. The reader must get through 20000 such wrappers before reaching the real file.
    for (int i = 0; i < 20000; ++i)
        nested.insert(nested.end(),
                      {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a', 0, 0, 0, 0});
    nested.insert(nested.end(), wrapped.begin(), wrapped.end());
    EXPECT_EQ(parseMidiFile(nested).allNotes().size(), 2u);
    // A RIFF tag followed by too few bytes for a header is not a MIDI file.
    EXPECT_EQ(midiErrorOf([] {
                  (void)parseMidiFile(Bytes{'R', 'I', 'F', 'F', 1, 2});
              }),
              MidiErrorCode::NotMidiFile);
}

TEST(MidiFileReader, KeepsRunningStatusAcrossNotesAndAfterMetaEvents)
{
    // After a note on, "0x40 0x00" is a note on of 64 with velocity 0.
    const MidiSong notes = parseMidiFile(oneTrack({0x00, 0x90, 0x40, 0x50, 0x10, 0x40, 0x00}));
    const std::vector<MidiEvent>& events = firstTrack(notes).events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].m_status, 0x90);
    EXPECT_EQ(events[1].pitch(), 0x40);
    EXPECT_EQ(events[1].velocity(), 0);
    // Ticks are absolute, so the second event sits at 0x10 after the first at tick 0.
    EXPECT_EQ(firstTrack(notes).ticks()[1], 0x10u);
    // The velocity 0 note on ends the first note, leaving a single note.
    EXPECT_EQ(notes.allNotes().size(), 1u);

    // After a meta event the running status is 0xFF: a data byte is the next meta event's type.
    const MidiSong meta = parseMidiFile(oneTrack({0x00, 0xFF, 0x01, 0x01, 'x', 0x00, 0x03, 0x02, 'h', 'i'}));
    ASSERT_EQ(firstTrack(meta).events().size(), 2u);
    EXPECT_EQ(firstTrack(meta).events()[1].m_metaType, 0x03);
    // The second meta event, type 0x03, becomes the track name.
    EXPECT_EQ(firstTrack(meta).sharedName().str(), "hi");
}

// Meta type 0x7F keeps its bytes and an empty meta keeps none. System exclusive data is dropped,
// while the event itself stays with status 0xF0.
TEST(MidiFileReader, KeepsMetaDataByTypeAndSkipsSystemExclusiveData)
{
    MidiFileWriter writer(96);
    writer.addTrack("melody")
        .meta(0, 0x7F, {1, 2, 3})
        .meta(0, 0x20, {})
        .sysex(10, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
        .noteOn(20, 60)
        .noteOff(30, 60)
        .text(30, 0x05, "la");
    const MidiSong song = songOf(writer);
    const std::vector<MidiEvent>& events = firstTrack(song).events();
    ASSERT_EQ(events.size(), 8u);  // name, 0x7F, 0x20, sysex, on, off, lyric, end of track
    EXPECT_THAT(events[1].bytes(), testing::ElementsAre(1, 2, 3));
    EXPECT_TRUE(events[2].bytes().empty());
    EXPECT_EQ(events[3].m_status, 0xF0);
    EXPECT_TRUE(events[3].bytes().empty());
    EXPECT_EQ(events[4].kind(), MidiEventKind::NoteOn);
    // The sysex was written at 10 and the note on at 20, so the writer's times are absolute ticks.
    EXPECT_EQ(firstTrack(song).ticks()[4], 20u);
    EXPECT_EQ(events[6].text(), "la");
    EXPECT_TRUE(events[7].isMeta(MidiMeta::EndOfTrack));
    EXPECT_EQ(firstTrack(song).sharedName().str(), "melody");
}

TEST(MidiFileReader, KeepsEventsReadBeforeTruncation)
{
    // Channel data cut off by the chunk's end stays 0; a system length past the end ends the track.
    const MidiSong cutNote = parseMidiFile(oneTrack({0x00, 0x90, 60, 100, 0x10, 0x80}));
    ASSERT_EQ(firstTrack(cutNote).events().size(), 2u);
    EXPECT_EQ(firstTrack(cutNote).events()[1].pitch(), 0);

    // The sysex length 0x7F runs past the two bytes left, so reading stops there with two events
    // kept. The program change keeps its data byte.
    const MidiSong cutSysex = parseMidiFile(oneTrack({0x00, 0xC0, 5, 0x00, 0xF0, 0x7F, 1, 2}));
    ASSERT_EQ(firstTrack(cutSysex).events().size(), 2u);
    EXPECT_EQ(firstTrack(cutSysex).events()[0].m_data1, 5);

    // 0x81 starts a delta that the chunk end cuts off, so only the program change is kept.
    const MidiSong cutDelta = parseMidiFile(oneTrack({0x00, 0xC0, 5, 0x81}));
    EXPECT_EQ(firstTrack(cutDelta).events().size(), 1u);
}

// A missing path and a directory both fail with FileNotOpened.
TEST(MidiFileReader, ReportsAFileThatCannotBeOpened)
{
    EXPECT_EQ(midiErrorOf([] { (void)loadMidiFile("/nonexistent/song.mid"); }), MidiErrorCode::FileNotOpened);
    EXPECT_EQ(midiErrorOf([] { (void)loadMidiFile(std::filesystem::temp_directory_path().string()); }),
              MidiErrorCode::FileNotOpened);

    MidiFileWriter writer(96);
    writer.addTrack("piano1R").note(0, 96, 60);
    // The process id keeps the temporary name apart from other runs of the test.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kv_music_" + std::to_string(::getpid()) + ".mid");
    writer.save(path);
    const MidiSong song = loadMidiFile(path.string());
    // The file is removed before the check, so a failed expectation does not leave it behind.
    std::filesystem::remove(path);
    EXPECT_EQ(song.allNotes().size(), 1u);
}

// Seven bits go in each byte, and every byte but the last has its high bit set. So 0x80 becomes
// 0x81 0x00, and 0x0FFFFFFF is the largest value that fits in four bytes.
TEST(MidiFileWriter, WritesVariableLengthQuantitiesMostSignificantFirst)
{
    const std::pair<std::uint32_t, Bytes> table[] = {
        {0, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& [value, bytes] : table)
        EXPECT_EQ(midi_bytes::variableLength(value), bytes) << value;
}

// The same song is written plainly and with running status plus note-on-zero note offs. The
// compact file must be smaller, yet read back to equal note times, velocities, channels, ticks and
// bars.
TEST(MidiFileWriter, RunningStatusAndSilentNoteOnsReadBackAsTheSameSong)
{
    const auto build = [](MidiFileWriter& writer) {
        writer.addTrack("conductor").tempo(0, 600000).timeSignature(0, 3, 2);
        writer.addTrack("piano1L")
            .note(0, 200, 48, 70, 1)
            .note(100, 200, 52, 71, 1)
            .controlChange(150, 64, 127, 1)
            .note(300, 600, 55, 72, 1)
            .pitchBend(400, 0x2000, 1);
    };
    MidiFileWriter plain(120);
    build(plain);
    MidiFileWriter compact(120);
    compact.setRunningStatus(RunningStatus::Use).setNoteOffStyle(NoteOffStyle::NoteOnZero);
    build(compact);
    EXPECT_LT(compact.bytes().size(), plain.bytes().size());

    const MidiSong a = parseMidiFile(plain.bytes());
    const MidiSong b = parseMidiFile(compact.bytes());
    ASSERT_EQ(a.allNotes().size(), 3u);
    ASSERT_EQ(b.allNotes().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(a.allNotes()[i].startUs, b.allNotes()[i].startUs);
        EXPECT_EQ(a.allNotes()[i].endUs, b.allNotes()[i].endUs);
        EXPECT_EQ(a.allNotes()[i].velocity, b.allNotes()[i].velocity);
        // build puts every note on channel 1.
        EXPECT_EQ(b.allNotes()[i].channel, 1);
    }
    EXPECT_EQ(b.tracks()[1].ticks(), a.tracks()[1].ticks());
    EXPECT_EQ(b.barTimes(), a.barTimes());
}
