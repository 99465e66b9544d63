/*
 * Tests the byte-wise version ordering, the version-id check, and VersionManager, which keeps its
 * state files below res/Version/<name>/. buildUpdateList reads version.json and
 * VersionInfo/version_list.json, sets the installed and target versions, and writes the pending
 * versions to UpdateInfo/temp.json. firstPendingLink and dropFirstPending then walk that list. The
 * other methods read and write the download state, the remove list and the installed id. Tests
 * check that a failed write or a refused list leaves the files and the versions in memory
 * unchanged.
 */
#include "upgrader/version_manager.h"

#include "tests/support/temp_folder/temp_folder.h"
#include "upgrader/json_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

// All state files lie below this folder, relative to the manager's root folder.
const std::string kBase = "res/Version/KV_Keyplay/";

std::string versionList(std::initializer_list<const char*> ids)
{
    std::string text = "{\"update\":[";
    bool first = true;
    for (const char* id : ids) {
        text += std::string(first ? "" : ",") + "{\"updateJson\":{\"ID\":\"" + id + "\",\"Time\":\"t" + id +
            "\",\"Link\":\"http://h/" + id + "/update_list.json\",\"String\":\"s\"}}";
        first = false;
    }
    return text + "]}\n";
}

}  // namespace

TEST(VersionLess, ComparesAsBytesNotNumbers)
{
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    // versionLess compares bytes, so "1.0.10" is less than "1.0.9" because '1' comes before '9' at
    // the fifth byte. Equal ids count as less, and an empty id is less in both directions.
    // packageLess differs: equal ids are not less.
    const Case cases[] = {
        {"1.0.9", "1.0.10", false}, {"1.0.10", "1.0.9", true}, {"1.0.2", "1.0.2", true},
        {"1.0.2", "1.0.3", true},   {"1.0.3", "1.0.2", false}, {"", "1.0.0", true},
        {"1.0.0", "", true},        {"1.0", "1.0.0", true},    {"1.0.0", "1.0", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(versionLess(c.a, c.b), c.less) << c.a << " vs " << c.b;
    }
    EXPECT_TRUE(packageLess("1.0.10", "1.0.9"));
    EXPECT_FALSE(packageLess("1.0.2", "1.0.2"));
}

TEST(VersionIds, OnlySafeFileNamesPass)
{
    for (const char* id : {"1.0.2", "v2_beta-1", "A.b"}) {
        EXPECT_TRUE(isSafeVersionId(id)) << id;
    }
    // Refused ids include the empty id, any ".." part, slashes of either kind, a space, a trailing
    // newline and non-ASCII bytes.
    for (const char* id : {"", "..", "1..2", "../1.0.2", "a/b", "a\\b", "1.0 2", "1.0.2\n", "\xe7\x89\x88"}) {
        EXPECT_FALSE(isSafeVersionId(id)) << id;
    }
}

TEST(VersionManager, WithoutVersionFileInstallsTheDefaultAndListsEveryVersion)
{
    const TempFolder folder;
    // The list file is written after construction, yet buildUpdateList still sees it, so the list
    // is read when buildUpdateList runs.
    VersionManager versions(folder.path(), "", "KV_Keyplay");
    folder.write(kBase + "VersionInfo/version_list.json", versionList({"1.0.1", "1.0.2"}));

    EXPECT_TRUE(versions.buildUpdateList());
    // Without version.json, buildUpdateList writes the id 1.0.0 and uses it. Since 1.0.0 is not in
    // the list, every version stays pending.
    EXPECT_EQ(folder.read(kBase + "version.json"), "{\"id\":\"1.0.0\"}");
    EXPECT_EQ(versions.installedVersion(), "1.0.0");
    EXPECT_EQ(versions.targetVersion(), "1.0.2");
    // temp.json is rewritten with each entry's keys sorted (ID, Link, String, Time), not in the
    // order of the input.
    EXPECT_EQ(
        folder.read(kBase + "UpdateInfo/temp.json"),
        "{\"update\":[{\"updateJson\":{\"ID\":\"1.0.1\",\"Link\":\"http://h/1.0.1/update_list.json\",\"String\":"
        "\"s\",\"Time\":\"t1.0.1\"}},{\"updateJson\":{\"ID\":\"1.0.2\",\"Link\":\"http://h/1.0.2/"
        "update_list.json\",\"String\":\"s\",\"Time\":\"t1.0.2\"}}]}\n");
}

TEST(VersionManager, ListsTheVersionsAfterTheInstalledOneOldestFirst)
{
    const TempFolder folder;
    folder.write(kBase + "version.json", "{\"id\":\"1.0.1\"}");
    folder.write(kBase + "VersionInfo/version_list.json", versionList({"1.0.1", "1.0.2", "1.0.3"}));
    VersionManager versions(folder.path(), "", "KV_Keyplay");

    ASSERT_TRUE(versions.buildUpdateList());
    EXPECT_EQ(versions.targetVersion(), "1.0.3");
    // With 1.0.1 installed, 1.0.2 and 1.0.3 are pending, oldest first, and the target is the last
    // one listed.
    EXPECT_EQ(versions.firstPendingLink(), "http://h/1.0.2/update_list.json");
    EXPECT_TRUE(versions.dropFirstPending());
    EXPECT_EQ(versions.firstPendingLink(), "http://h/1.0.3/update_list.json");
    EXPECT_TRUE(versions.dropFirstPending());
    // Dropping the last pending entry empties temp.json, yet firstPendingLink keeps returning the
    // last link it read.
    EXPECT_EQ(folder.read(kBase + "UpdateInfo/temp.json"), "");
    EXPECT_EQ(versions.firstPendingLink(), "http://h/1.0.3/update_list.json");  // the last one read
}

TEST(VersionManager, WritesAnEmptyListWhenUpToDate)
{
    const TempFolder folder;
    folder.write(kBase + "version.json", "{\"id\":\"1.0.3\"}");
    folder.write(kBase + "VersionInfo/version_list.json", versionList({"1.0.1", "1.0.2", "1.0.3"}));
    folder.write(kBase + "UpdateInfo/temp.json", "stale");
    VersionManager versions(folder.path(), "", "KV_Keyplay");

    ASSERT_TRUE(versions.buildUpdateList());
    EXPECT_EQ(versions.installedVersion(), versions.targetVersion());
    // When up to date, the stale temp.json is replaced by an empty file.
    EXPECT_EQ(folder.read(kBase + "UpdateInfo/temp.json"), "");
}

TEST(VersionManager, RefusesAListWithUnsafeVersionIdsOrANonArray)
{
    // The three lists hold an id with ".." parts, an "update" that is an object instead of an
    // array, and an empty id. Each must fail without touching temp.json or setting a target.
    for (const std::string& list : {versionList({"1.0.1", "../../evil"}),
                                    std::string("{\"update\":{\"ID\":1}}"), versionList({"1.0.1", ""})}) {
        const TempFolder folder;
        folder.write(kBase + "version.json", "{\"id\":\"1.0.0\"}");
        folder.write(kBase + "VersionInfo/version_list.json", list);
        folder.write(kBase + "UpdateInfo/temp.json", "kept");
        VersionManager versions(folder.path(), "", "KV_Keyplay");
        EXPECT_FALSE(versions.buildUpdateList()) << list;
        EXPECT_EQ(folder.read(kBase + "UpdateInfo/temp.json"), "kept");
        EXPECT_EQ(versions.targetVersion(), "");
    }
}

TEST(VersionManager, InstalledVersionMissingFromTheListLeavesEveryVersionWaiting)
{
    const TempFolder folder;
    // 0.9 does not appear in the list, so both listed versions stay pending.
    folder.write(kBase + "version.json", "{\"id\":\"0.9\"}");
    folder.write(kBase + "VersionInfo/version_list.json", versionList({"1.0.1", "1.0.2"}));
    VersionManager versions(folder.path(), "", "KV_Keyplay");
    ASSERT_TRUE(versions.buildUpdateList());
    const Json::Value pending = readJsonFile(folder.path() + kBase + "UpdateInfo/temp.json");
    ASSERT_EQ(pending["update"].size(), 2U);
    EXPECT_EQ(pending["update"][0]["updateJson"]["ID"].asString(), "1.0.1");
}

TEST(VersionManager, WritesAndReadsTheDownloadState)
{
    const TempFolder folder;
    VersionManager versions(folder.path(), "", "KV_Keyplay");
    // With no state file, the state reads as "false".
    EXPECT_EQ(versions.readUpdateState("1.0.2").state, "false");

    EXPECT_TRUE(versions.writeUpdateState("1.0.2", "true", "remove"));
    // The file maps the version to a two-element array of single-key objects.
    EXPECT_EQ(folder.read(kBase + "UpdateInfo/updateState.json"),
              "{\"1.0.2\":[{\"state\":\"true\"},{\"update\":\"remove\"}]}");
    // Writing the state also makes that version the target.
    EXPECT_EQ(versions.targetVersion(), "1.0.2");
    const UpdateState state = versions.readUpdateState("1.0.2");
    EXPECT_EQ(state.state, "true");
    EXPECT_EQ(state.update, "remove");
    EXPECT_EQ(versions.readUpdateState("1.0.3").update, "false");

    // An empty state string and a second element that is not an object both fall back to "false".
    folder.write(kBase + "UpdateInfo/updateState.json", "{\"1.0.2\":[{\"state\":\"\"},7]}");
    EXPECT_EQ(versions.readUpdateState("1.0.2").state, "false");
}

TEST(VersionManager, KeepsOneRemoveEntryPerVersionUntilErased)
{
    const TempFolder folder;
    VersionManager versions(folder.path(), "", "KV_Keyplay");
    const Json::Value groups =
        readJsonText("[{\"exe\":[\"old.exe\"],\"res\":[]},{\"res\":[\"res/a.png\",\"res/b.png\"]}]").value();
    EXPECT_TRUE(versions.addRemoveEntry("1.0.2", groups));
    // A second add for the same version returns true but keeps the first entry, as the file below
    // shows. An empty group array for 1.0.3 still becomes its own entry.
    EXPECT_TRUE(versions.addRemoveEntry("1.0.2", readJsonText("[{\"exe\":[\"other\"]}]").value()));
    EXPECT_TRUE(versions.addRemoveEntry("1.0.3", Json::Value(Json::arrayValue)));

    EXPECT_EQ(
        folder.read(kBase + "UpdateInfo/remove_list.json"),
        "{\"remove\":[{\"1.0.2\":[{\"exe\":[\"old.exe\"],\"res\":[]},{\"res\":[\"res/a.png\",\"res/b.png\"]}]},"
        "{\"1.0.3\":[]}]}\n");
    const std::vector<RemoveGroup> read = versions.readRemoveList("1.0.2");
    // Only two groups come back, although the first object also holds an empty "res" list.
    ASSERT_EQ(read.size(), 2U);
    EXPECT_EQ(read[0].kind, "exe");
    EXPECT_EQ(read[0].files, std::vector<std::string>{"old.exe"});
    EXPECT_EQ(read[1].kind, "res");
    EXPECT_EQ(read[1].files, (std::vector<std::string>{"res/a.png", "res/b.png"}));
    EXPECT_TRUE(versions.readRemoveList("1.0.3").empty());

    EXPECT_TRUE(versions.eraseRemoveEntry("1.0.2"));
    EXPECT_TRUE(versions.readRemoveList("1.0.2").empty());
    // Erasing rewrites the file without the erased version's entry.
    EXPECT_EQ(folder.read(kBase + "UpdateInfo/remove_list.json"), "{\"remove\":[{\"1.0.3\":[]}]}\n");
}

TEST(VersionManager, ReportsAStateFileItCannotReplaceAndKeepsItsVersions)
{
    struct Case {
        const char* file;
        std::function<bool(VersionManager&)> write;
    };
    const Case cases[] = {
        {"version.json", [](VersionManager& v) { return v.writeIdFile("1.0.9"); }},
        {"UpdateInfo/updateState.json",
         [](VersionManager& v) { return v.writeUpdateState("1.0.9", "true", "x"); }},
        {"UpdateInfo/temp.json", [](VersionManager& v) { return v.buildUpdateList(); }},
        {"UpdateInfo/remove_list.json",
         [](VersionManager& v) { return v.addRemoveEntry("1.0.9", Json::Value(Json::arrayValue)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const TempFolder folder;
        folder.write(kBase + "version.json", "{\"id\":\"1.0.1\"}");
        folder.write(kBase + "VersionInfo/version_list.json", versionList({"1.0.1", "1.0.2"}));
        VersionManager versions(folder.path(), "", "KV_Keyplay");
        ASSERT_TRUE(versions.buildUpdateList());
        // A folder that holds something takes the file's place: nothing can be renamed over it.
        std::filesystem::remove(folder.path() + kBase + c.file);
        folder.write(kBase + c.file + "/in-the-way", "");

        // Each write must report failure when the file it replaces is a non-empty folder.
        EXPECT_FALSE(c.write(versions));

        // The versions in memory stay as they were, even after writeIdFile was asked for 1.0.9.
        EXPECT_EQ(versions.installedVersion(), "1.0.1");
        EXPECT_EQ(versions.targetVersion(), "1.0.2");
    }
}

TEST(VersionManager, ToleratesFilesOfTheWrongShape)
{
    const TempFolder folder;
    // Each text is valid JSON of the wrong shape and is written into every state file. The manager
    // treats each file as absent: the installed version falls back to 1.0.0, there is no pending
    // link, the remove list is empty and the state is "false".
    for (const char* text : {"[1,2]", "7", "{\"id\":5}", "{\"remove\":\"x\",\"update\":[3]}"}) {
        for (const char* file : {"version.json", "UpdateInfo/temp.json", "UpdateInfo/remove_list.json",
                                 "UpdateInfo/updateState.json", "UpdateInfo/code_online.json"}) {
            folder.write(kBase + file, text);
        }
        VersionManager versions(folder.path(), "", "KV_Keyplay");
        EXPECT_TRUE(versions.buildUpdateList()) << text;
        EXPECT_EQ(versions.installedVersion(), "1.0.0") << text;
        EXPECT_EQ(versions.firstPendingLink(), "") << text;
        EXPECT_TRUE(versions.dropFirstPending()) << text;
        EXPECT_TRUE(versions.readRemoveList("1.0.2").empty()) << text;
        EXPECT_TRUE(versions.eraseRemoveEntry("1.0.2")) << text;
        EXPECT_EQ(versions.readUpdateState("1.0.2").state, "false") << text;
        // readPackageCode still returns a value of size 32 when code_online.json has the wrong
        // shape.
        EXPECT_EQ(versions.readPackageCode().size(), 32U);
    }
}
