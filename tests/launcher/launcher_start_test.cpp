// Start-up decisions of the launcher: reading the engine argument, the update engine's
// parameters and the sibling programs that the install choice ends (with a recording ender,
// so that no real process is touched).
#include "launcher/launcher_start.h"

#include "launcher/date.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Text before the first "*" is the edition and the rest, with "res/" appended, is the resource
// folder; without a "*" the whole text is the name and the folder is just "res/", while an empty
// argument leaves both empty.
TEST(EngineArgument, SplitsIntoEditionAndResourceFolder)
{
    struct Case {
        const char* argument;
        const char* softwareName;
        const char* resourceFolder;
    };
    const Case cases[] = {
        {"KV_Keyplay*/opt/kv/KV_Launcher/", "KV_Keyplay", "/opt/kv/KV_Launcher/res/"},
        {"KV_Keyplay*/opt/钢琴/a*b/", "KV_Keyplay", "/opt/钢琴/a*b/res/"},  // only the first "*" splits
        {"", "", ""},
        {"KV_Keyplay", "KV_Keyplay", "res/"},
    };
    for (const Case& item : cases) {
        const EngineArgumentParts parts = splitEngineArgument(item.argument);
        EXPECT_EQ(parts.softwareName, item.softwareName) << item.argument;
        EXPECT_EQ(parts.resourceFolder, item.resourceFolder) << item.argument;
    }
}

// The parameters are the argument cut before its last "KV_Launcher/", so
// ".../KV_Launcher/x/KV_Launcher/" keeps ".../KV_Launcher/x/", and an argument without that name
// passes unchanged.
TEST(EngineArgument, PassesTheTextBeforeTheLastLauncherName)
{
    EXPECT_EQ(upgraderParameters("KV_Keyplay*/Apps/KV_Launcher/"), "KV_Keyplay*/Apps/");
    EXPECT_EQ(upgraderParameters("KV_Keyplay*/KV_Launcher/x/KV_Launcher/"), "KV_Keyplay*/KV_Launcher/x/");
    EXPECT_EQ(upgraderParameters("KV_Keyplay*/opt/钢琴/"), "KV_Keyplay*/opt/钢琴/");
}

// Date holds one value for the whole process: every getInstance call returns the same object, so a
// value set once is read back anywhere.
TEST(EngineArgument, DateKeepsTheValueForTheProcess)
{
    Date::getInstance()->setValue("KV_Keyplay*/a/");
    EXPECT_EQ(Date::getInstance()->getValue(), "KV_Keyplay*/a/");
    EXPECT_EQ(Date::getInstance(), Date::getInstance());
}

// The ender is called once per name, in this fixed order, whatever each call returns; the result
// is the last call's, the one for KV_Sender.exe.
TEST(SiblingPrograms, AreEndedInOrderAndOnlyTheLastResultCounts)
{
    for (const bool lastWorks : {true, false}) {
        std::vector<std::string> ended;
        const bool result = killSiblingPrograms("KV_Keyplay", [&](std::string_view name) {
            ended.emplace_back(name);
            return name != "KV_Sender.exe" || lastWorks;
        });
        EXPECT_EQ(result, lastWorks);
        EXPECT_EQ(
            ended,
            (std::vector<std::string>{"KV_Keyplay.exe", "KV_Browser.exe", "KV_Filehost.exe", "UnRAR.exe",
                                      "KV_NoteRelay.exe", "KV_NoteRelayRestart.exe", "KV_Sender.exe"}));
    }
    // An earlier failure does not count.
    EXPECT_TRUE(
        killSiblingPrograms("KV_Keyplay", [](std::string_view name) { return name == "KV_Sender.exe"; }));
}

}  // namespace
