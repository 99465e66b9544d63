/*
 * Checks StaffKV::Cell, a stage node that carries ticks and fractions of time, a kind, sub id and
 * values, a hashed key, and a tree of children it owns. The tests cover its defaults, copying
 * geometry from a node, keeping start, end and duration in step, splitting durations into
 * power-of-two parts, searches and removals in the tree, and the field order of its comparison.
 * makeCell builds cells that have been initialised, and ProbeCell counts destructions so the tests
 * can see which subtree a removal frees.
 */
#include "music/staff_cell.h"

#include "platform/stage/node.h"
#include "platform/stage/ref.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using StaffKV::Cell;

// Calls init() before setting kind and start tick; only those two fields are chosen here.
std::unique_ptr<Cell> makeCell(int kind, std::int64_t tick = 0)
{
    auto cell = std::make_unique<Cell>();
    cell->init();
    cell->setKind(kind);
    cell->setStartTick(tick);
    return cell;
}

// Counts destructions, to see which subtrees a removal really frees.
struct ProbeCell : Cell {
    // Holds a reference to a counter that the test owns, so the counter must be declared before
    // any cell that will destroy probes.
    explicit ProbeCell(int& destroyed)
        : m_destroyed(destroyed)
    {
    }
    ~ProbeCell() override { ++m_destroyed; }
    int& m_destroyed;
};

TEST(StaffCell, StartsWithTheDocumentedValues)
{
    Cell cell;
    EXPECT_EQ(cell.getAnchorPoint(), (stage::Vec2{0.5f, 0.5f}));
    // The default scale is zero on both axes, not one, and value1 starts at 1.
    EXPECT_EQ(cell.getScale(), (stage::Vec2{0.0f, 0.0f}));
    EXPECT_TRUE(cell.isVisible());
    EXPECT_EQ(cell.getValue1(), 1);
    EXPECT_EQ(cell.getKeyHash(), 0u);
    EXPECT_TRUE(cell.getDurationParts().empty());
}

TEST(StaffCell, InitWithNodeTakesTheNodesGeometry)
{
    const stage::RefPtr<stage::Node> node = stage::makeRef<stage::Node>();
    node->setPosition(10.5f, -4.0f);
    node->setAnchorPoint(stage::Vec2(0.0f, 1.0f));
    node->setContentSize(stage::Size(30.0f, 12.0f));
    node->setRotation(45.0f);
    node->setScale(2.0f, 3.0f);
    node->setSkewX(5.0f);
    node->setSkewY(6.0f);
    node->setVisible(false);
    Cell cell;
    cell.setStartTick(100);
    EXPECT_TRUE(cell.initWithNode(*node));
    EXPECT_EQ(cell.getPosition(), stage::Vec2(10.5f, -4.0f));
    EXPECT_EQ(cell.getAnchorPoint(), stage::Vec2(0.0f, 1.0f));
    EXPECT_EQ(cell.getContentSize(), stage::Size(30.0f, 12.0f));
    EXPECT_EQ(cell.getRotation(), 45.0f);
    EXPECT_EQ(cell.getScale(), stage::Vec2(2.0f, 3.0f));
    EXPECT_EQ(cell.getSkew(), stage::Vec2(5.0f, 6.0f));
    EXPECT_FALSE(cell.isVisible());
    // initWithNode copies only the geometry and visibility. The start tick of 100 set earlier
    // survives, and the end stays at 0, so the length is 0 - 100 = -100.
    EXPECT_EQ(cell.getLength(), -100);
}

TEST(StaffCell, LengthFollowsTheTicks)
{
    Cell cell;
    cell.setStartTick(480);
    cell.setEndTick(960);
    // Length is end minus start with no clamping: 960 - 480 = 480, and 100 - 480 = -380.
    EXPECT_EQ(cell.getLength(), 480);
    cell.setEndTick(100);
    EXPECT_EQ(cell.getLength(), -380);
}

