/*
 * Checks StaffPianoPhrase, which pairs a treble and a bass Group cell into one drawable node. The
 * tests cover its two child draws, the bar numbers up to a closing bar line, the rhythmic slots
 * built from columns and their sub-positions with note counts drawn from both staves, and how a
 * pitch and tick map to a point. StaffScore is checked on scores that the kova writer encodes and
 * Kova::read loads back. Those tests confirm that phrases are built from treble and bass pairs,
 * and that broken scores are refused with one log line each.
 */
#include "music/staff_phrase.h"
#include "music/staff_score.h"

#include "music/staff_kind.h"
#include "tests/music/staff_drawing_fixture.h"
#include "tests/support/kova_writer/kova_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

namespace {

using StaffKV::Cell;
namespace writer = kovawriter;

// Builds a cell that has been initialised, with a kind and both ticks set.
std::unique_ptr<Cell> cellOf(int kind, std::int64_t start = 0, std::int64_t end = 0)
{
    auto cell = std::make_unique<Cell>();
    cell->init();
    cell->setKind(kind);
    cell->setStartTick(start);
    cell->setEndTick(end);
    return cell;
}

Cell& add(Cell& parent, std::unique_ptr<Cell> child)
{
    // The reference is taken before ownership moves into the parent. It stays valid because the
    // parent keeps the same heap object.
    Cell& added = *child;
    parent.addChild(std::move(child), "");
    return added;
}

// A column at x with the given note heads starting at its start, and sub-positions.
Cell& addColumn(Cell& parent, std::int64_t start, std::int64_t end, float x, int heads,
                const std::vector<std::pair<std::int64_t, std::int64_t>>& positions = {})
{
    Cell& column = add(parent, cellOf(StaffKV::Column, start, end));
    column.setPosition({x, 0});
    // Every column is 100 wide and sits at y 0, so a tick halfway through it lands at x + 50.
    column.setContentSize({100, 60});
    for (const auto& [from, to] : positions) {
        Cell& position = add(column, cellOf(StaffKV::SubPosition, from, to));
        // Sub-positions sit 5 to the right of the column and at y 10. That places the slot at
        // (105, -65) for a column at x 100.
        position.setPosition({x + 5, 10});
    }
    // The chord starts and ends at the column's start tick, while its heads span the whole column.
    // Each head's value2 holds its index.
    Cell& chord = add(column, cellOf(StaffKV::Chord, start, start));
    for (int head = 0; head < heads; ++head)
        add(chord, cellOf(StaffKV::NoteHead, start, end)).setValue2(head);
    return column;
}

class StaffPhraseTest : public StaffDrawingTest {
protected:
    void SetUp() override
    {
        StaffDrawingTest::SetUp();
        // freshStaves replaces both staves, so a test can build a second phrase from scratch. The
        // bass staff is marked with sub id 1.
        freshStaves();
    }
    void freshStaves()
    {
        treble_ = cellOf(StaffKV::Group, 1000, 5000);
        bass_ = cellOf(StaffKV::Group, 1000, 5000);
        bass_->setSubId(1);
    }
    // Each call builds a new phrase from raw pointers into the fixture's staves. The phrase keeps
    // them (bassDraw()->getCell() returns bass_.get()), so the staves must outlive it.
    stage::RefPtr<StaffPianoPhrase> phrase() { return StaffPianoPhrase::create(treble_.get(), bass_.get()); }

