/*
 * Checks how product names map to editions and server folders, and how the network settings file
 * is read.
 */
#include "upgrader/update_endpoints.h"

#include "tests/support/temp_folder/temp_folder.h"

#include <gtest/gtest.h>

TEST(Editions, MapNamesToIndexAndCodeWithUnknownNamesAsTheFirst)
{
    struct Case {
        const char* name;
        int index;
        const char* code;
    };
    const Case cases[] = {
        {"KV_Beat_Junior", 0, "KVPK-BT-JR"}, {"KV_Beat_Senior_EN", 1, "KVPK-BT-SR-ST"},
        {"KV_Keys_Junior", 2, "KVPK-KY-JR"}, {"KV_Keys_Senior_EN", 3, "KVPK-KY-SR-ST"},
        {"KV_Stage", 4, "KV_Stage"},         {"KV_Keyplay", 5, "KV_Keyplay"},
        {"KV_Keyplay_EN", 5, "KV_Keyplay"},  {"Foo", 0, "KVPK-BT-JR"},
        {"kv_keyplay", 0, "KVPK-BT-JR"},
    };
    const UpdateEndpoints endpoints = UpdateEndpoints::fromBases("http://c", "http://u");
    for (const Case& c : cases) {
        const Edition edition = editionFor(c.name);
        EXPECT_EQ(edition.index, c.index) << c.name;
        EXPECT_EQ(edition.code, c.code) << c.name;
    }
    // Edition 5's folder plus its code gives the version list address the engine fetches.
    EXPECT_EQ(editionFolder(endpoints, 5) + editionFor("KV_Keyplay").code + ".json",
              "http://u/KV_Keyplay/KV_Keyplay.json");
    EXPECT_EQ(editionFolder(endpoints, 3), "http://u/KV_Keys/");
    EXPECT_EQ(editionFolder(endpoints, 4), "http://u/KV_Stage/");
    EXPECT_EQ(editionFolder(endpoints, 1), "http://u/KV_Beat/");
    EXPECT_EQ(endpoints.networkTestFile, "http://u/KV_Beat/KVPK-BT-JR.json");
    EXPECT_EQ(endpoints.coursePackage, "http://c/kovaro/update/coursePackage");
}

TEST(NetworkConfig, ReadsOnlyAnObjectOnTheFirstLine)
{
    const TempFolder folder;
    // Only the first line is parsed, so the text after the line break is ignored.
    const std::string path = folder.write("network.json", "{\"UPDATE_URL\":\"http://127.0.0.1:9\"}\nignored");
    const auto read = readNetworkConfig(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->keyplayFolder, "http://127.0.0.1:9/KV_Keyplay/");
    EXPECT_EQ(read->coursePackage, "/kovaro/update/coursePackage");  // a missing key counts as ""

    // An object split over two lines is refused because the first line alone is not a complete
    // object.
    EXPECT_FALSE(readNetworkConfig(folder.write("split.json", "{\"UPDATE_URL\":\n\"http://x\"}")));
    EXPECT_FALSE(readNetworkConfig(folder.write("text.json", "not json")));
    EXPECT_FALSE(readNetworkConfig(folder.path() + "missing.json"));
}
