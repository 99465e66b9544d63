/*
 * Checks the os text conversions between UTF-8, wide strings, the platform's ANSI form and code
 * page 936, together with utf8CharacterLength, which must step through UTF-8 the same way
 * utf8ToWide decodes it. Ill-formed input is never dropped. Each bad part becomes U+FFFD in wide
 * text or UTF-8 output, or "?" in code page 936 output, and the characters around it are kept.
 */
#include "platform/os/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {
// "提示" (notice) and "网络连接失败" (network connection failed): texts the update chain
// sends to the launcher in code page 936.
const std::string kNoticeUtf8 = "\xE6\x8F\x90\xE7\xA4\xBA";
const std::string kNoticeCp936 = "\xCC\xE1\xCA\xBE";
const std::string kFailedUtf8 = "\xE7\xBD\x91\xE7\xBB\x9C\xE8\xBF\x9E\xE6\x8E\xA5\xE5\xA4\xB1\xE8\xB4\xA5";
}  // namespace

TEST(Utf8ToWide, DecodesOneToFourByteCharacters)
{
    EXPECT_EQ(os::utf8ToWide(""), L"");
    EXPECT_EQ(os::utf8ToWide("A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x8E\xB9"), L"A\u00E9\u4E2D\U0001F3B9");
}

TEST(Utf8ToWide, EndsAtTheFirstZeroByte)
{
    // The s suffix builds a std::string that keeps the zero byte, so stopping there is the
    // function's own doing.
    EXPECT_EQ(os::utf8ToWide("ab\0cd"s), L"ab");
}

TEST(Utf8ToWide, ReplacesEachIllFormedSubsequenceOnce)
{
    struct Case {
        std::string input;
        std::wstring expected;
    };
    // A cut-off sequence whose bytes could still start a valid character gives one replacement,
    // while bytes that can never form one give a replacement each.
    const Case cases[] = {
        {"a\x80z", L"a\uFFFDz"},                            // stray continuation byte
        {"a\xE4\xB8z", L"a\uFFFDz"},                        // truncated three-byte sequence
        {"\xE4\xB8", L"\uFFFD"},                            // truncated at the end
        {"\xC0\xAF", L"\uFFFD\uFFFD"},                      // overlong "/"
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},            // UTF-16 surrogate
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xFF\xFE", L"\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::utf8ToWide(c.input), c.expected) << c.input;
    }
}

TEST(Utf8CharacterLength, StepsThroughATextAsUtf8ToWideDecodesIt)
{
    // Every character, well-formed or not, is one step; a broken one never swallows the
    // character after it.
    const std::string texts[] = {
        "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x8E\xB9",
        "a\x80z",
        "a\xE4\xB8z",
        "\xE4\xB8",
        "\xC0\xAF",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xFF\xFE",
        "\xF0\x9F\x8E",
    };
    for (const std::string& text : texts) {
        // steps counts how many times utf8CharacterLength advances before the end; it must match
        // the number of wide characters that utf8ToWide decodes.
        std::size_t steps = 0;
        for (std::size_t position = 0; position < text.size();
             position += os::utf8CharacterLength(text, position)) {
            ++steps;
        }
        EXPECT_EQ(steps, os::utf8ToWide(text).size()) << text;
    }
    // From position 1 the cut-off sequence covers its two bytes and stops before "z" instead of
    // taking three.
    EXPECT_EQ(os::utf8CharacterLength("a\xE4\xB8z", 1), 2u);
}

TEST(WideToUtf8, EncodesChineseCharactersInThreeBytesEach)
{
    EXPECT_EQ(os::wideToUtf8(L"\u4E2D\u6587"), "\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(os::wideToUtf8(L""), "");
}

TEST(WideToUtf8, ReplacesSurrogatesAndValuesBeyondUnicode)
{
    std::wstring wide = L"a";
    // 0xD800 is a surrogate and 0x110000 lies past the last code point; each becomes one
    // replacement, three bytes in UTF-8.
    wide += static_cast<wchar_t>(0xD800);
    wide += static_cast<wchar_t>(0x110000);
    EXPECT_EQ(os::wideToUtf8(wide), "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(WideToUtf8, EndsAtTheFirstZeroCharacterAndRoundTripsWithUtf8ToWide)
{
    EXPECT_EQ(os::wideToUtf8(L"ab\0cd"s), "ab");
    const std::string text = "KV_Keyplay \xE4\xB8\xAD\xF0\x9F\x8E\xB9 \xE2\x80\x99";
    // Valid UTF-8 converted to wide text and back gives the same bytes.
    EXPECT_EQ(os::wideToUtf8(os::utf8ToWide(text)), text);
}

TEST(AnsiText, IsUtf8AndPassesUnchanged)
{
    const std::string name = "res/Song/\xE5\xB0\x8F\xE6\x98\x9F\xE6\x98\x9F.mid";
    // On this platform the ANSI form is UTF-8 itself, so both directions return their input
    // unchanged.
    EXPECT_EQ(os::utf8ToAnsi(name), name);
    EXPECT_EQ(os::ansiToUtf8(name), name);
}

TEST(Cp936, ConvertsChineseTextsBothWays)
{
    EXPECT_EQ(os::utf8ToCp936(kNoticeUtf8), kNoticeCp936);
    EXPECT_EQ(os::cp936ToUtf8(kNoticeCp936), kNoticeUtf8);
    EXPECT_EQ(os::cp936ToUtf8(os::utf8ToCp936(kFailedUtf8)), kFailedUtf8);
    // ASCII text is the same in both encodings.
    EXPECT_EQ(os::utf8ToCp936("Error: 404"), "Error: 404");
}

TEST(Cp936, StoresTheRightSingleQuotationMarkAsA1AF)
{
    EXPECT_EQ(os::utf8ToCp936("doesn\xE2\x80\x99t"), "doesn\xA1\xAFt");
    EXPECT_EQ(os::cp936ToUtf8("doesn\xA1\xAFt"), "doesn\xE2\x80\x99t");
}

TEST(Cp936, ReplacesWhatCannotBeConvertedAndKeepsTheRest)
{
    // U+1F3B9 has no code page 936 form; "\x80" is no UTF-8.
    EXPECT_EQ(os::utf8ToCp936("a\xF0\x9F\x8E\xB9"
                              "b\x80"
                              "c"),
              "a?b?c");
    // 0xFF starts no character; a lead byte cut off at the end is replaced too.
    EXPECT_EQ(os::cp936ToUtf8("a\xFF"
                              "b\xCC"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    // Unlike utf8ToWide, cp936ToUtf8 carries a zero byte through instead of stopping at it.
    EXPECT_EQ(os::cp936ToUtf8("x\0y"s), "x\0y"s);
}

TEST(Cp936, ConvertsLongTextsBeyondOneBuffer)
{
    std::string utf8;
    std::string cp936;
    // Each repeat adds the text and one byte that cannot be converted, so the expected output has
    // a "?" after every copy.
    for (int repeat = 0; repeat < 500; ++repeat) {
        utf8 += kNoticeUtf8 + "\xFF";
        cp936 += kNoticeCp936 + "?";
    }
    EXPECT_EQ(os::utf8ToCp936(utf8), cp936);
}