TEST(StaffCell, FractionSettersKeepStartEndAndDurationConsistent)
{
    Cell cell;
    cell.setDurationFraction(Fraction(0, 3, 4));
    cell.setStartFraction(Fraction(1, 1, 4));
    // Setting the start keeps the duration and moves the end: 1 1/4 + 3/4 = 2.
    EXPECT_EQ(cell.getEndFraction(), Fraction(2, 0, 1));
    cell.setEndFraction(Fraction(3, 1, 2));
    // Setting the end keeps the start and recomputes the duration: 3 1/2 - 1 1/4 = 2 1/4. Its
    // parts follow the fractional rule below.
    EXPECT_EQ(cell.getDurationFraction(), Fraction(2, 1, 4));
    EXPECT_EQ(cell.getDurationParts(), (std::set<int>{2}));
}

TEST(StaffCell, SplitsDurationsIntoPowersOfTwo)
{
    const struct {
        Fraction duration;
        std::set<int> parts;
    } cases[] = {
        {Fraction(6, 0, 1), {1, 2}},        {Fraction(7, 0, 1), {0, 1, 2}}, {Fraction(1, 0, 1), {0}},
        {Fraction(0, 0, 1), {0}},           {Fraction(0, 1, 2), {1}},       {Fraction(1, 1, 2), {1}},
        {Fraction(2, 1, 2), {2}},           {Fraction(4, 1, 2), {3}},       {Fraction(-3, 0, 1), {0}},
        {Fraction(0x7FFFFFFF, 1, 2), {31}},  // the largest whole part still ends
    };
    // A whole duration splits into the exponents of its set bits, so 6 = 2^1 + 2^2 gives {1,2}.
    // Zero and negative durations give {0}. A duration with a fraction gives a single part: the
    // bit length of the whole part, but at least 1. So 4 1/2 gives {3} and 0 1/2 gives {1}.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration.whole() << " " << c.duration.numerator() << "/"
                                        << c.duration.denominator());
        Cell cell;
        cell.setDurationFraction(c.duration);
        EXPECT_EQ(cell.getDurationParts(), c.parts);
    }
}

TEST(StaffCell, KeysHashWithFnv1a)
{
    Cell cell;
    cell.setKey("");
    // With no bytes mixed in, the hash is the 32-bit FNV offset basis itself.
    EXPECT_EQ(cell.getKeyHash(), 2166136261u);
    cell.setKey("a");
    EXPECT_EQ(cell.getKeyHash(), 0xE40C292Cu);
    EXPECT_EQ(cell.getKey(), "a");
}

TEST(StaffCell, AddChildTakesTheChildUnderItsKey)
{
    Cell parent;
    // A null child is refused and nothing is stored.
    EXPECT_FALSE(parent.addChild(nullptr, "x"));
    auto child = makeCell(21);
    // The raw pointer is taken before the move, because `child` is empty afterwards while the
    // parent now owns the cell.
    const Cell* added = child.get();
    EXPECT_TRUE(parent.addChild(std::move(child), "head"));
    EXPECT_TRUE(parent.hasChild(added));
    EXPECT_EQ(added->getKey(), "head");
    EXPECT_EQ(parent.getChildren().size(), 1u);
}

TEST(StaffCell, RemovalsDestroyExactlyTheChosenSubtree)
{
    int destroyed = 0;
    // `parent` is declared after `destroyed`, so the probes it still owns at the end of the test
    // increment a live counter.
    Cell parent;
    auto first = std::make_unique<ProbeCell>(destroyed);
    first->addChild(std::make_unique<ProbeCell>(destroyed), "inner");
    const Cell* firstCell = first.get();
    parent.addChild(std::move(first), "shared");
    auto second = std::make_unique<ProbeCell>(destroyed);
    const Cell* secondCell = second.get();
    parent.addChild(std::move(second), "shared");
    parent.addChild(std::make_unique<ProbeCell>(destroyed), "other");

    parent.removeChildByKey("missing");
    Cell stranger;
    parent.removeChild(&stranger);
    // Removing an absent key or a cell that is not a child is a no-op and frees nothing.
    EXPECT_EQ(destroyed, 0);

    parent.removeChildByKey("shared");  // only the first of two with that key, with its child
    // Two destructions: the first "shared" probe and the "inner" probe it owned.
    EXPECT_EQ(destroyed, 2);
    EXPECT_FALSE(parent.hasChild(firstCell));
    EXPECT_TRUE(parent.hasChild(secondCell));

    parent.removeChild(secondCell);
    EXPECT_EQ(destroyed, 3);
    parent.removeAllChildren();
    // The fourth destruction is the "other" probe.
    EXPECT_EQ(destroyed, 4);
    EXPECT_TRUE(parent.getChildren().empty());
}

