/*
 * Checks the test writer's encodings that the reader tests rely on: variable-length quantities,
 * decimal rounding, and the file and section heads.
 */
#include "tests/support/kova_writer/kova_writer.h"

#include <gtest/gtest.h>

namespace {

using kovawriter::Bytes;
using kovawriter::Decimal;

TEST(KovaWriter, EncodesVariableLengthQuantitiesMostSignificantFirst)
{
    // Seven bits per byte, high groups first, with 0x80 set on all but the last byte: 480 = 3 ×
    // 128 + 96 gives 0x83 0x60.
    const struct {
        std::uint64_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {480, {0x83, 0x60}},
        {0xFFFFFFFFu, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        Bytes out;
        kovawriter::appendVarLen(out, c.value);
        EXPECT_EQ(out, c.bytes) << c.value;
    }
}

TEST(KovaWriter, RoundsDecimalsToWhatTheFormatHolds)
{
    // A decimal is a sign, the integer part and the digits after the point as an integer, so
    // 12.3456 keeps digits 3456 and 0.5 has digits 5.
    const struct {
        double value;
        bool negative;
        std::uint64_t integer;
        std::uint64_t digits;
    } cases[] = {
        {-3.25, true, 3, 25},
        {0.5, false, 0, 5},
        {12.3456, false, 12, 3456},
        {7.0, false, 7, 0},
        {0.05, false, 0, 1},  // nothing between 0 and .1 can be written: the nearer
                              // end
        {0.04, false, 0, 0},
        {-0.00001, false, 0, 0},  // rounds to zero, written without a sign
        {2.99999, false, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const Decimal decimal = Decimal::nearest(c.value);
        EXPECT_EQ(decimal.negative, c.negative);
        EXPECT_EQ(decimal.integer, c.integer);
        EXPECT_EQ(decimal.digits, c.digits);
    }
    EXPECT_DOUBLE_EQ((Decimal{true, 3, 25}.value()), -3.25);
}

TEST(KovaWriter, WritesTheFileAndSectionHeads)
{
    const Bytes file = kovawriter::encodeFile({kovawriter::Section().raw({0xAB})});
    const Bytes expected = {'K', 'V', 'T', 0, 0, 0, 0, 0, 0, 1, 'K', 'V', 'S', 0, 0, 0, 0, 0, 0, 0, 1, 0xAB};
    EXPECT_EQ(file, expected);
    // 256 sections throw std::length_error; the expected bytes show a one-section file ending its
    // header with a count of 1.
    EXPECT_THROW((void)kovawriter::encodeFile(std::vector<kovawriter::Section>(256)), std::length_error);
}

}  // namespace
