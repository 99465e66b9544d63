// The demo songs as the game reads them: the MIDI file with the system's MIDI reader, the
// staff file with its staff reader, and the two agreeing bar for bar and note for note.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

#include "music/kova_reader.h"
#include "music/midi_file_reader.h"
#include "music/staff_score.h"
#include "platform/stage/director.h"
#include "platform/stage/sprite.h"
#include "tests/support/staff_sheet/staff_test_sheet.h"
#include "standin/song_maker/kova_writer.h"
#include "standin/song_maker/score.h"
#include "standin/song_maker/song_midi.h"
#include "standin/song_maker/staff_layout.h"
#include "platform/os/zip_front.h"
#include "tests/support/standin_process/standin_process.h"

namespace {

// Each song file is read as kSongs + "/" + name + suffix, so this folder holds each demo song's
// .mid, .kova and .mp3 files side by side. The server tests further down use its parent as the
// content folder.
const std::string kSongs = KV_STANDIN_SONGS;

using NoteKey = std::tuple<std::int64_t, std::int64_t, int>;  // start, end, pitch

// Walks the cell tree depth first, adding a cell before its children. The order of found therefore
// follows the staff file's order, and the bar number, closing line and tie mark checks rely on
// that.
void collect(const StaffKV::Cell& cell, int kind, std::vector<const StaffKV::Cell*>& found)
{
    if (cell.getKind() == kind)
        found.push_back(&cell);
    for (const auto& child : cell.getChildren())
        collect(*child, kind, found);
}

// Collects the cells of one kind from every root in turn, keeping the roots' order. An empty root
// list gives an empty vector.
std::vector<const StaffKV::Cell*> cellsOf(const Kova::Roots& roots, int kind)
{
    std::vector<const StaffKV::Cell*> found;
    for (const auto& root : roots)
        collect(*root, kind, found);
    return found;
}

// Turns every kind 21 cell into (start, end, sub id). A set is used so that the comparison with
// the MIDI notes ignores order, and identical heads count only once.
std::set<NoteKey> headsOf(const Kova::Roots& roots)
{
    std::set<NoteKey> heads;
    for (const StaffKV::Cell* head : cellsOf(roots, 21)) {
        heads.emplace(head->getStartTick(), head->getEndTick(), head->getSubId());
    }
    return heads;
}

// Builds the same kind of key from a MIDI track. Comparing it with headsOf holds only if the
// staff's start and end values equal the MIDI note times exactly, in the same unit.
std::set<NoteKey> notesOf(const MidiSong& song, const char* track)
{
    std::set<NoteKey> notes;
    for (const NoteInfo& note : song.notesOfTrack(track))
        notes.emplace(note.startUs, note.endUs, note.pitch);
    return notes;
}

// The parameter is a song's base name; the three demo songs are listed in INSTANTIATE_TEST_SUITE_P
// below.
class DemoSong : public ::testing::TestWithParam<const char*> { };

TEST_P(DemoSong, HasTwoHandsAndAnAccompanimentOnItsOwnChannel)
{
    // The left hand is only required to hold notes; its channel is not checked.
    const MidiSong song = loadMidiFile(kSongs + "/" + GetParam() + ".mid");
    EXPECT_FALSE(song.notesOfTrack("piano1R").empty());
    EXPECT_FALSE(song.notesOfTrack("piano1L").empty());
    const NoteMap accompaniment = song.notesOfTrack("accompaniment");
    // ASSERT rather than EXPECT, so the channel loop below cannot pass by having nothing to look
    // at.
    ASSERT_FALSE(accompaniment.empty());
    for (const NoteInfo& note : accompaniment)
        EXPECT_EQ(note.channel, 2);
    for (const NoteInfo& note : song.notesOfTrack("piano1R"))
        EXPECT_EQ(note.channel, 0);
}

TEST_P(DemoSong, StavesMatchTheMidiBarsAndNotes)
{
    const MidiSong song = loadMidiFile(kSongs + "/" + GetParam() + ".mid");
    const std::unique_ptr<Kova> kova = Kova::load(kSongs + "/" + GetParam() + ".kova");
    // Kova::load returns null when the file cannot be read, and every later line dereferences it.
    ASSERT_NE(kova, nullptr);
    const Kova::Roots& treble = kova->getRoots(Kova::RootList::Treble);
    const Kova::Roots& bass = kova->getRoots(Kova::RootList::Bass);
    EXPECT_GE(treble.size(), 2u);
    // Treble and bass roots pair up phrase for phrase, so their counts must match, and there must
    // be at least two.
    EXPECT_EQ(treble.size(), bass.size());
    EXPECT_EQ(headsOf(treble), notesOf(song, "piano1R"));
    EXPECT_EQ(headsOf(bass), notesOf(song, "piano1L"));
    // Bar numbers count the MIDI bars from 1 and sit at their starts. (The MIDI grid also
    // counts a bar that starts where the last notes end.)
    const std::vector<const StaffKV::Cell*> numbers = cellsOf(treble, 5);
    // The songs are expected to run 8 to 16 bars.
    EXPECT_GE(numbers.size(), 8u);
    EXPECT_LE(numbers.size(), 16u);
    // barTimes has one more entry than the numbered bars (the bar that starts where the last notes
    // end). This assertion keeps the index numbers.size() used at the closing line check in range.
    ASSERT_LT(numbers.size(), song.barTimes().size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // Because collect keeps file order, the i-th number cell must carry i + 1 and start at the
        // i-th MIDI bar time.
        EXPECT_EQ(numbers[i]->getValue3(), static_cast<int>(i + 1));
        EXPECT_EQ(numbers[i]->getStartTick(), song.barTimes()[i]);
    }
    // Each phrase's columns cover it without gaps, so every time in it has a place on the staff.
    for (const auto& phrase : treble) {
        // The walk starts at the phrase start and moves to each column's end. For example, in a
        // phrase from 0 to 1920 with columns 0–960 and 960–1920, reached goes 0, 960, 1920, which
        // must equal the phrase end.
        std::int64_t reached = phrase->getStartTick();
        for (const auto& child : phrase->getChildren()) {
            // Only kind 13 children take part in the coverage walk; other children may sit
            // anywhere.
            if (child->getKind() != 13)
                continue;
            EXPECT_EQ(child->getStartTick(), reached);
            reached = child->getEndTick();
        }
        EXPECT_EQ(reached, phrase->getEndTick());
    }
    // Only the last phrase closes the song.
    const std::vector<const StaffKV::Cell*> lines = cellsOf(treble, 6);
    // Exactly one kind 6 cell in the treble may have sub id 3, and it must be the last one in file
    // order.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const StaffKV::Cell* line) { return line->getSubId() == 3; }),
              1);
    EXPECT_EQ(lines.back()->getSubId(), 3);
    // It starts at barTimes()[bars], the bar time just after the last numbered bar, which is the
    // extra bar the MIDI grid counts where the notes end.
    EXPECT_EQ(lines.back()->getStartTick(), song.barTimes()[numbers.size()]);
}

