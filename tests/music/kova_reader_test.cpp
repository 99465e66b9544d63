/*
 * Checks that Kova::read turns a staff file into root lists of StaffKV::Cell trees, and that it
 * rejects damaged files with a reason. Most files come from the test writer: a tree of writer
 * cells is encoded, read back through an in-memory stream and compared field by field, with absent
 * fields matched against a default cell. One file is spelled out byte by byte, and others are
 * patched or cut off to reach each length check. The last tests load from a path, time the load
 * and watch how many threads it starts.
 */
#include "music/kova_reader.h"

#include "platform/stage/log.h"
#include "tests/support/kova_writer/kova_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <sstream>
#include <thread>

namespace {

using kovawriter::Bytes;
using kovawriter::Decimal;
using kovawriter::EndRecord;
using kovawriter::Property;
using kovawriter::Section;
using testing::HasSubstr;
using RootList = Kova::RootList;
namespace writer = kovawriter;

KovaLoadResult readBytes(const Bytes& bytes)
{
    // Kova::read takes a stream, so the test bytes are copied into an in-memory string stream and
    // no file is touched.
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    return Kova::read(in);
}

// Loads a file that must load, failing the test (not crashing it) otherwise.
std::unique_ptr<Kova> loadBytes(const Bytes& bytes)
{
    KovaLoadResult result = readBytes(bytes);
    // On failure the reader's error text is printed with the expectation and a null pointer is
    // returned, which each caller stops on with ASSERT_NE.
    EXPECT_NE(result.kova, nullptr) << result.error;
    return std::move(result.kova);
}

writer::Cell cellOf(std::uint8_t kind, std::uint64_t tick = 0)
{
    writer::Cell cell;
    cell.kind = kind;
    cell.startTick = tick;
    return cell;
}

Bytes singleSection(const Section& section)
{
    return writer::encodeFile({section});
}

// A one-section file with one root cell: the body tests below look at that cell.
const StaffKV::Cell& onlyRoot(const Kova& kova)
{
    // A default cell to refer to when the root count is wrong, so the failed EXPECT below is
    // reported instead of an empty list being dereferenced.
    static const StaffKV::Cell missing;
    const Kova::Roots& roots = kova.getRoots(RootList::Other);
    EXPECT_EQ(roots.size(), 1u);
    return roots.empty() ? missing : *roots.front();
}

stage::Vec2 pointOf(const writer::Point& point)
{
    return {static_cast<float>(point.x.value()), static_cast<float>(point.y.value())};
}

// Compares a loaded cell with the writer's description and recurses through the children in order.
// A field the writer left out must load as its default: a default StaffKV::Cell's position,
// anchor, scale and skew; zero size, rotation, end tick and values; empty key, name and bytes; and
// visible true.
void expectLoadedAs(const writer::Cell& written, const StaffKV::Cell& loaded)
{
    SCOPED_TRACE(testing::Message() << "cell of kind " << int{written.kind} << " at " << written.startTick);
    EXPECT_EQ(loaded.getKind(), written.kind);
    EXPECT_EQ(loaded.getSubId(), written.subId);
    EXPECT_EQ(loaded.getStartTick(), static_cast<std::int64_t>(written.startTick));
    EXPECT_EQ(loaded.getEndTick(), static_cast<std::int64_t>(written.endTick.value_or(0)));
    const auto fraction = [](const std::optional<writer::FractionValue>& value) {
        return value ? Fraction(value->whole, value->numerator, value->denominator) : Fraction();
    };
    EXPECT_EQ(loaded.getStartFraction(), fraction(written.startFraction));
    // An end fraction that was not written is not checked at all, so its default is left open.
    if (written.endFraction) {
        EXPECT_EQ(loaded.getEndFraction(), fraction(written.endFraction));
    }
    const StaffKV::Cell defaults;
    EXPECT_EQ(loaded.getPosition(), written.position ? pointOf(*written.position) : defaults.getPosition());
    EXPECT_EQ(loaded.getAnchorPoint(),
              written.anchorPoint ? pointOf(*written.anchorPoint) : defaults.getAnchorPoint());
    EXPECT_EQ(loaded.getScale(), written.scale ? pointOf(*written.scale) : defaults.getScale());
    EXPECT_EQ(loaded.getSkew(), written.skew ? pointOf(*written.skew) : defaults.getSkew());
    const stage::Vec2 size = written.contentSize ? pointOf(*written.contentSize) : stage::Vec2{};
    EXPECT_EQ(loaded.getContentSize(), (stage::Size{size.x, size.y}));
    EXPECT_EQ(loaded.getRotation(), written.rotation ? static_cast<float>(written.rotation->value()) : 0.0f);
    EXPECT_EQ(loaded.isVisible(), written.visible.value_or(true));
    // Values are compared as 32-bit unsigned numbers, so the 0xFFFFFFFF written into value3 must
    // come back with every bit set.
    EXPECT_EQ(static_cast<std::uint32_t>(loaded.getValue2()), written.value2.value_or(0));
    EXPECT_EQ(static_cast<std::uint32_t>(loaded.getValue3()), written.value3.value_or(0));
    EXPECT_EQ(static_cast<std::uint32_t>(loaded.getValue4()), written.value4.value_or(0));
    EXPECT_EQ(loaded.getKey(), written.key.value_or(""));
    EXPECT_EQ(loaded.getName(), written.name.value_or(""));
    EXPECT_EQ(loaded.getBytes(), written.bytes.value_or(Bytes{}));
    // ASSERT stops this cell's check on a count mismatch, which keeps the indexing below in range.
    ASSERT_EQ(loaded.getChildren().size(), written.children.size());
    for (std::size_t i = 0; i < written.children.size(); ++i)
        expectLoadedAs(written.children[i], *loaded.getChildren()[i]);
}

void expectRootsLoadedAs(const std::vector<writer::Cell>& written, const Kova::Roots& loaded)
{
    ASSERT_EQ(loaded.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i)
        expectLoadedAs(written[i], *loaded[i]);
}

// A small staff as the demo songs have it: phrase, bar line, column, chord, note heads.
std::vector<writer::Cell> staffOf(std::uint8_t clefSubId, std::uint64_t firstTick)
{
    // The head sets every optional field, so each property type is written and read back: it lasts
    // 480 ticks, runs from fraction 1/4 to 1/2, and uses negative, fractional and zero decimals.
    writer::Cell head = cellOf(21, firstTick);
    head.endTick = firstTick + 480;
    head.startFraction = writer::FractionValue{0, 1, 4};
    head.endFraction = writer::FractionValue{0, 1, 2};
    head.position = writer::Point{Decimal::nearest(12.5), Decimal::nearest(-40.25)};
    head.anchorPoint = writer::Point{Decimal::nearest(0), Decimal::nearest(0.5)};
    head.scale = writer::Point{Decimal::nearest(1), Decimal::nearest(1.5)};
    head.skew = writer::Point{Decimal::nearest(-2), Decimal::nearest(3.75)};
    head.contentSize = writer::Point{Decimal::nearest(24), Decimal::nearest(18.5)};
    head.rotation = Decimal::nearest(-90.5);
    head.value2 = 0x01020304;
    head.value3 = 64;
    head.value4 = 1;
    head.key = "h";
    head.name = "NoteHead";
    // A zero byte and a 0xFF inside the byte string must come back unchanged.
    head.bytes = Bytes{'3', 0, 0xFF};
    writer::Cell tie = cellOf(27, firstTick);
    tie.subId = 1;
    // The tie carries a sub id and visible false, the only cell in this tree whose visibility
    // differs from the default.
    tie.visible = false;
    head.children.push_back(tie);

    writer::Cell chord = cellOf(30, firstTick);
    chord.children = {head, cellOf(28, firstTick)};
    chord.children[1].subId = 3;
    writer::Cell column = cellOf(13, firstTick);
    column.children.push_back(chord);
    writer::Cell clef = cellOf(7);
    clef.subId = clefSubId;
    writer::Cell phrase = cellOf(4);
    phrase.subId = clefSubId;
    // Shape: kind 4 holds kind 7, then kind 13 (holding kind 30, which holds the head with its
    // kind 27 child and a kind 28 with sub id 3), then kind 6 at firstTick + 1920; a kind 5 cell
    // is the second root.
    phrase.children = {clef, column, cellOf(6, firstTick + 1920)};
    // Checks that the full 32-bit range of value3 survives the round trip.
    phrase.value3 = 0xFFFFFFFFu;
    return {phrase, cellOf(5, 0)};
}

TEST(KovaReader, LoadsTrebleAndBassTreesAsWritten)
{
    const std::vector<writer::Cell> treble = staffOf(1, 0);
    // The bass staff starts 960 ticks later and uses sub id 2, so a mix-up of the two lists shows.
    const std::vector<writer::Cell> bass = staffOf(2, 960);
    const std::unique_ptr<Kova> kova = loadBytes(writer::encodeGrandStaff(treble, bass));
    ASSERT_NE(kova, nullptr);
    expectRootsLoadedAs(treble, kova->getRoots(RootList::Treble));
    expectRootsLoadedAs(bass, kova->getRoots(RootList::Bass));
    EXPECT_TRUE(kova->getRoots(RootList::Other).empty());
    // Treble root 0, then child 1 (kind 13), then child 0 (kind 30), then child 0: the kind 21
    // head written with fractions 1/4 to 1/2.
    EXPECT_EQ(kova->getRoots(RootList::Treble)[0]
                  ->getChildren()[1]
                  ->getChildren()[0]
                  ->getChildren()[0]
                  ->getDurationParts(),
              (std::set<int>{1}));  // the note head's 1/4 duration
}

// Written byte by byte from the format's tables, so the reader is not only checked against
// our own writer.
TEST(KovaReader, ReadsAHandWrittenFile)
{
    // The header holds its magic and six more bytes, then a section count of 1. The section length
    // is eight big-endian bytes, and 35 = 5 + 11 + 9 + 4 + 3 + 3 bytes of records. In the cell,
    // 0x83 0x60 is tick 480 as a variable-length quantity, and the 16 that ends it is the body
    // length, 9 + 4 + 3. A decimal is its sign, integer and digits, and a sign byte of 0 reads as
    // negative: 0, 3, 25 is -3.25.
    const Bytes file = {
        'K',  'V',  'T',  1,    2,    3,    4,    5,    6,    1,      // header, one section
        'K',  'V',  'S',  0,    0,    0,    0,    0,    0,    0, 35,  // 35 payload bytes
        0xFF, 0x00, 0x00, 0xAB, 0xCD,                                 // list mark
        0xF0, 0x83, 0x60, 21,   4,    0,    0,    0,    0,    0, 16,  // cell at tick 480, kind 21, sub id 4
        0xF2, 0x04, 0x06, 0x00, 0x03, 0x19, 0x01, 0x00, 0x05,         // position (-3.25, 0.5)
        0xF2, 0x0F, 0x01, 'a',                                        // key "a"
        0xF1, 0x00, 0x00,                                             // end record
        0xFF, 0x00, 0x2F,                                             // end of section
    };
    const std::unique_ptr<Kova> kova = loadBytes(file);
    ASSERT_NE(kova, nullptr);
    const StaffKV::Cell& cell = onlyRoot(*kova);
    EXPECT_EQ(cell.getStartTick(), 480);
    EXPECT_EQ(cell.getKind(), 21);
    EXPECT_EQ(cell.getSubId(), 4);
    EXPECT_EQ(cell.getPosition(), (stage::Vec2{-3.25f, 0.5f}));
    EXPECT_EQ(cell.getKey(), "a");
}

TEST(KovaReader, SectionCountChoosesTheRootLists)
{
    // Each section holds a cell whose kind is its 1-based position plus a kind 100 cell, so every
    // list shows which section its roots came from.
    const auto sections = [](std::size_t count) {
        std::vector<Section> result;
        for (std::size_t i = 0; i < count; ++i)
            result.push_back(Section::of({cellOf(static_cast<std::uint8_t>(i + 1)), cellOf(100)}));
        return writer::encodeFile(result);
    };
    const auto kinds = [](const Kova::Roots& roots) {
        std::vector<int> result;
        for (const auto& root : roots)
            result.push_back(root->getKind());
        return result;
    };
    // With one section the roots go to Other. With two, the first goes to Treble and the second to
    // Bass. With none or three, everything lands in Other.
    const struct {
        std::size_t sectionCount;
        std::vector<int> other, treble, bass;
    } cases[] = {
        {0, {}, {}, {}},
        {1, {1, 100}, {}, {}},
        {2, {}, {1, 100}, {2, 100}},
        {3, {1, 100, 2, 100, 3, 100}, {}, {}},  // several sections fill list 0 in file order
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sectionCount);
        const std::unique_ptr<Kova> kova = loadBytes(sections(c.sectionCount));
        ASSERT_NE(kova, nullptr);
        EXPECT_EQ(kinds(kova->getRoots(RootList::Other)), c.other);
        EXPECT_EQ(kinds(kova->getRoots(RootList::Treble)), c.treble);
        EXPECT_EQ(kinds(kova->getRoots(RootList::Bass)), c.bass);
    }
}

