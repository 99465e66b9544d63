// Every layout file of the install folder against the list of nodes its screen looks up
// (data/required_nodes.json). The build tree links assets/res and assets/passport at its top.
#include "tests/assets/layout_checker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Layout paths, both in the checklist and on disk, are relative to this folder.
const fs::path kInstallFolder = KV_BUILD_DIR;

// Read once on first use and kept for the whole run. Only the first test checks its shape before
// indexing into it.
const rapidjson::Document& checklist()
{
    static const rapidjson::Document document =
        layout_check::readJson(fs::path(KV_TEST_DATA_DIR) / "required_nodes.json");
    return document;
}

// A set, so the two-way comparison below can look names up and reports each file once.
std::set<std::string> layoutFilesOnDisk()
{
    const auto files = layout_check::installedFiles(kInstallFolder, ".csb");
    return {files.begin(), files.end()};
}

// Puts each problem on its own indented line so a failed comparison against "" prints readably. No
// problems gives exactly "".
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines) {
        text += "\n  " + line;
    }
    return text;
}

// Compares both ways: a listed file that is absent from disk and an installed file that no screen
// lists are each reported.
TEST(LayoutFiles, EveryFileIsOnTheChecklistAndEveryListedFileExists)
{
    ASSERT_TRUE(checklist().IsObject() && checklist().HasMember("screens"));
    std::set<std::string> listed;
    for (const auto& screen : checklist()["screens"].GetArray()) {
        for (const auto& file : screen["files"].GetArray()) {
            listed.insert(file.GetString());
        }
    }
    const auto onDisk = layoutFilesOnDisk();
    for (const auto& file : listed) {
        EXPECT_TRUE(onDisk.count(file) == 1) << file << " is listed but not installed";
    }
    for (const auto& file : onDisk) {
        EXPECT_TRUE(listed.count(file) == 1) << file << " is installed but no screen lists it";
    }
}

TEST(LayoutFiles, AreWellFormed)
{
    for (const auto& file : layoutFilesOnDisk()) {
        const auto layout = layout_check::readJson(kInstallFolder / file);
        // Stops at the first file that is not JSON, since the problem check needs a parsed
        // document.
        ASSERT_FALSE(layout.HasParseError()) << file << " is not JSON";
        EXPECT_EQ(joined(layout_check::formatProblems(layout)), "") << file;
    }
}

TEST(LayoutFiles, HoldEveryNodeTheirScreenLooksUp)
{
    for (const auto& screen : checklist()["screens"].GetArray()) {
        for (const auto& file : screen["files"].GetArray()) {
            SCOPED_TRACE(std::string(screen["what"].GetString()) + ", " + file.GetString());
            const auto layout = layout_check::readJson(kInstallFolder / file.GetString());
            ASSERT_TRUE(layout.IsObject());
            EXPECT_EQ(joined(layout_check::missingNodes(layout, screen["nodes"])), "");
        }
    }
}

// Each check runs only when the screen's checklist entry asks for it: named timelines, a minimum
// last frame, or an exact size.
TEST(LayoutFiles, HaveTheTimelinesAndSizesTheirScreensUse)
{
    for (const auto& screen : checklist()["screens"].GetArray()) {
        for (const auto& file : screen["files"].GetArray()) {
            SCOPED_TRACE(file.GetString());
            const auto layout = layout_check::readJson(kInstallFolder / file.GetString());
            ASSERT_TRUE(layout.IsObject());
            const bool hasTimelines = layout.HasMember("timelines") && layout["timelines"].IsObject();
            if (screen.HasMember("timelines")) {
                ASSERT_TRUE(hasTimelines);
                for (const auto& name : screen["timelines"].GetArray()) {
                    EXPECT_TRUE(layout["timelines"].HasMember(name.GetString())) << name.GetString();
                }
            }
            if (screen.HasMember("lastFrame")) {
                ASSERT_TRUE(hasTimelines);
                // Starts at -1 so that an empty timelines object fails any required last frame of
                // 0 or more. Each timeline is read as a pair whose second element is its last
                // frame, and the largest wins: {"a":[0,9],"b":[10,30]} gives 30.
                int lastFrame = -1;
                for (const auto& range : layout["timelines"].GetObject()) {
                    lastFrame = std::max(lastFrame, range.value[1].GetInt());
                }
                EXPECT_GE(lastFrame, screen["lastFrame"].GetInt());
            }
            if (screen.HasMember("size")) {
                ASSERT_TRUE(layout.HasMember("size"));
                // rapidjson compares values deeply, so the size array must match element for
                // element.
                EXPECT_EQ(layout["size"], screen["size"]);
            }
        }
    }
}

}  // namespace
