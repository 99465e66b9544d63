/*
 * Checks the base64 helpers both ways: each plain/encoded pair must encode exactly and decode back
 * to the same bytes. Decoding skips line breaks and accepts missing padding, and malformed text
 * gives a result that tests false.
 */
#include <gtest/gtest.h>

#include "platform/stage/base64.h"

using namespace stage;

TEST(Base64, EncodesAndDecodesTheRfcExamples)
{
    const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : cases) {
        const std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
        EXPECT_EQ(base64Encode(bytes), encoded);
        EXPECT_EQ(base64Decode(encoded), bytes) << encoded;
    }
    // The CR LF between the two four-letter groups is skipped, not refused.
    EXPECT_EQ(base64Decode("Zm9v\r\nYmFy"), (std::vector<std::uint8_t>{'f', 'o', 'o', 'b', 'a', 'r'}));
    EXPECT_EQ(base64Decode("Zg"), (std::vector<std::uint8_t>{'f'}));  // padding left out
}

TEST(Base64, RefusesForeignLettersAndBrokenPadding)
{
    // Each string breaks one rule: a letter outside the alphabet, a lone leftover letter, data
    // after padding, too much padding, padding in front, or a five-letter tail.
    for (const char* text : {"Zm9v!", "Z", "Zg=a", "Zg===", "=Zg", "Zm9vY"})
        EXPECT_FALSE(base64Decode(text)) << text;
}