// The staff as the games draw it: phrases that hold every bar and rhythmic position, and note
// heads drawn where the phrase index places their pitches.
TEST_P(DemoSong, StaffBecomesPhrasesWithNoteHeadsWhereTheIndexPutsThem)
{
    // The stage is reset and the test staff sheet installed before any score builds drawings, so
    // each song's run starts from the same stage state.
    stage::Director::getInstance()->reset();
    staffsheet::install();
    const std::unique_ptr<Kova> kova = Kova::load(kSongs + "/" + GetParam() + ".kova");
    ASSERT_NE(kova, nullptr);
    StaffScore score(*kova);
    const PhraseBuild built = score.buildPhrases();
    // The build result converts to bool, and its error text is printed when the build fails.
    ASSERT_TRUE(built) << built.error;
    // One phrase is built for each treble root.
    ASSERT_EQ(score.phrases().size(), kova->getRoots(Kova::RootList::Treble).size());
    EXPECT_TRUE(score.glyphProblems().reported().empty());
    std::size_t heads = 0;
    for (const auto& phrase : score.phrases()) {
        EXPECT_GE(phrase->slots().size(), 2u);
        for (const bool bass : {false, true}) {
            const StaffKV::Cell* root = bass ? phrase->bassCell() : phrase->trebleCell();
            const CellDraw* draw = bass ? phrase->bassDraw() : phrase->trebleDraw();
            std::vector<const StaffKV::Cell*> found;
            collect(*root, 21, found);
            for (const StaffKV::Cell* head : found) {
                ++heads;
                // The sprite for a head is looked up by name: "NoteHead_" followed by the head's
                // value2, then "_0".
                const std::string name = "NoteHead_" + std::to_string(head->getValue2()) + "_0";
                const auto* glyph = dynamic_cast<const stage::Sprite*>(draw->getChildByName(name));
                ASSERT_NE(glyph, nullptr) << name;
                // A drawn head sits exactly at its cell's position.
                EXPECT_EQ(glyph->getPosition(), head->getPosition());
                const auto& columns = bass ? phrase->bassColumns() : phrase->trebleColumns();
                // The column containing the head is found with a half-open range. A column from
                // 480 to 960 holds a head at 480 but not one at 960, which belongs to the next
                // column.
                const auto column = std::find_if(columns.begin(), columns.end(), [&](const StaffKV::Cell* c) {
                    return c->getStartTick() <= head->getStartTick() &&
                        head->getStartTick() < c->getEndTick();
                });
                ASSERT_NE(column, columns.end());
                const stage::Vec2 point =
                    phrase->pointInColumn(head->getSubId(), head->getStartTick(), **column);
                // The heads stand 20 units right of their column's start, in their staff's drawing.
                EXPECT_EQ(point, head->getPosition() + stage::Vec2(-20, bass ? -150.0f : 0.0f)) << name;
                if (!bass) {
                    // For the treble, xForTick must give the same point as pointInColumn does with
                    // the column found above.
                    EXPECT_EQ(phrase->xForTick(head->getSubId(), head->getStartTick()), point);
                }
            }
        }
    }
    // Requiring more than 20 heads across all phrases keeps the loop from passing on an empty
    // score.
    EXPECT_GT(heads, 20u);
    // Clearing the pool releases the sprites created by this test before the next song's run.
    stage::AutoreleasePool::getInstance()->clear();
}