    std::unique_ptr<Cell> treble_;
    std::unique_ptr<Cell> bass_;
};

TEST_F(StaffPhraseTest, HoldsBothStavesTheBassOneOffsetBelow)
{
    addColumn(*treble_, 1000, 2000, 0, 1);
    const auto made = phrase();
    ASSERT_NE(made->trebleDraw(), nullptr);
    EXPECT_EQ(made->getChildByName("PianoTreble"), made->trebleDraw());
    EXPECT_EQ(made->getChildByName("PianoBass"), made->bassDraw());
    EXPECT_EQ(made->trebleDraw()->getLocalZOrder(), 1);
    EXPECT_EQ(made->bassDraw()->getLocalZOrder(), 2);
    // The bass draw is moved 150 below the treble draw's origin.
    EXPECT_EQ(made->bassDraw()->getPosition(), stage::Vec2(0, -150));
    EXPECT_EQ(made->bassDraw()->getCell(), bass_.get());
}

TEST_F(StaffPhraseTest, BarNumbersAreCollectedUntilTheClosingBarLine)
{
    // Runs the same layout twice, once without and once with a closing bar line after bar 2.
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed);
        freshStaves();
        Cell& group = add(*treble_, cellOf(StaffKV::Group));
        for (int bar = 1; bar <= 3; ++bar) {
            // Bar numbers sit at ticks 1000, 2000 and 3000, and value3 holds the bar.
            add(group, cellOf(StaffKV::BarNumber, bar * 1000)).setValue3(bar);
            if (closed && bar == 2) {
                Cell& line = add(group, cellOf(StaffKV::BarLine, 3000, 3000));
                line.setSubId(StaffKV::kClosingBarLine);
                line.setPosition({812, 7});
            }
        }
        add(*treble_, cellOf(StaffKV::BarLine, 4000)).setSubId(0);   // an ordinary bar line ends nothing
        add(*bass_, cellOf(StaffKV::BarNumber, 9000)).setValue3(9);  // the bass staff's are not read
        const auto made = phrase();
        if (closed) {
            // Collection stops at the closing line, so bar 3, added after it, is left out. The
            // phrase's end takes the line's tick and position. barIndexes holds positions in order
            // (0, 1), not the value3 bars.
            EXPECT_EQ(made->barIndexes(), (std::vector<int>{0, 1}));
            EXPECT_EQ(made->endTick(), 3000);
            EXPECT_EQ(made->endPosition(), stage::Vec2(812, 7));
        } else {
            EXPECT_EQ(made->barIndexes(), (std::vector<int>{0, 1, 2}));
            // With no closing line, every treble bar number is kept and the end tick stays 0.
            EXPECT_EQ(made->endTick(), 0);
        }
    }
}

TEST_F(StaffPhraseTest, SlotsComeFromSubPositionsOrFromTheWholeColumn)
{
    addColumn(*treble_, 1000, 2000, 0, 0);                                  // none: no slot
    addColumn(*treble_, 2000, 3000, 100, 2, {{2000, 2500}, {2500, 3000}});  // both
    Cell& gapped = addColumn(*treble_, 3000, 4000, 200, 1, {{3000, 3200}, {3400, 4000}});
    const auto made = phrase();
    ASSERT_EQ(made->trebleColumns().size(), 3u);
    for (const Cell* column : made->trebleColumns()) {
        // Every treble column gets value2 1 and sub id 0, including the one with no heads.
        EXPECT_EQ(column->getValue2(), 1);
        EXPECT_EQ(column->getSubId(), 0);
    }
    const std::vector<PhraseSlot>& slots = made->slots();
    ASSERT_EQ(slots.size(), 4u);
    // A slot's y is the sub-position's y shifted by -75, so 10 becomes -65. Its note count covers
    // heads that start at the slot's start: two at 2000 and none at 2500.
    EXPECT_EQ(slots[0].position, stage::Vec2(105, 10 - 75));
    EXPECT_EQ(slots[0].startTick, 2000);
    EXPECT_EQ(slots[0].endTick, 2500);
    EXPECT_EQ(slots[0].noteCount, 2);
    EXPECT_EQ(slots[1].noteCount, 0);
    // The gapped column: its first sub-position, cut at the column's start, then the column.
    EXPECT_EQ(slots[2].startTick, 3000);
    EXPECT_EQ(slots[2].endTick, 3000);
    // The gapped column's second sub-position (3400-4000) makes no slot. Instead the column itself
    // becomes the fourth slot, at its own x and y - 75.
    EXPECT_EQ(slots[3].position, stage::Vec2(200, -75));
    EXPECT_EQ(slots[3].startTick, gapped.getStartTick());
    EXPECT_EQ(slots[3].endTick, 4000);
    EXPECT_EQ(slots[3].noteCount, 1);
}