TEST(KovaReader, ScansSectionsByTheirMarks)
{
    writer::Cell early = cellOf(7);
    early.key = std::string("\xFF\x00\x2F", 3);  // an end-of-section mark hidden in the record
    writer::Cell harmless = cellOf(7);
    harmless.key = "xyz";
    // Each case is a one-section file and the number of roots it must yield. A close() end mark
    // stops the section even with a cell after it, other mark types are stepped over, loose bytes
    // between records are skipped, and a section with no end mark runs to the end of its payload.
    const struct {
        const char* what;
        Section section;
        std::size_t roots;
    } cases[] = {
        // Before the first list mark only the 0xF0 byte is consumed: the rest is scanned, here
        // finding the hidden end mark.
        {"cell before the list mark", Section().cell(early).selectList().cell(cellOf(21)).close(), 0},
        {"harmless cell before the list mark", Section().cell(harmless).selectList().cell(cellOf(21)).close(),
         1},
        {"end mark with bytes after it", Section().selectList().cell(cellOf(21)).close().cell(cellOf(21)), 1},
        {"other mark types",
         Section().selectList().mark(0x51).cell(cellOf(21)).mark(0x03).cell(cellOf(21)).close(), 2},
        {"stray bytes between records", Section().selectList().raw({0x00, 0xF1, 0xF2, 0x7F}).cell(cellOf(21)),
         1},
        {"no end mark", Section().selectList().cell(cellOf(21)), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<Kova> kova = loadBytes(singleSection(c.section));
        ASSERT_NE(kova, nullptr);
        EXPECT_EQ(kova->getRoots(RootList::Other).size(), c.roots);
    }
}

TEST(KovaReader, AppliesPropertiesByTheirTypes)
{
    // Builds a one-section file whose kind 21 cell also carries the given property records, in the
    // given order.
    const auto loadWith = [](std::vector<Property> properties) {
        writer::Cell cell = cellOf(21);
        cell.extraProperties = std::move(properties);
        return loadBytes(singleSection(Section::of({cell})));
    };
    const auto decimal = [](std::uint8_t sign, std::uint8_t integer, std::uint8_t digits) {
        return Bytes{sign, integer, digits};
    };

    // Type 2 is a fraction of whole, numerator and denominator, normalised so 1 5/4 becomes 2 1/4.
    // Type 9 is the rotation, one decimal (sign 0, so -3.25). Type 4 is the position, two decimals
    // with sign 1.
    auto kova = loadWith({{2, {1, 5, 4}}, {9, decimal(0, 3, 25)}, {4, Bytes{1, 0, 5, 1, 0, 50}}});
    ASSERT_NE(kova, nullptr);
    EXPECT_EQ(onlyRoot(*kova).getStartFraction(), Fraction(2, 1, 4));
    EXPECT_EQ(onlyRoot(*kova).getRotation(), -3.25f);
    EXPECT_EQ(onlyRoot(*kova).getPosition(), (stage::Vec2{0.5f, 0.5f}));  // digits 5 and 50 are both .5

    // A zero denominator leaves the start fraction at zero. Type 11 keeps the low 32 bits of its
    // five bytes, 0x01020304, and a type 10 byte of 7 reads as visible.
    kova = loadWith({{2, {1, 5, 0}}, {11, {0xAA, 0x01, 0x02, 0x03, 0x04}}, {10, {7}}});
    ASSERT_NE(kova, nullptr);
    EXPECT_EQ(onlyRoot(*kova).getStartFraction(), Fraction());
    EXPECT_EQ(onlyRoot(*kova).getValue2(), 0x01020304);  // the low 32 bits of all the bytes
    EXPECT_TRUE(onlyRoot(*kova).isVisible());

    // 0xF2 0xEF is a whole record; unknown types are skipped whole, even when their value looks
    // like records; a later property of a type overwrites an earlier one.
    kova = loadWith({{12, {5}},
                     {0xEF, {}},
                     {13, {9}},
                     {14, {0xF0, 0, 21, 0}},
                     {0xF0, {0xF1, 0, 1, 0}},
                     {0, {0xF2, 12, 1, 3}},
                     {12, {0x81, 0x00}}});
    ASSERT_NE(kova, nullptr);
    // Type 12 is variable-length, so 0x81 0x00 is 128, and this later record replaces the earlier
    // 5.
    EXPECT_EQ(onlyRoot(*kova).getValue3(), 128);
    EXPECT_EQ(onlyRoot(*kova).getValue4(), 9);
    EXPECT_TRUE(onlyRoot(*kova).getChildren().empty());
    EXPECT_TRUE(kova->getFlags().empty());

    // Values shorter than their type needs read as zeros: nothing past the value is read.
    kova = loadWith({{1, {0x81}}, {12, {}}, {4, {1, 7}}});
    ASSERT_NE(kova, nullptr);
    EXPECT_EQ(onlyRoot(*kova).getEndTick(), 1);
    EXPECT_EQ(onlyRoot(*kova).getPosition(), (stage::Vec2{7.0f, -0.0f}));
}

TEST(KovaReader, KeepsANestedCellOnlyWhenItsParentsBodyGoesOn)
{
    writer::Cell child = cellOf(21);
    child.key = "a";
    writer::Cell unkeyed = cellOf(22);
    const struct {
        const char* what;
        std::optional<EndRecord> end;
        std::size_t children;
    } cases[] = {
        {"closed by an end record", EndRecord{}, 2},
        {"body running out after the last child", std::nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The parent's body holds the keyed child and then the unkeyed one. Without a closing end
        // record the last child is dropped, since a nested cell is kept only when its parent's
        // body goes on after it.
        writer::Cell parent = cellOf(30);
        parent.children = {child, unkeyed};
        parent.end = c.end;
        const std::unique_ptr<Kova> kova = loadBytes(singleSection(Section::of({parent})));
        ASSERT_NE(kova, nullptr);
        const StaffKV::Cell& root = onlyRoot(*kova);
        ASSERT_EQ(root.getChildren().size(), c.children);
        EXPECT_EQ(root.getChildren()[0]->getKey(), "a");
        // The second child exists only in the end-record case, and its key is empty because none
        // was written.
        if (c.children == 2) {
            EXPECT_EQ(root.getChildren()[1]->getKey(), "");
        }
    }
}

TEST(KovaReader, CountsEndFlagsThatHaveABodyByteAfterThem)
{
    // A flag of 1 counts only when another body byte follows it; a flag of 0 counts in none of
    // these cases.
    const struct {
        EndRecord end;
        std::size_t flags;
    } cases[] = {
        {{1, {}}, 0},  // the flag is the body's last byte
        {{1, {0x00}}, 1},
        {{0, {0x00}}, 0},
        {{1, {0xF2, 12, 1, 7}}, 1},  // whatever follows an end record is ignored
    };
    for (const auto& c : cases) {
        // Root and child carry the same end record, so every counted flag appears twice in
        // getFlags.
        writer::Cell root = cellOf(4);
        root.end = c.end;
        writer::Cell child = cellOf(21);
        child.end = c.end;
        root.children = {child};
        const std::unique_ptr<Kova> kova = loadBytes(singleSection(Section::of({root})));
        ASSERT_NE(kova, nullptr);
        EXPECT_EQ(kova->getFlags().size(), 2 * c.flags);
        // The property record placed after an end record must not reach the cell, so value3 stays
        // zero.
        EXPECT_EQ(onlyRoot(*kova).getValue3(), 0);
    }
}

// Every length is checked against the bytes present: a corrupt file fails whole, with a reason.
TEST(KovaReader, FailsOnLengthsThatRunPastTheirBytes)
{
    const Bytes good = writer::encodeGrandStaff(staffOf(1, 0), staffOf(2, 0));
    // Overwrites bytes of the good file at an offset and keeps its length, so only the patched
    // field is wrong.
    const auto patched = [&](std::size_t offset, Bytes bytes) {
        Bytes file = good;
        std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
        return file;
    };
    // A one-root file whose kind 4 cell has the given raw bytes in its body, optionally closed by
    // an end record.
    const auto withBody = [](Bytes body, std::optional<EndRecord> end = std::nullopt) {
        writer::Cell cell = cellOf(4);
        cell.extraBody = std::move(body);
        cell.end = std::move(end);
        return singleSection(Section::of({cell}));
    };
    writer::Cell deep = cellOf(21);
    // Wraps the leaf in kMaxCellDepth parents, giving kMaxCellDepth + 1 levels of cells, which
    // must be rejected.
    for (int depth = 0; depth < Kova::kMaxCellDepth; ++depth) {
        writer::Cell parent = cellOf(4);
        parent.children.push_back(std::move(deep));
        deep = std::move(parent);
    }
    // The section's 8-byte length follows the file header and the three magic bytes. A 1 in its
    // fourth byte gives 2^32, and a 1 in its sixth byte gives 65536, more than the file holds.
    const std::size_t lengthOffset = writer::kFileHeaderSize + 3;
    // In the two body cases that run past, the cell claims 9 body bytes but only 3 remain, or 2
    // inside the parent. The property value claims 5 bytes and has 2.
    const struct {
        const char* what;
        Bytes file;
        const char* reason;
    } cases[] = {
        {"not a staff file", Bytes{'K', 'V', 'X', 0, 0, 0, 0, 0, 0, 0}, "KVT"},
        {"section length of 4 GiB", patched(lengthOffset, {0, 0, 0, 1, 0, 0, 0, 0}), "4 GiB"},
        {"section longer than the file", patched(lengthOffset, {0, 0, 0, 0, 0, 1, 0, 0}),
         "cut off in section 0"},
        {"bad section magic", patched(writer::kFileHeaderSize, {'K', 'V', 'X'}), "\"KVS\""},
        {"root body past the payload",
         singleSection(Section().selectList().raw({0xF0, 0x00, 21, 0, 0, 0, 0, 0, 0, 9, 0xF1, 0, 0})),
         "runs past"},
        {"root cell record cut off", singleSection(Section().selectList().raw({0xF0, 0x00, 21})), "cut off"},
        {"nested body past its parent", withBody({0xF0, 0x00, 21, 0, 0, 0, 0, 0, 0, 9, 0xF1, 0}, EndRecord{}),
         "runs past"},
        {"property value past the body", withBody({0xF2, 16, 5, 'a', 'b'}), "runs past"},
        {"property record cut off", withBody({0xF2, 16}), "cut off"},
        {"end record cut off", withBody({0xF1, 0x80}), "cut off"},
        {"section mark cut off", singleSection(Section().selectList().raw({0xFF, 0x00})), "cut off"},
        {"cells nested too deep", singleSection(Section::of({deep})), "nested deeper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const KovaLoadResult result = readBytes(c.file);
        EXPECT_EQ(result.kova, nullptr);
        EXPECT_THAT(result.error, HasSubstr(c.reason));
    }
}

TEST(KovaReader, FailsOnEveryCutOffCopyOfAGoodFile)
{
    const Bytes good = writer::encodeGrandStaff(staffOf(1, 0), staffOf(2, 0));
    ASSERT_NE(loadBytes(good), nullptr);
    for (std::size_t size = 0; size < good.size(); ++size) {
        const KovaLoadResult result =
            readBytes(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)));
        EXPECT_EQ(result.kova, nullptr) << "cut at " << size;
        EXPECT_FALSE(result.error.empty()) << "cut at " << size;
    }
}

TEST(KovaReader, LoadReturnsPromptlyWhenASectionIsBad)
{
    Bytes file = writer::encodeFile(
        {Section::of(staffOf(1, 0)), Section::of(staffOf(2, 0)), Section::of({cellOf(4)})});
    // Offset of the second section. Byte 2 is the last of its "KVS" magic, so writing 'X' there
    // breaks that section while the other two stay good.
    const std::size_t secondSection = writer::kFileHeaderSize + Section::of(staffOf(1, 0)).encode().size();
    file[secondSection + 2] = 'X';
    // A second copy also loses its last three bytes, cutting the final section short.
    const Bytes truncated(file.begin(), file.end() - 3);
    for (const Bytes& bytes : {file, truncated}) {
        // Each load runs on its own thread and must finish within 10 s, so a reader that hangs
        // after a bad section fails the test instead of blocking it.
        auto load = std::async(std::launch::async, [&bytes] { return readBytes(bytes); });
        ASSERT_EQ(load.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(load.get().kova, nullptr);
    }
}

TEST(KovaReader, LoadFromAPathLogsAndReturnsNullOnFailure)
{
    const std::filesystem::path folder = testing::TempDir();
    const std::string good = (folder / "kova_reader_good.kova").string();
    ASSERT_TRUE(writer::writeFile(good, writer::encodeGrandStaff(staffOf(1, 0), staffOf(2, 0))));
    const std::unique_ptr<Kova> kova = Kova::load(good);
    ASSERT_NE(kova, nullptr);
    EXPECT_EQ(kova->getRoots(RootList::Bass).size(), 2u);

    std::vector<std::string> lines;
    // Swaps in a sink that collects log lines so the failure message can be checked, then restores
    // the earlier sink.
    const stage::LogSink previous =
        stage::setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(Kova::load((folder / "no_such_file.kova").string()), nullptr);
    stage::setLogSink(previous);
    ASSERT_EQ(lines.size(), 1u);
    // The single log line names the path and then the reason.
    EXPECT_THAT(lines[0], HasSubstr("no_such_file.kova: cannot open the file"));
}

// Waiting for the workers is a condition variable, not a 100 ms poll: a load of a small song
// never takes the 100 ms that polling would add. The fastest of ten loads is compared, so a
// busy machine slowing some loads down does not matter.
TEST(KovaReader, LoadsWithoutPollingDelay)
{
    const Bytes file = writer::encodeGrandStaff(staffOf(1, 0), staffOf(2, 0));
    auto fastest = std::chrono::steady_clock::duration::max();
    for (int i = 0; i < 10; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ASSERT_NE(loadBytes(file), nullptr);
        fastest = std::min(fastest, std::chrono::steady_clock::now() - start);
    }
    EXPECT_LT(fastest, std::chrono::milliseconds(100));
}

// Counts this process's threads as the entries of /proc/self/task, which on Linux lists one entry
// per thread.
std::size_t threadCount()
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                                  std::filesystem::directory_iterator()));
}

