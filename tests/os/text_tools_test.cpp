/*
 * Checks trimmed and trimmedEnd on views, including text that is all blanks or empty, and
 * trimmedEnd given its own set of characters to drop.
 */
#include "platform/os/text_tools.h"

#include <gtest/gtest.h>

TEST(Trimmed, DropsBlanksOnBothSidesOrOnlyAtTheEnd)
{
    struct Case {
        std::string_view text;
        std::string_view both;
        std::string_view end;
    };
    const Case cases[] = {
        {"  a b \t", "a b", "  a b"},
        {"a", "a", "a"},
        {" \t ", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::trimmed(c.text), c.both) << c.text;
        EXPECT_EQ(os::trimmedEnd(c.text), c.end) << c.text;
    }
    // Given only " " to drop, the tab before it stays.
    EXPECT_EQ(os::trimmedEnd("a\t ", " "), "a\t");
}
