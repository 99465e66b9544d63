#include "music/fraction.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct Parts {
    int whole;
    int numerator;
    int denominator;
};

void expectParts(const Fraction& fraction, Parts parts)
{
    EXPECT_EQ(fraction.whole(), parts.whole);
    EXPECT_EQ(fraction.numerator(), parts.numerator);
    EXPECT_EQ(fraction.denominator(), parts.denominator);
}

TEST(Fraction, NormalisesOnConstruction)
{
    const struct {
        Parts given;
        Parts expected;
    } cases[] = {
        {{1, 5, 4}, {2, 1, 4}},  // whole units move out of the numerator
        {{0, 6, 8}, {0, 3, 4}},  // reduced
        {{3, 0, 7}, {3, 0, 1}},  // a zero numerator ends with denominator 1
        {{5, 1, 0}, {0, 0, 1}},  // a zero denominator gives zero, whatever else
        // Truncating division and Euclid on signed remainders decide where a sign ends up.
        {{0, -7, 2}, {-3, 1, -2}},
        {{0, 3, -4}, {0, -3, 4}},
        {{0, INT_MIN, -1}, {INT_MIN, 0, 1}},  // the one quotient that overflows wraps
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.given.whole << " " << c.given.numerator << "/" << c.given.denominator);
        expectParts(Fraction(c.given.whole, c.given.numerator, c.given.denominator), c.expected);
    }
    expectParts(Fraction(), {0, 0, 1});
}

TEST(Fraction, LessComparesWholePartThenCrossProducts)
{
    const Fraction comparer;
    EXPECT_TRUE(comparer.less(Fraction(1, 1, 2), Fraction(1, 2, 3)));
    EXPECT_FALSE(comparer.less(Fraction(1, 2, 3), Fraction(1, 1, 2)));
    EXPECT_FALSE(comparer.less(Fraction(2, 0, 1), Fraction(1, 3, 4)));
    EXPECT_FALSE(comparer.less(Fraction(1, 3, 4), Fraction(1, 3, 4)));
    // 2 * 2^30 does not fit in 32 bits: the comparison must still be right.
    EXPECT_TRUE(comparer.less(Fraction(0, 1, 2), Fraction(0, 1 << 30, (1 << 30) + 1)));
}

TEST(Fraction, SumAndDifferenceFollowTheCellFormulas)
{
    EXPECT_EQ(Fraction::sum(Fraction(1, 1, 4), Fraction(0, 3, 4)), Fraction(2, 0, 1));
    EXPECT_EQ(Fraction::difference(Fraction(3, 1, 2), Fraction(1, 1, 4)), Fraction(2, 1, 4));
    EXPECT_EQ(Fraction::difference(Fraction(1, 0, 1), Fraction(2, 1, 2)), Fraction(0, -3, 2));
}

}  // namespace