// Both fields stay zero when the file cannot be opened or decoded, so such a file fails the length
// and loudness checks.
struct Recording {
    double seconds = 0;
    int peak = 0;
};

// Length and loudest sample of an mp3 file, decoded whole.
Recording decodeMp3(const std::string& path)
{
    Recording recording;
    int error = MPG123_OK;
    mpg123_handle* decoder = mpg123_new(nullptr, &error);
    if (decoder == nullptr)
        return recording;
    // All formats are cleared and then only 44100 Hz, stereo, signed 16-bit is allowed. This makes
    // the fixed bytes-per-frame arithmetic below hold for every read.
    mpg123_format_none(decoder);
    mpg123_format(decoder, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open(decoder, path.c_str()) == MPG123_OK) {
        std::vector<std::int16_t> buffer(8192);
        std::size_t frames = 0;
        std::size_t bytes = 0;
        int result = MPG123_OK;
        // The size is given in bytes: 8192 samples of 2 bytes each. The loop ends on MPG123_DONE
        // or on any error, so a file that fails partway through is measured only up to that point.
        while ((result = mpg123_read(decoder, buffer.data(), buffer.size() * 2, &bytes)) == MPG123_OK ||
               result == MPG123_NEW_FORMAT) {
            for (std::size_t i = 0; i < bytes / 2; ++i)
                recording.peak = std::max(recording.peak, std::abs(int{buffer[i]}));
            // One stereo 16-bit frame is 4 bytes. For example, a full read of 16384 bytes is 8192
            // samples and 4096 frames.
            frames += bytes / 4;
        }
        // For example, 441000 frames give 10 seconds.
        recording.seconds = static_cast<double>(frames) / 44100.0;
        mpg123_close(decoder);
    }
    mpg123_delete(decoder);
    return recording;
}

