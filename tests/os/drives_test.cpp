/*
 * Checks the os helpers that list drive roots, list one folder's entries and report free space;
 * the last two run against a temporary folder, and for a missing folder they give no value.
 */
#include "platform/os/drives.h"
#include "tests/support/temp_folder/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

TEST(Drives, ListTheRootFirst)
{
    const auto roots = os::driveRoots();
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots.front(), "/");
    for (const std::string& root : roots) {
        // Every root ends in a slash, so names can be appended directly.
        EXPECT_EQ(root.back(), '/');
    }
}

TEST(ListFolder, SortsByNameAndMarksRealFoldersOnly)
{
    const TempFolder folder;
    folder.write("b.txt", "");
    folder.write("A/x", "");
    folder.write("a", "");
    // The link points at the real folder A; listFolder must not report it as a folder.
    std::filesystem::create_directory_symlink(folder.path() + "A", folder.path() + "link");
    const auto entries = os::listFolder(folder.path());
    ASSERT_TRUE(entries);
    std::vector<std::pair<std::string, bool>> seen;
    for (const os::FolderEntry& entry : *entries) {
        seen.emplace_back(entry.name, entry.isFolder);
    }
    // Names sort by byte value, so upper-case "A" comes before "a"; of A and link, only A is
    // marked as a folder.
    EXPECT_THAT(seen,
                ::testing::ElementsAre(std::pair{std::string("A"), true}, std::pair{std::string("a"), false},
                                       std::pair{std::string("b.txt"), false},
                                       std::pair{std::string("link"), false}));
    EXPECT_FALSE(os::listFolder(folder.path() + "missing"));
}

TEST(FreeSpace, AgreesWithTheFileSystemAndIsNothingForAMissingFolder)
{
    const TempFolder folder;
    const auto free = os::freeSpace(folder.path());
    ASSERT_TRUE(free);
    // Other programs write meanwhile: the two answers agree to well within a gigabyte.
    const auto available = static_cast<double>(std::filesystem::space(folder.path()).available);
    EXPECT_NEAR(static_cast<double>(*free), available, 1e9);
    // A path whose folder does not exist gives no value rather than zero.
    EXPECT_FALSE(os::freeSpace(folder.path() + "missing/"));
}
