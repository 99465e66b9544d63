/*
 * Checks how DeploymentSettings picks a value. A non-empty environment variable wins, then a
 * top-level string member of the JSON settings, then the caller's fallback. Missing files, broken
 * or non-object JSON, and members that are not strings all give the fallback, and they leave the
 * other string members usable. The fixture writes settings.json into a temporary folder for this
 * process. After each test it unsets the variable and deletes the folder.
 */
#include "shell/deployment_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

class DeploymentSettingsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        unsetenv(kVariable);
        std::filesystem::remove_all(folder_);
    }

    std::string writeFile(const std::string& text)
    {
        std::filesystem::create_directories(folder_);
        const std::string path = (folder_ / "settings.json").string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // anything reads it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    static constexpr const char* kVariable = "KV_TEST_SETTING_OVERRIDE";
    // The process id in the folder name keeps test processes that run at the same time apart.
    const std::filesystem::path folder_ =
        std::filesystem::temp_directory_path() / ("kv_settings_test_" + std::to_string(getpid()));
};

}  // namespace

TEST_F(DeploymentSettingsTest, TakesTheEnvironmentOverTheFileOverTheDefault)
{
    const DeploymentSettings settings =
        DeploymentSettings::loadFile(writeFile(R"({"passportBaseAus":"http://10.1.1.1:80"})"));
    EXPECT_EQ(settings.value("passportBaseAus", kVariable, "fallback"), "http://10.1.1.1:80");
    // The key is absent from the file and the variable is unset, so the fallback comes back.
    EXPECT_EQ(settings.value("appBaseAus", kVariable, "fallback"), "fallback");

    setenv(kVariable, "http://127.0.0.1:9999", 1);
    EXPECT_EQ(settings.value("passportBaseAus", kVariable, "fallback"), "http://127.0.0.1:9999");

    setenv(kVariable, "", 1);  // an empty variable counts as unset
    EXPECT_EQ(settings.value("passportBaseAus", kVariable, "fallback"), "http://10.1.1.1:80");
}

TEST_F(DeploymentSettingsTest, FallsBackWhenTheFileIsMissingBrokenOrMistyped)
{
    // Truncated JSON, a top-level array, a number value, empty text and a null value.
    const char* const texts[] = {R"({"key":)", R"(["key","value"])", R"({"key":42})", "", R"({"key":null})"};
    for (const char* text : texts) {
        EXPECT_EQ(DeploymentSettings::fromText(text).value("key", kVariable, "fallback"), "fallback") << text;
    }
    EXPECT_EQ(
        DeploymentSettings::loadFile((folder_ / "absent.json").string()).value("key", kVariable, "fallback"),
        "fallback");
    EXPECT_EQ(DeploymentSettings::loadFile(writeFile("not json")).value("key", kVariable, "fallback"),
              "fallback");
}

TEST_F(DeploymentSettingsTest, KeepsTheOtherTextMembersOfAPartlyMistypedFile)
{
    const DeploymentSettings settings = DeploymentSettings::fromText(R"({"a":1,"b":"kept","c":{"d":"e"}})");
    EXPECT_EQ(settings.value("b", kVariable, ""), "kept");
    EXPECT_EQ(settings.value("a", kVariable, "none"), "none");
    // Lookups happen only at the top level, so the nested d is not found.
    EXPECT_EQ(settings.value("d", kVariable, "none"), "none");
}