TEST_P(DemoSong, HasItsRecordingsAtBothSpeeds)
{
    const MidiSong song = loadMidiFile(kSongs + "/" + GetParam() + ".mid");
    const std::unique_ptr<Kova> kova = Kova::load(kSongs + "/" + GetParam() + ".kova");
    ASSERT_NE(kova, nullptr);
    // The number of bar-number cells gives the bar count, which indexes the MIDI bar time at which
    // the song ends.
    const std::size_t bars = cellsOf(kova->getRoots(Kova::RootList::Treble), 5).size();
    // The bar time is divided by 1e6 to turn it into seconds.
    const double seconds = static_cast<double>(song.barTimes()[bars]) / 1e6;
    // seconds * bpm / 60 is the song's number of beats, so the slow recordings last one second per
    // beat. For example, 20 s at 90 bpm gives 30 s.
    const double slowSeconds = seconds * song.bpm() / 60.0;
    // Each recording is expected to run 1.5 s past the last bar, within 0.15 s.
    constexpr double kTail = 1.5;
    for (const auto& [suffix, expected] :
         {std::pair{".mp3", seconds}, std::pair{"t.mp3", seconds}, std::pair{"slow.mp3", slowSeconds},
          std::pair{"slowt.mp3", slowSeconds}}) {
        const Recording recording = decodeMp3(kSongs + "/" + GetParam() + suffix);
        EXPECT_NEAR(recording.seconds, expected + kTail, 0.15) << GetParam() << suffix;
        // The loudest sample must exceed 16000 of the 32767 possible, so a silent or near-silent
        // file fails.
        EXPECT_GT(recording.peak, 16000) << GetParam() << suffix;
    }
}

