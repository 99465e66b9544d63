/*
 * Checks the JSON helpers. parseJson builds a JsonDocument, and typed getters read a named member.
 * The getters give their absent value (-1, "", 0.0, an unparsed document or an empty list) when
 * the member is missing, has another type, or the text is no JSON object. Names are compared with
 * case and in full, and the first member of a name wins, except that jsonGetArrayItems gathers
 * every array of that name. jsonGetObject returns a member as a document of its own that the same
 * getters read. JsonBody writes request bodies that parseJson reads back unchanged.
 */
#include "shell/json_helpers.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

// One answer holds a member of each JSON type and is shared by the first two tests. "big" is 2^32,
// past any 32-bit int.
const char* const kAnswer =
    R"({"code":0,"message":"ok","tokenId":"t-1","big":4294967296,"rate":0.75,"count":3,)"
    R"("returnData":{"data":[1,{"a":"b"},"x"]},"flag":true,"nothing":null,"list":[1,2]})";

}  // namespace

TEST(JsonGetters, ReadMembersOfTheirOwnType)
{
    const JsonDocument answer = parseJson(kAnswer);
    ASSERT_TRUE(answer.isParsed());
    EXPECT_EQ(jsonGetInt(answer, "code"), 0);
    EXPECT_EQ(jsonGetInt(answer, "count"), 3);
    EXPECT_EQ(jsonGetString(answer, "message"), "ok");
    EXPECT_DOUBLE_EQ(jsonGetDouble(answer, "rate"), 0.75);
    EXPECT_DOUBLE_EQ(jsonGetDouble(answer, "count"), 3.0);
    // jsonGetDouble also takes integers, including one beyond the 32-bit range.
    EXPECT_DOUBLE_EQ(jsonGetDouble(answer, "big"), 4294967296.0);
    const JsonDocument returnData = jsonGetObject(answer, "returnData");
    ASSERT_TRUE(returnData.isParsed());
    // Items come back as compact JSON text: a number bare, an object with its braces, a string
    // with its quotes.
    EXPECT_EQ(jsonGetArrayItems(returnData, "data"),
              (std::vector<std::string>{"1", R"({"a":"b"})", R"("x")"}));
}

// A server or a course page can send any type under any name: the getter gives its
// absent value instead of reading the member as something it is not.
TEST(JsonGetters, GiveTheAbsentValueForMissingAndWrongTypedMembers)
{
    const JsonDocument answer = parseJson(kAnswer);
    for (const std::string name :
         {"absent", "message", "rate", "big", "returnData", "flag", "nothing", "list"}) {
        // jsonGetInt gives -1 for a double, for an integer too big for int such as "big", and for
        // every non-number.
        EXPECT_EQ(jsonGetInt(answer, name), -1) << name;
    }
    for (const std::string name : {"absent", "code", "rate", "returnData", "flag", "nothing", "list"}) {
        // Only strings read as text. A number is never turned into its digits.
        EXPECT_EQ(jsonGetString(answer, name), "") << name;
    }
    for (const std::string name : {"absent", "message", "code", "flag", "nothing", "list"}) {
        EXPECT_FALSE(jsonGetObject(answer, name).isParsed()) << name;
    }
    for (const std::string name : {"absent", "message", "returnData", "flag", "nothing", "list"}) {
        EXPECT_EQ(jsonGetDouble(answer, name), 0.0) << name;
    }
    for (const std::string name : {"absent", "message", "code", "returnData", "nothing"}) {
        // Any member that is not an array, null included, yields no items.
        EXPECT_TRUE(jsonGetArrayItems(answer, name).empty()) << name;
    }
}

TEST(JsonGetters, GiveTheAbsentValueForTextThatIsNoObject)
{
    // Each text fails in its own way: empty, cut short, not JSON at all, valid JSON whose root is
    // an array, a number or a string, an object followed by more text, and 300 levels of nesting.
    const std::string texts[] = {"",
                                 "{",
                                 R"({"code":)",
                                 "not json",
                                 "[1,2]",
                                 "42",
                                 R"("code")",
                                 R"({"code":0} trailing)",
                                 std::string(300, '[') + std::string(300, ']')};
    for (const std::string& text : texts) {
        const JsonDocument document = parseJson(text);
        EXPECT_EQ(jsonGetInt(document, "code"), -1) << text;
        EXPECT_EQ(jsonGetString(document, "code"), "") << text;
        EXPECT_FALSE(jsonGetObject(document, "code").isParsed()) << text;
        EXPECT_EQ(jsonGetDouble(document, "code"), 0.0) << text;
        EXPECT_TRUE(jsonGetArrayItems(document, "code").empty()) << text;
    }
}

TEST(JsonGetters, CountNestingOnlyOutsideTexts)
{
    // These 300 brackets sit inside a string, so they must not count toward the nesting limit that
    // rejected the 300-deep array above.
    const JsonDocument document = parseJson(R"({"s":"\"[)" + std::string(300, '[') + R"(","n":1})");
    EXPECT_EQ(jsonGetInt(document, "n"), 1);
    // 256 levels still parse, so the limit lies between 256 and 300.
    EXPECT_TRUE(parseJson(std::string(256, '[') + std::string(256, ']')).isParsed());
}

