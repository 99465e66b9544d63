// The checker must fail on the faults it is there to catch, or the layout tests prove nothing.
#include "tests/assets/layout_checker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Parses a JSON literal and records a failure that quotes the text when it does not parse, so a
// broken fixture shows up as such rather than as a wrong checker result.
rapidjson::Document parse(const char* text)
{
    rapidjson::Document document;
    document.Parse(text);
    EXPECT_FALSE(document.HasParseError()) << text;
    return document;
}

// Panel_1 holds two buttons, a Sprite with a child Particle, and a Node whose child "hidden" sits
// two levels below Panel_1, so direct-child lookups and "**" lookups give different answers.
constexpr const char* kScreen = R"({"size": [1920, 1080], "children": [
  {"type": "Layout", "name": "Panel_1", "children": [
    {"type": "Button", "name": "PianoKey1"}, {"type": "Button", "name": "PianoKey2"},
    {"type": "Sprite", "name": "bar", "children": [{"name": "Particle"}]},
    {"type": "Node", "name": "deep", "children": [{"type": "Text", "name": "hidden"}]}]}]})";

TEST(LayoutChecker, ExpandsOneNumberRange)
{
    // "{1..3}" becomes three paths in order, and a path without a range comes back alone.
    EXPECT_THAT(layout_check::expandRanges("Panel/Key{1..3}/tab"),
                ElementsAre("Panel/Key1/tab", "Panel/Key2/tab", "Panel/Key3/tab"));
    EXPECT_THAT(layout_check::expandRanges("Panel/Key"), ElementsAre("Panel/Key"));
}

TEST(LayoutChecker, FindsPathsOnlyWhereTheyAre)
{
    const auto screen = parse(kScreen);
    struct Case {
        const char* path;
        bool found;
    };
    // The false cases show that a plain segment matches only a direct child, and that paths start
    // at the screen's top-level children.
    for (const auto& [path, found] :
         {Case{"Panel_1/PianoKey2", true}, Case{"Panel_1/bar/Particle", true}, Case{"**/hidden", true},
          Case{"Panel_1/**/Particle", true}, Case{"Panel_1/hidden", false},  // not a direct child
          Case{"PianoKey1", false},                                          // one level too high
          Case{"Panel_1/PianoKey3", false}, Case{"**/nothing", false}}) {
        EXPECT_EQ(layout_check::findPath(screen, path) != nullptr, found) << path;
    }
}

TEST(LayoutChecker, ReportsMissingNodesAndWrongTypes)
{
    const auto screen = parse(kScreen);
    // Only PianoKey3, which is absent, and bar, which is a Sprite rather than a Widget, fail here.
    // The expected list shows that reports follow the order of the wanted keys after range
    // expansion.
    const auto wanted = parse(R"({"Panel_1/PianoKey{1..3}": "Button", "Panel_1/bar": "Widget",
                                "Panel_1": "Layout", "**/hidden": "Text",
                                "Panel_1/deep": "Node"})");
    EXPECT_THAT(layout_check::missingNodes(screen, wanted),
                ElementsAre("Panel_1/PianoKey3: missing", "Panel_1/bar: a Sprite, wanted Widget"));
}

TEST(LayoutChecker, ReportsUnknownKeysTypesAndTwinNames)
{
    const auto good = parse(kScreen);
    EXPECT_THAT(layout_check::formatProblems(good), IsEmpty());

    const auto bad = parse(R"({"timelines": {"animation1": [0, 9]}, "children": [
    {"type": "Sprite", "name": "a", "visable": false},
    {"type": "Sprite", "name": "a", "touchEnabled": true},
    {"type": "Slider", "name": "b"},
    {"type": "Text", "name": "c", "children": {"name": "d"}},
    {"type": "Layout", "name": "e", "timelines": {}}]})");
    // The count holds the checker's output on this tree to exactly six reports, so a report gained
    // or lost fails the test.
    EXPECT_THAT(layout_check::formatProblems(bad), SizeIs(6));
}

}  // namespace