TEST_F(StaffPhraseTest, BassNotesCountTowardsTheTrebleSlotOfTheirTick)
{
    addColumn(*treble_, 1000, 2000, 0, 1, {{1000, 2000}});
    addColumn(*treble_, 2000, 3000, 100, 1, {{2000, 3000}});
    Cell& bassGroup = add(*bass_, cellOf(StaffKV::Group));
    addColumn(bassGroup, 2000, 3000, 100, 2);
    const auto made = phrase();
    ASSERT_EQ(made->slots().size(), 2u);
    EXPECT_EQ(made->slots()[0].noteCount, 1);
    // The bass column's two heads at 2000 add to the treble slot that starts there: 1 + 2 = 3. The
    // bass column is then stamped value2 2 and sub id 1.
    EXPECT_EQ(made->slots()[1].noteCount, 3);
    ASSERT_EQ(made->bassColumns().size(), 1u);
    EXPECT_EQ(made->bassColumns()[0]->getValue2(), 2);
    EXPECT_EQ(made->bassColumns()[0]->getSubId(), 1);

    // With more slots than treble columns the bass columns are matched by their sub-positions.
    freshStaves();
    addColumn(*treble_, 1000, 3000, 0, 0, {{1000, 2000}, {2000, 3000}});
    Cell& bassColumn = addColumn(*bass_, 1000, 3000, 0, 0, {{1000, 2000}, {2000, 3000}});
    Cell& lateChord = add(bassColumn, cellOf(StaffKV::Chord, 2000, 2000));
    add(lateChord, cellOf(StaffKV::NoteHead, 2000, 3000));
    const auto split = phrase();
    ASSERT_EQ(split->slots().size(), 2u);
    // The bass column's own chord at 1000 has no heads. The late chord at 2000 has one, and it
    // falls in the second sub-position.
    EXPECT_EQ(split->slots()[0].noteCount, 0);
    EXPECT_EQ(split->slots()[1].noteCount, 1);
}

TEST_F(StaffPhraseTest, PitchesSitOnTheirLinesAndSpaces)
{
    struct PointCase {
        int pitch;
        int subId;
        int value2;
        // The octave marker is the bytes of a second chord. With byte 1, pitch 72 lands where 84
        // does (45); with byte 0, it lands where 60 does (-60).
        std::vector<std::uint8_t> octaveMarker;  // empty: none
        float y;
    };
    // Each diatonic step is 7.5 units. 72 sits at -7.5, 71 one step lower at -15, 60 seven steps
    // lower at -60, and 84 seven steps higher at 45. 61 sits one step above 60.
    const std::vector<PointCase> cases = {
        {72, 0, 1, {}, -7.5f}, {60, 0, 1, {}, -60},     {61, 0, 1, {}, -52.5f}, {71, 0, 1, {}, -15},
        {72, 3, 1, {}, 7.5f},  {48, 1, 2, {}, -157.5f}, {84, 0, 1, {}, 45},     {-1, 0, 1, {}, -375},
        {72, 0, 1, {1}, 45},   {72, 0, 1, {0}, -60},
    };
    for (const PointCase& pointCase : cases) {
        SCOPED_TRACE(pointCase.pitch);
        auto column = cellOf(StaffKV::Column, 1000, 2000);
        column->setPosition({40, 0});
        column->setContentSize({200, 60});
        column->setSubId(pointCase.subId);
        column->setValue2(pointCase.value2);
        add(*column, cellOf(StaffKV::Chord));  // a chord without bytes shifts nothing
        if (!pointCase.octaveMarker.empty())
            add(*column, cellOf(StaffKV::Chord)).setBytes(pointCase.octaveMarker);
        const auto made = phrase();
        const stage::Vec2 point = made->pointInColumn(pointCase.pitch, 1250, *column);
        // Tick 1250 is a quarter of the way through the column's 1000-2000 span, so x = 40 + 0.25
        // * 200 = 90.
        EXPECT_EQ(point, stage::Vec2(90, pointCase.y));
    }
    // A column without length puts every tick at its start.
    auto empty = cellOf(StaffKV::Column, 1000, 1000);
    empty->setPosition({40, 0});
    empty->setContentSize({200, 60});
    // A column with no length puts every tick at its start x, so 1500 still gives 40.
    EXPECT_EQ(phrase()->pointInColumn(72, 1500, *empty).x, 40);
}

TEST_F(StaffPhraseTest, TicksOutsideThePhraseOrItsColumnsHaveNoPoint)
{
    addColumn(*treble_, 1000, 2000, 0, 1);
    addColumn(*treble_, 2000, 3000, 100, 1);
    const auto made = phrase();
    EXPECT_EQ(made->xForTick(72, 999), stage::Vec2::ZERO);
    // 2500 is halfway through the second column, so x = 100 + 50 = 150.
    EXPECT_EQ(made->xForTick(72, 1000), stage::Vec2(0, -7.5f));
    EXPECT_EQ(made->xForTick(72, 2500), stage::Vec2(150, -7.5f));
    EXPECT_EQ(made->xForTick(72, 3000), stage::Vec2::ZERO);  // a column's end with no later column
    EXPECT_EQ(made->xForTick(72, 5000), stage::Vec2::ZERO);  // the phrase's end
}