TEST(JsonGetters, TakeTheFirstMemberOfANameAndCompareNamesWithTheirCase)
{
    // With duplicate names the first member wins. When the first has the wrong type, the getter
    // gives -1 rather than falling through to the later 5.
    EXPECT_EQ(jsonGetInt(parseJson(R"({"code":0,"code":5})"), "code"), 0);
    EXPECT_EQ(jsonGetInt(parseJson(R"({"code":"0","code":5})"), "code"), -1);
    // "Message" does not match "message".
    EXPECT_EQ(jsonGetString(parseJson(R"({"Message":"hi"})"), "message"), "");
}

TEST(JsonGetters, ReadWholeTextsAndNamesEscapedZeroCharactersIncluded)
{
    // Cut at the zero, "token\u0000garbage" would pass for "token".
    EXPECT_EQ(jsonGetString(parseJson(R"({"s":"ab\u0000cd"})"), "s"), std::string("ab\0cd", 5));
    // A name with an escaped zero is a different name, not its prefix "s".
    EXPECT_EQ(jsonGetString(parseJson(R"({"s\u0000x":"no"})"), "s"), "");
    EXPECT_EQ(jsonGetInt(parseJson(R"({"code\u0000x":0})"), "code"), -1);
    EXPECT_EQ(jsonGetString(parseJson(R"({"s":"\u4e2d"})"), "s"), "\xE4\xB8\xAD");
}

TEST(JsonGetters, ReadObjectsInsideADocumentLikeDocuments)
{
    const JsonDocument answer =
        parseJson(R"({"data":[{"book":2,"type":"teach","type":"x"},[1],{"book":"2"}]})");
    // The getters also take a rapidjson::Value, such as an array item. An item that is not an
    // object gives the absent value.
    const rapidjson::Value& songs = answer.document["data"];
    EXPECT_EQ(jsonGetInt(songs[0], "book"), 2);
    EXPECT_EQ(jsonGetString(songs[0], "type"), "teach");
    EXPECT_EQ(jsonGetInt(songs[1], "book"), -1);
    EXPECT_EQ(jsonGetString(songs[1], "type"), "");
    // A string "2" is not read as the number 2.
    EXPECT_EQ(jsonGetInt(songs[2], "book"), -1);
}

TEST(JsonGetObject, GivesTheMemberAsADocumentOfItsOwn)
{
    const JsonDocument returnData =
        jsonGetObject(parseJson(R"({"returnData":{"data":[1,2],"n":7}})"), "returnData");
    ASSERT_TRUE(returnData.isParsed());
    EXPECT_EQ(jsonGetInt(returnData, "n"), 7);
    EXPECT_EQ(jsonGetArrayItems(returnData, "data"), (std::vector<std::string>{"1", "2"}));
    // A missing member gives an unparsed document, not an empty one.
    EXPECT_FALSE(jsonGetObject(returnData, "missing").isParsed());
}

TEST(JsonGetArrayItems, CollectsEveryArrayMemberOfTheNameInOrder)
{
    // The string member between the two arrays is skipped. The items of both arrays are joined in
    // document order.
    const JsonDocument document = parseJson(R"({"data":[1],"data":"skip","data":[[2,3],{"k":null}]})");
    EXPECT_EQ(jsonGetArrayItems(document, "data"), (std::vector<std::string>{"1", "[2,3]", R"({"k":null})"}));
}

TEST(JsonBody, WritesMembersInTheOrderAddedWithoutWhiteSpace)
{
    JsonBody body;
    // An empty body still writes its braces.
    EXPECT_EQ(body.toString(), "{}");
    body.addString("userName", "kid@example.org");
    body.addString("password", "5f933566e6a228758725650790720349");
    body.addString("platformType", "PC.DIZOZ.");
    // addString only appends, so a repeated name appears twice in the output.
    body.addString("userName", "again");
    EXPECT_EQ(body.toString(),
              R"({"userName":"kid@example.org","password":"5f4dcc3b5aa765d61d8327deb882cf99",)"
              R"("platformType":"PC.DIZOZ.","userName":"again"})");
}

TEST(JsonBody, EscapesWhatJsonNeedsAndPassesUtf8Through)
{
    JsonBody body;
    // Quote, backslash and newline are escaped. The UTF-8 bytes before the space pass through
    // unchanged.
    body.addString("realName", "\xE5\xB0\x8F\xE6\x98\x8E \"Ming\"\\\n");
    body.addString("z"s, "a\0b"s);
    const std::string text = body.toString();
    EXPECT_EQ(text, "{\"realName\":\"\xE5\xB0\x8F\xE6\x98\x8E \\\"Ming\\\"\\\\\\n\",\"z\":\"a\\u0000b\"}");
    // Reading the body back gives the original text, so the writer and the getters agree.
    EXPECT_EQ(jsonGetString(parseJson(text), "realName"), "\xE5\xB0\x8F\xE6\x98\x8E \"Ming\"\\\n");
}