// The notation the staves need: the demo songs' eighths come in pairs within a beat, each pair
// under one beam and none with a flag, and every dotted note carries its dot.
TEST_P(DemoSong, BeamsItsEighthsAndDotsItsDottedNotes)
{
    const std::unique_ptr<Kova> kova = Kova::load(kSongs + "/" + GetParam() + ".kova");
    ASSERT_NE(kova, nullptr);
    std::size_t eighths = 0;
    std::size_t dotted = 0;
    std::size_t beams = 0;
    std::size_t flags = 0;
    std::size_t dots = 0;
    for (const Kova::RootList list : {Kova::RootList::Treble, Kova::RootList::Bass}) {
        for (const StaffKV::Cell* head : cellsOf(kova->getRoots(list), 21)) {
            const std::set<int> parts = head->getDurationParts();
            // A head counts as an eighth when its duration parts are exactly {4}.
            eighths += parts == std::set<int>{4};
            // A head counts as dotted when it has exactly two parts that differ by one, for
            // example {2, 3}.
            dotted += parts.size() == 2 && *parts.rbegin() == *parts.begin() + 1;
        }
        beams += cellsOf(kova->getRoots(list), 23).size();
        flags += cellsOf(kova->getRoots(list), 22).size();
        dots += cellsOf(kova->getRoots(list), 20).size();
    }
    // Every beam must join exactly two eighths. For example, 12 eighths need 6 beams.
    EXPECT_EQ(beams * 2, eighths);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(dots, dotted);
    // The lullaby has a fixed count of 15 dotted notes; every other song must contain eighths at
    // all.
    if (std::string(GetParam()) == "lullaby") {
        EXPECT_EQ(dotted, 15u);
    } else {
        EXPECT_GT(eighths, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Songs, DemoSong, ::testing::Values("morning", "lullaby", "march"));

// Each text must throw a ScoreError whose message contains the expected part. An exception of
// another type escapes the loop and fails the test.
TEST(ScoreText, RefusesMalformedScoresNamingTheLine)
{
    struct Case {
        const char* text;
        const char* message;
    };
    for (const Case& c : {
             Case{"meter 4/4\nright: c4 4 d4 4 |", "line 2: bar 1 holds 960 ticks"},
             Case{"right: c4 1 |\nleft: c3 1 | c3 1 |", "left part has 2 bars"},
             Case{"right: h4 1 |", "line 1: \"h4\" is no pitch"},
             Case{"right: d8 1 |", "off the piano"},
             Case{"right: c4 3 |", "\"3\" is no duration"},
             Case{"right: c4 |", "has no duration"},
             Case{"tempo fast\nright: c4 1 |", "line 1: \"fast\" is not a number"},
             Case{"right: c4 1 |\nmeter 3/4", "meter comes before the notes"},
             Case{"left: c3 1 |", "no right hand"},
             Case{"volume 3", "unknown word"},
             Case{"right: c4 2~ d4 2 |", "a tie in the right part leads to no note"},
             Case{"right: r 2~ c4 2 |", "a rest is not tied"},
         }) {
        try {
            parseScore(c.text);
            // This is reached only when parseScore returned without throwing.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScoreError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

// A small score through the song maker: the MIDI file sounds a tied note once, and the staff
// file holds the beams, flags, dots, rests and ties its notation needs, with the pictures'
// numbers the staff drawing reads.
TEST(ScoreStaff, WritesTheCellsTheNotationNeeds)
{
    const Score score = parseScore("meter 2/4\n"
                                   "right: c5'1 8 d5 8 e5 8. f5 16 | g5 4~ g5 8 r 8 | c5 2 |\n"
                                   "left: c3 2 | r 4. g3 8 | c3 4 r 4 |\n");
    // The MIDI bytes are made in memory and read back through the same parser that reads files.
    const std::vector<std::uint8_t> midi = midiFileOfScore(score);
    const MidiSong song = parseMidiFile(midi);
    const NoteMap right = song.notesOfTrack("piano1R");
    // The right part has seven sounding notes; the tied G5 quarter and eighth merge into one.
    ASSERT_EQ(right.size(), 6u);  // the tied Gs sound as one
    const auto tied =
        std::find_if(right.begin(), right.end(), [](const NoteInfo& note) { return note.pitch == 79; });
    ASSERT_NE(tied, right.end());
    // The tied quarter plus eighth lasts one and a half of tempoAt(0), the quarter's length in the
    // same unit as the note times.
    EXPECT_EQ(tied->endUs - tied->startUs, song.tempoAt(0) * 3 / 2);

    // The staff bytes are written to a temporary file and loaded through Kova::load, the same way
    // the demo files are loaded.
    const std::string path = ::testing::TempDir() + "notation.kova";
    const kovawriter::Bytes bytes = staffFileOfScore(score);
    ASSERT_TRUE(kovawriter::writeFile(path, bytes));
    const std::unique_ptr<Kova> kova = Kova::load(path);
    ASSERT_NE(kova, nullptr);
    // The expected cell counts and values for one staff, compared in the order collect finds them.
    struct Staff {
        Kova::RootList list;
        std::size_t beams;
        std::vector<int> flags;  // sub ids
        std::vector<int> rests;  // first bytes, as digits
        std::size_t dots;
        std::vector<int> tieMarks;  // sub ids, in head order
        std::size_t tieArcs;
    };
    for (const Staff& staff : {Staff{Kova::RootList::Treble, 3, {0}, {4}, 1, {0, 1}, 1},
                               Staff{Kova::RootList::Bass, 0, {0}, {3, 3}, 1, {}, 0}}) {
        const Kova::Roots& roots = kova->getRoots(staff.list);
        EXPECT_EQ(cellsOf(roots, 23).size(), staff.beams);
        std::vector<int> flags;
        for (const StaffKV::Cell* flag : cellsOf(roots, 22))
            flags.push_back(flag->getSubId());
        EXPECT_EQ(flags, staff.flags);
        std::vector<int> rests;
        for (const StaffKV::Cell* rest : cellsOf(roots, 19))
            rests.push_back(rest->getBytes().at(0) - '0');
        EXPECT_EQ(rests, staff.rests);
        EXPECT_EQ(cellsOf(roots, 20).size(), staff.dots);
        std::vector<int> marks;
        for (const StaffKV::Cell* mark : cellsOf(roots, 27))
            marks.push_back(mark->getSubId());
        EXPECT_EQ(marks, staff.tieMarks);
        EXPECT_EQ(cellsOf(roots, 18).size(), staff.tieArcs);
    }
}

TEST(ScoreText, ReadsChordsRestsDotsFingersAndBlackKeys)
{
    // The chord c4 + e4 is a dotted quarter, followed by f#4 as an eighth, a quarter rest, and bb3
    // as a dotted half in bar 2.
    const Score score = parseScore("meter 3/4\nright: c4'1+e4'3 4. f#4 8 r 4 | bb3 2. |\n");
    // Four entries: the chord gives two notes, and the rest gives none.
    ASSERT_EQ(score.right.size(), 4u);
    EXPECT_EQ(score.barCount, 2);
    // A dotted quarter is 720 ticks, so a quarter is 480.
    EXPECT_EQ(score.right[0].length, 720u);
    EXPECT_EQ(score.right[1].pitch, 64);
    EXPECT_EQ(score.right[1].finger, 3);
    EXPECT_EQ(score.right[2].pitch, 66);
    // The f#4 starts where the dotted quarter ends.
    EXPECT_EQ(score.right[2].tick, 720u);
    EXPECT_EQ(score.right[3].pitch, 58);
    // A 3/4 bar is 3 × 480 = 1440 ticks, so bar 2 starts at 1440.
    EXPECT_EQ(score.right[3].tick, 1440u);
}

}  // namespace

namespace {

// The server with the built demo content, shared by the tests that download from it.
class DemoLibrary : public ::testing::Test {
protected:
    // One server is started for the whole suite, serving the parent of the songs folder as its
    // content.
    static void SetUpTestSuite()
    {
        server_ = new StandinProcess({}, {"--content", std::string(KV_STANDIN_SONGS) + "/.."});
    }
    static void TearDownTestSuite()
    {
        // The pointer is reset so that a later suite start sees no stale server.
        delete server_;
        server_ = nullptr;
    }
    static StandinProcess* server_;
};

StandinProcess* DemoLibrary::server_ = nullptr;

TEST_F(DemoLibrary, ServesEverySongAsAZipOfItsFilesUnderTheSongsName)
{
    const StandinProcess& server = *server_;
    // Songs are downloaded with a child token from region 0.
    const std::string token = server.childToken(0, "13800138000");
    const std::string url = server.appBase(0) + "/kovaro-app/app/downloadSources";
    for (const char* path : {"songs/teach/book1/March1x1.zip", "songs/teach/book3/Morning3x6.zip",
                             "songs/exercise/book1/Morning1x1.zip"}) {
        const HttpReply zip = server.post(url, jsonBody({{"tokenId", token}, {"path", path}}));
        ASSERT_EQ(zip.status, 200) << path;
        // The body must begin with the ZIP local file header signature.
        EXPECT_EQ(zip.body.rfind("PK\x03\x04", 0), 0u);
        // The zip's stem, such as "March1x1", is the base name of every file inside it.
        const std::string base = std::filesystem::path(path).stem().string();
        for (const char* suffix : {".mid", ".kova", ".mp3", "slow.mp3", "t.mp3", "slowt.mp3"}) {
            // ZIP stores entry names uncompressed, so a plain substring search finds each of the
            // six file names.
            EXPECT_NE(zip.body.find(base + suffix), std::string::npos) << base << suffix;
        }
    }
}

}  // namespace

namespace {

// The build packed the songs and made the certificate: a first start in an empty data folder
// makes neither, there or in the content folder, and serves both at once.
TEST(DemoContent, FirstStartServesThePackagesAndCertificateTheBuildMade)
{
    namespace fs = std::filesystem;
    // The certificate and a package are located relative to the content folder, and their write
    // times are recorded before the server starts.
    const fs::path content = fs::path(kSongs).parent_path();
    const fs::path certificate = content / "tls/certificate.pem";
    const fs::path package = content / "packages/songs/teach/book1/March1x1.zip";
    ASSERT_TRUE(fs::exists(certificate));
    ASSERT_TRUE(fs::exists(package));
    const auto madeAt = std::make_pair(fs::last_write_time(certificate), fs::last_write_time(package));

    // The server starts with a fresh, empty data folder and the built content.
    const StandinProcess server({}, {"--content", content.string()});
    EXPECT_FALSE(fs::exists(server.dataFolder() + "/packages"));
    EXPECT_FALSE(fs::exists(server.dataFolder() + "/tls"));
    // The server's CA file setting must point at the build's own certificate file.
    EXPECT_TRUE(fs::equivalent(server.setting("caFile"), certificate));
    // Region 0's application base is the HTTPS one, verified with that certificate.
    const HttpReply zip = server.post(server.appBase(0) + "/kovaro-app/app/downloadSources",
                                      jsonBody({{"tokenId", server.childToken(0, "13800138000")},
                                                {"path", "songs/teach/book1/March1x1.zip"}}));
    EXPECT_EQ(zip.status, 200);
    std::ifstream packed(package, std::ios::binary);
    // The served zip must equal the packaged file byte for byte.
    EXPECT_EQ(zip.body, std::string(std::istreambuf_iterator<char>(packed), {}));
    // Unchanged write times show that starting the server rewrote neither file.
    EXPECT_EQ(madeAt, std::make_pair(fs::last_write_time(certificate), fs::last_write_time(package)));
}

TEST_F(DemoLibrary, PackagesUnpackIntoSongsTheGameCanLoad)
{
    const StandinProcess& server = *server_;
    // This test uses region 2 and its own account.
    const std::string token = server.childToken(2, "my.parent@example.com");
    const HttpReply zip =
        server.post(server.appBase(2) + "/kovaro-app/app/downloadSources",
                    jsonBody({{"tokenId", token}, {"path", "songs/level/book1/March1x2.zip"}}));
    ASSERT_EQ(zip.status, 200);
    // The zip and the extraction folder sit next to the data folder, and both are removed at the
    // end.
    const std::string zipPath = server.dataFolder() + "-song.zip";
    std::ofstream(zipPath, std::ios::binary) << zip.body;
    const std::string folder = server.dataFolder() + "-res/Song/level/book1/";
    std::filesystem::create_directories(folder);
    {
        zipfront::ZipHandle archive = zipfront::zipOpen(std::wstring(zipPath.begin(), zipPath.end()));
        ASSERT_NE(archive, nullptr);
        ASSERT_EQ(zipfront::zipSetBaseFolder(archive.get(), std::wstring(folder.begin(), folder.end())),
                  zipfront::ZipResult::Ok);
        zipfront::ZipItem count;
        // Item index -1 returns the entry count in the index field.
        ASSERT_EQ(zipfront::zipGetItem(archive.get(), -1, count), zipfront::ZipResult::Ok);
        // Six entries: the .mid, the .kova and the four recordings.
        EXPECT_EQ(count.index, 6);
        for (int i = 0; i < count.index; ++i) {
            zipfront::ZipItem item;
            ASSERT_EQ(zipfront::zipGetItem(archive.get(), i, item), zipfront::ZipResult::Ok);
            // Each entry is extracted under the base folder set above, by its stored name.
            EXPECT_EQ(zipfront::zipExtractItem(archive.get(), i, item.name), zipfront::ZipResult::Ok);
        }
        zipfront::zipClose(std::move(archive));
    }
    const MidiSong song = loadMidiFile(folder + "March1x2.mid");
    EXPECT_FALSE(song.notesOfTrack("piano1R").empty());
    const std::unique_ptr<Kova> kova = Kova::load(folder + "March1x2.kova");
    ASSERT_NE(kova, nullptr);
    EXPECT_EQ(headsOf(kova->getRoots(Kova::RootList::Treble)), notesOf(song, "piano1R"));
    for (const char* suffix : {".mp3", "slow.mp3", "t.mp3", "slowt.mp3"}) {
        // Every recording must decode to more than 10 seconds.
        EXPECT_GT(decodeMp3(folder + "March1x2" + suffix).seconds, 10.0) << suffix;
    }
    std::filesystem::remove(zipPath);
    std::filesystem::remove_all(server.dataFolder() + "-res");
}

}  // namespace