TEST(StaffCell, CountKindAtCountsOnlyCellsBelow)
{
    auto column = makeCell(21, 480);
    auto chord = makeCell(30, 480);
    chord->addChild(makeCell(21, 480), "");
    chord->addChild(makeCell(21, 480), "");
    chord->addChild(makeCell(21, 960), "");
    column->addChild(std::move(chord), "");
    column->addChild(makeCell(21, 480), "");
    // Cells of the kind at that tick are counted at every depth, but the column itself is not,
    // even though it is also kind 21 at 480. That gives two heads in the chord plus one direct
    // child; the head at 960 is left out.
    EXPECT_EQ(column->countKindAt(21, 480), 3);
    // The chord is a child, so it counts once for kind 30.
    EXPECT_EQ(column->countKindAt(30, 480), 1);
    EXPECT_EQ(column->countKindAt(21, 0), 0);
}

TEST(StaffCell, OrdersByFractionsTicksKindSubIdThenUnsignedValues)
{
    using Change = std::function<void(Cell&)>;
    // Each change makes the second cell greater than the first in one field, while an earlier
    // field would say otherwise if the order were wrong.
    const struct {
        // Each `smaller` change also sets a later field to 9. That later field would put the first
        // cell ahead if the comparison looked at it before the field under test.
        const char* field;
        Change smaller;
        Change greater;
    } cases[] = {
        {"start fraction",
         [](Cell& c) {
             c.setStartFraction(Fraction(0, 1, 2));
             c.setStartTick(9);
         },
         [](Cell& c) { c.setStartFraction(Fraction(0, 2, 3)); }},
        {"end fraction",
         [](Cell& c) {
             c.setEndFraction(Fraction(1, 0, 1));
             c.setKind(9);
         },
         [](Cell& c) { c.setEndFraction(Fraction(2, 0, 1)); }},
        {"start tick",
         [](Cell& c) {
             c.setStartTick(-5);
             c.setEndTick(9);
         },
         [](Cell& c) { c.setStartTick(3); }},
        {"end tick",
         [](Cell& c) {
             c.setEndTick(3);
             c.setKind(9);
         },
         [](Cell& c) { c.setEndTick(4); }},
        {"kind",
         [](Cell& c) {
             c.setKind(2);
             c.setSubId(9);
         },
         [](Cell& c) { c.setKind(3); }},
        {"sub id",
         [](Cell& c) {
             c.setSubId(1);
             c.setValue3(9);
         },
         [](Cell& c) { c.setSubId(2); }},
        {"value3 unsigned",
         [](Cell& c) {
             c.setValue3(1);
             c.setValue2(9);
         },
         [](Cell& c) { c.setValue3(-1); }},
        {"value2 unsigned", [](Cell& c) { c.setValue2(7); }, [](Cell& c) { c.setValue2(-7); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        Cell a;
        Cell b;
        c.smaller(a);
        c.greater(b);
        // lessThan is called through `a` but compares its two arguments, and orderBefore has to
        // agree with it.
        EXPECT_TRUE(a.lessThan(a, b));
        EXPECT_FALSE(a.lessThan(b, a));
        EXPECT_TRUE(a.orderBefore(a, b));
    }
    Cell a;
    Cell b;
    // Two default cells are equivalent: neither is less, as a strict weak order requires.
    EXPECT_FALSE(a.lessThan(a, b));
    EXPECT_FALSE(a.lessThan(b, a));
}

}  // namespace
