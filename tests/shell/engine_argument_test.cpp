/*
 * Checks that buildEngineArgument puts KV_Keyplay and a star before the folder. Also checks that
 * cutLauncherName drops everything from the last KV_Launcher onward, matches case exactly, and
 * leaves text without that name as it is.
 */
#include "shell/engine_argument.h"

#include <gtest/gtest.h>

TEST(EngineArgument, IsTheEditionWordAStarAndTheFolder)
{
    EXPECT_EQ(buildEngineArgument(L"/opt/kv/"), L"KV_Keyplay*/opt/kv/");
    EXPECT_EQ(buildEngineArgument(L""), L"KV_Keyplay*");
}

TEST(EngineArgument, IsCutBeforeTheLastLauncherName)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* expected;
    };
    for (const Case& c : {Case{L"KV_Keyplay*/opt/kv/KV_Launcher.exe", L"KV_Keyplay*/opt/kv/"},
                          Case{L"KV_Keyplay*/KV_Launcher/kv/KV_Launcher.exe", L"KV_Keyplay*/KV_Launcher/kv/"},
                          Case{L"KV_Keyplay*/opt/kv/", L"KV_Keyplay*/opt/kv/"},
                          Case{L"KV_Keyplay*/opt/kv_launcher/", L"KV_Keyplay*/opt/kv_launcher/"}}) {
        EXPECT_EQ(cutLauncherName(c.text), c.expected) << c.text;
    }
}