TEST(KovaReader, UsesABoundedNumberOfThreadsForManySections)
{
    std::vector<Section> sections;
    // 255 sections of 40 copies of the staff's first root; 255 is the most a file can hold, since
    // encodeFile throws at 256.
    std::vector<writer::Cell> roots(40, staffOf(1, 0)[0]);
    for (int i = 0; i < 255; ++i)
        sections.push_back(Section::of(roots));
    const Bytes file = writer::encodeFile(sections);

    std::atomic<bool> loading{true};
    std::atomic<std::size_t> most{0};
    // Samples the thread count in a tight loop while the load runs and keeps the largest value
    // seen.
    std::thread watcher([&] {
        while (loading) {
            most = std::max(most.load(), threadCount());
            std::this_thread::yield();
        }
    });
    const std::size_t before = threadCount();  // this thread and the watcher
    const std::unique_ptr<Kova> kova = loadBytes(file);
    loading = false;
    watcher.join();
    ASSERT_NE(kova, nullptr);
    EXPECT_EQ(kova->getRoots(RootList::Other).size(), 255u * 40u);
    EXPECT_GT(most.load(), before);  // the watcher saw the workers
    // However many sections there are, the peak may exceed the baseline by at most
    // kMaxParseThreads.
    EXPECT_LE(most.load(), before + Kova::kMaxParseThreads);
}

}  // namespace
