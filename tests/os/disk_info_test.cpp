/*
 * Checks DiskInfo, which lists drive roots, matches names against patterns and searches a folder
 * into lists of found folders and files. Each search test builds the same small tree in a
 * temporary folder. It then reads foundFolders, foundFiles and allResults after search returns its
 * count, and that count includes folders as well as files. Settings made through setRecursive and
 * setResultLimit come before search and still hold for later searches on the same object.
 */
#include "platform/os/disk_info.h"

#include "tests/support/temp_folder/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using ::testing::ElementsAre;

namespace {

class DiskInfoSearch : public ::testing::Test {
protected:
    // The tree has two files directly in x, one name in sub that is upper case, a file two levels
    // down, and a name in zed that has ".kv" only before its last dot.
    void SetUp() override
    {
        folder.write("x/1.0.1.kv", "a");
        folder.write("x/a.txt", "b");
        folder.write("x/sub/2.KV", "c");
        folder.write("x/sub/deep/b.txt", "d");
        folder.write("x/zed/c.kv.old", "e");
        // folder.path() ends in a separator, so x has none of its own; searches given x with or
        // without a trailing slash report folders ending in one.
        x = folder.path() + "x";
    }
    TempFolder folder;
    std::string x;
};

}  // namespace

TEST(DiskInfo, StartsWithTheRootAmongItsDrives)
{
    const DiskInfo info;
    ASSERT_FALSE(info.driveRoots().empty());
    EXPECT_EQ(info.driveRoots().front(), "/");
}

TEST(DiskInfo, MatchesTheTextFromThePatternsLastDotAnywhereWithoutCase)
{
    const DiskInfo info;
    EXPECT_TRUE(info.matches("1.0.2.KV", "*.kv"));
    EXPECT_TRUE(info.matches("a.kv.old", "*.kv"));
    // A pattern without a dot is looked for as a whole.
    EXPECT_TRUE(info.matches("Readme", "read"));
    EXPECT_FALSE(info.matches("a.txt", "*.kv"));
    // The text taken from the pattern keeps its dot, so a name that holds "kv" but not ".kv"
    // fails.
    EXPECT_FALSE(info.matches("kv", "*.kv"));
}

TEST_F(DiskInfoSearch, FlatSearchWithAPatternCollectsOnlyMatchingFiles)
{
    DiskInfo info;
    // Two results: the folder x/ itself and its one .kv file; 2.KV lies in sub, which a flat
    // search does not enter.
    EXPECT_EQ(info.search(x, "*.kv"), 2);
    EXPECT_THAT(info.foundFolders(), ElementsAre(x + "/"));
    EXPECT_THAT(info.foundFiles(), ElementsAre(x + "/1.0.1.kv"));
}

TEST_F(DiskInfoSearch, RecursiveSearchListsParentsBeforeSubfoldersAndFilesByFolder)
{
    DiskInfo info;
    info.setRecursive(true);
    // Four folders and five files make 9.
    EXPECT_EQ(info.search(x + "/", "*.*"), 9);
    EXPECT_THAT(info.foundFolders(), ElementsAre(x + "/", x + "/sub/", x + "/sub/deep/", x + "/zed/"));
    EXPECT_THAT(info.foundFiles(),
                ElementsAre(x + "/1.0.1.kv", x + "/a.txt", x + "/sub/2.KV", x + "/sub/deep/b.txt",
                            x + "/zed/c.kv.old"));
    ASSERT_EQ(info.allResults().size(), 9U);
    // allResults holds every folder before any file: index 3 is the last folder and index 4 the
    // first file.
    EXPECT_EQ(info.allResults()[3], x + "/zed/");
    EXPECT_EQ(info.allResults()[4], x + "/1.0.1.kv");

    // The recursive setting from before still holds; 2.KV matches despite its case, and c.kv.old
    // matches because ".kv" appears before its last dot.
    EXPECT_EQ(info.search(x, "*.kv"), 4);
    EXPECT_THAT(info.foundFiles(), ElementsAre(x + "/1.0.1.kv", x + "/sub/2.KV", x + "/zed/c.kv.old"));
}

TEST_F(DiskInfoSearch, StopsWhenTheResultLimitIsReached)
{
    DiskInfo info;
    info.setRecursive(true);
    info.setResultLimit(3);
    // With a limit of 3 the search stops after the root folder and its first two files, before it
    // enters any subfolder.
    EXPECT_EQ(info.search(x, ""), 3);
    EXPECT_THAT(info.foundFolders(), ElementsAre(x + "/"));
    EXPECT_THAT(info.foundFiles(), ElementsAre(x + "/1.0.1.kv", x + "/a.txt"));

    // 6 results are x/, sub/, sub/deep/, 1.0.1.kv, a.txt and 2.KV; zed and the deeper files are
    // never reached.
    info.setResultLimit(6);  // reached while a subfolder's results are taken
    EXPECT_EQ(info.search(x, ""), 6);
    EXPECT_THAT(info.foundFolders(), ElementsAre(x + "/", x + "/sub/", x + "/sub/deep/"));
    EXPECT_THAT(info.foundFiles(), ElementsAre(x + "/1.0.1.kv", x + "/a.txt", x + "/sub/2.KV"));
}

TEST_F(DiskInfoSearch, AFolderThatCannotBeListedGivesItselfOnly)
{
    DiskInfo info;
    // The folder that cannot be listed is still reported as found, so the count is 1 rather than
    // 0.
    EXPECT_EQ(info.search(x + "/missing", "*.kv"), 1);
    EXPECT_THAT(info.foundFolders(), ElementsAre(x + "/missing/"));
}

TEST_F(DiskInfoSearch, DoesNotFollowALinkIntoACircle)
{
    // The link sits inside sub and points back at x, so entering it would revisit the whole tree
    // without end.
    std::filesystem::create_directory_symlink(x, x + "/sub/loop");
    DiskInfo info;
    info.setRecursive(true);
    // 10 is the 9 results from before plus the link itself, which is counted as a file and not
    // entered as a folder.
    EXPECT_EQ(info.search(x, ""), 10);
    EXPECT_EQ(info.foundFiles()[4], x + "/sub/loop");
}