// Scores through the staff file reader, as the games build them.
class StaffScoreTest : public StaffDrawingTest {
protected:
    // Builds one phrase root spanning start to start + 1000. A bar of 0 leaves out the bar number.
    // The closing line is placed at x 300, with the bar as its y.
    static writer::Cell phrase(std::uint64_t start, int bar, bool closed, bool withPosition = true)
    {
        writer::Cell root;
        root.kind = StaffKV::Group;
        root.startTick = start;
        root.endTick = start + 1000;
        if (bar > 0) {
            writer::Cell number;
            number.kind = StaffKV::BarNumber;
            number.value3 = static_cast<std::uint32_t>(bar);
            number.contentSize = writer::Point{writer::Decimal::nearest(12), writer::Decimal::nearest(18)};
            root.children.push_back(number);
        }
        writer::Cell column;
        column.kind = StaffKV::Column;
        column.startTick = start;
        column.endTick = start + 1000;
        if (withPosition) {
            // The sub-position is copied from the column before the column has any children. It
            // therefore repeats the column's ticks and has no children of its own.
            writer::Cell position = column;
            position.kind = StaffKV::SubPosition;
            column.children.push_back(position);
        }
        root.children.push_back(column);
        if (closed) {
            writer::Cell line;
            line.kind = StaffKV::BarLine;
            line.subId = StaffKV::kClosingBarLine;
            line.startTick = start + 1000;
            line.position = writer::Point{writer::Decimal::nearest(300), writer::Decimal::nearest(bar)};
            root.children.push_back(line);
        }
        return root;
    }

    static std::unique_ptr<Kova> load(const std::vector<writer::Cell>& treble,
                                      const std::vector<writer::Cell>& bass)
    {
        // If loading fails, the EXPECT reports the reader's error, and a null kova is returned to
        // the caller.
        const writer::Bytes bytes = writer::encodeGrandStaff(treble, bass);
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        KovaLoadResult loaded = Kova::read(in);
        EXPECT_NE(loaded.kova, nullptr) << loaded.error;
        return std::move(loaded.kova);
    }
};

TEST_F(StaffScoreTest, BuildsOnePhrasePerTrebleAndBassPairAndFindsTheEnd)
{
    // Three treble roots and two bass roots give two phrases, so the third treble root is left
    // unused. The end comes from the first closing line, in the phrase that starts at 1000. Its
    // tick is 2000 and its position is (300, 2).
    const auto kova = load({phrase(0, 1, false), phrase(1000, 2, true), phrase(2000, 3, true)},
                           {phrase(0, 0, false), phrase(1000, 0, false)});
    StaffScore score(*kova);
    const PhraseBuild built = score.buildPhrases();
    ASSERT_TRUE(built) << built.error;
    ASSERT_EQ(score.phrases().size(), 2u);
    EXPECT_EQ(score.phrases()[1]->trebleCell(), kova->getRoots(Kova::RootList::Treble)[1].get());
    EXPECT_EQ(score.endTick(), 2000);
    EXPECT_EQ(score.endPosition(), stage::Vec2(300, 2));
    // The score keeps its phrases alive past the frame that made them.
    stage::AutoreleasePool::getInstance()->clear();
    // After the pool is cleared, the only reference left is the score's own.
    EXPECT_EQ(score.phrases()[0]->getReferenceCount(), 1u);
}

TEST_F(StaffScoreTest, RefusesScoresWithoutWhatThePhrasesNeed)
{
    struct RefusalCase {
        const char* what;
        std::vector<writer::Cell> treble;
        std::vector<writer::Cell> bass;
    };
    // Each case is refused: a missing bass staff, no staves at all, a phrase with no bar number,
    // and a column with no sub-position.
    const std::vector<RefusalCase> cases = {
        {"no bass staff", {phrase(0, 1, true)}, {}},
        {"no staves", {}, {}},
        {"a phrase without bar numbers",
         {phrase(0, 1, false), phrase(1000, 0, true)},
         {phrase(0, 0, false), phrase(1000, 0, false)}},
        {"a phrase without rhythmic positions", {phrase(0, 1, false, false)}, {phrase(0, 0, false)}},
    };
    for (const RefusalCase& refusal : cases) {
        SCOPED_TRACE(refusal.what);
        log_.clear();
        const auto kova = load(refusal.treble, refusal.bass);
        StaffScore score(*kova);
        const PhraseBuild built = score.buildPhrases();
        EXPECT_FALSE(built);
        EXPECT_FALSE(built.error.empty());
        EXPECT_TRUE(score.phrases().empty());
        // Each refusal writes exactly one log line, which is why the log is cleared before each
        // case.
        EXPECT_EQ(log_.size(), 1u);
    }
}

}  // namespace
