#include "shell/text_convert.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/text_keys.h"

using namespace std::string_literals;

// Texts the update chain sends to the launcher in code page 936, and the text keys whose
// apostrophe code page 936 stores as two bytes.
TEST(TextConversions, RoundTripTheChineseTextsThroughCodePage936)
{
    const std::string texts[] = {
        "\xE7\x94\xB1\xE4\xBA\x8E\xE7\xBD\x91\xE7\xBB\x9C\xE5\x8E\x9F\xE5\x9B\xA0\xEF\xBC\x8C\xE6\x82\xA8\xE4\xB8"
        "\x8B\xE8\xBD\xBD\xE7\x9A\x84\n\xE5\xAE\x89\xE8\xA3\x85\xE6\x96\x87\xE4\xBB\xB6\xE5\xB7\xB2\xE6\x8D\x9F\xE5"
        "\x9D\x8F\xEF\xBC\x8C\xE8\xAF\xB7\xE5\xB0\x9D\xE8\xAF\x95\n\xE9\x87\x8D\xE6\x96\xB0\xE4\xB8\x8B\xE8\xBD\xBD",
        "\xE8\xAF\xB7\xE6\xB1\x82\xE8\xBD\xAF\xE4\xBB\xB6\xE4\xBF\xA1\xE6\x81\xAF\xE5\xA4\xB1\xE8\xB4\xA5",  // 请求软件信息失败
        "\xE6\x8F\x90\xE7\xA4\xBA\xE5\xBC\x82\xE5\xB8\xB8\xEF\xBC\x88"
        "11a\xEF\xBC\x89",  // 提示异常（11a）
        "\xE6\xA0\xA1\xE9\xAA\x8C\xE5\xA4\xB1\xE8\xB4\xA5\xEF\xBC\x8C\xE9\x94\x99\xE8\xAF\xAF\xE7\xA0\x81\xEF\xBC\x9A",
        kKeySchoolDoesntExist,
        kKeyUserDoesntExist,
        kKeySongDoesntExist,
    };
    for (const std::string& text : texts) {
        const std::string cp936 = os::utf8ToCp936(text);
        EXPECT_EQ(cp936.find('?'), std::string::npos) << text;  // every character has a CP936 form
        EXPECT_EQ(os::cp936ToUtf8(cp936), text);
    }
    EXPECT_EQ(os::utf8ToCp936(kKeyUserDoesntExist), "key_User_doesn\xA1\xAFt_exist");
    // 请求软件信息失败 as the launcher receives it.
    EXPECT_EQ(os::utf8ToCp936(texts[1]), "\xC7\xEB\xC7\xF3\xC8\xED\xBC\xFE\xD0\xC5\xCF\xA2\xCA\xA7\xB0\xDC");
}

TEST(TextConversions, KeepThePagesNamesForTheWideAndAnsiConversions)
{
    const std::string name = "\xE5\xB0\x8F\xE6\x98\x8E";  // 小明
    EXPECT_EQ(utf8ToWide(name), L"\u5C0F\u660E");
    EXPECT_EQ(wideToUtf8(L"\u5C0F\u660E"), name);
    EXPECT_EQ(utf8ToAnsi(name), name);
    EXPECT_EQ(ansiToUtf8(name), name);
    EXPECT_EQ(utf8ToWide(""), L"");
    EXPECT_EQ(utf8ToWide("ab\0cd"s), L"ab");
    EXPECT_EQ(utf8ToWide("\xE5\xB0"), L"\uFFFD");
}
