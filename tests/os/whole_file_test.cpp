/*
 * Checks writeFileAtomically, readWholeFile and removeUnfinishedWrites in a temporary folder.
 * After each write, namesIn lists the folder to show that no temporary file was left beside the
 * target. A failed write reports the failing step and the path through the optional error text.
 */
#include "platform/os/whole_file.h"
#include "tests/support/temp_folder/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Lists only the names directly in folder, sorted so that comparisons do not depend on the order
// of directory entries.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(WholeFile, WritesReplacesAndReadsBackEveryByteWithTheGivenModeAndNothingBeside)
{
    const TempFolder folder;
    const std::string path = folder.path() + "state.json";
    // The length is given, so the string keeps all five bytes instead of ending at the zero.
    const std::string bytes("a\0b\n\xff", 5);

    // The first content is longer, so any tail left over from it would show up when the file is
    // read back.
    ASSERT_TRUE(os::writeFileAtomically(path, "old content, longer than the new one", 0600));
    ASSERT_TRUE(os::writeFileAtomically(path, bytes, 0640));

    EXPECT_EQ(os::readWholeFile(path), bytes);
    struct stat status { };
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // Only the permission bits are compared; the second write's 0640 has replaced the first
    // write's 0600.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"state.json"});
}

TEST(WholeFile, AFailedWriteSaysWhyAndLeavesTheTargetAndTheFolderAsTheyWere)
{
    const TempFolder folder;
    fs::create_directory(folder.path() + "taken");
    folder.write("taken/inside", "kept");
    struct Case {
        std::string path;
        std::string step;
    };
    // In the first case the parent folder is missing, so the write fails before anything is
    // created.
    const Case cases[] = {
        {folder.path() + "missing/state.json", "cannot create a temporary file"},
        // A folder in the target's place: only the rename can fail.
        {folder.path() + "taken", "cannot rename the temporary file over the target"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(os::writeFileAtomically(c.path, "new", 0644, &error)) << c.path;
        EXPECT_NE(error.find(c.step), std::string::npos) << error;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
    }
    // Afterwards the folder holds only what was there before: neither failure left a temporary
    // file.
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"taken"});
    EXPECT_EQ(folder.read("taken/inside"), "kept");
}

TEST(WholeFile, ReadingGivesNothingOnlyForAFileThatCannotBeRead)
{
    const TempFolder folder;
    // An empty file reads as an empty string, not as no value.
    EXPECT_EQ(os::readWholeFile(folder.write("empty", "")), std::string());
    EXPECT_EQ(os::readWholeFile(folder.path() + "missing"), std::nullopt);
}

TEST(WholeFile, RemovesTheTemporaryFilesOfUnfinishedWritesAndNothingElse)
{
    const TempFolder folder;
    for (const char* name :
         {"state.json.tmp-Ab3xYz", "state.json.tmp-41207", "pic-1.png.tmp-q9Q9q9", "state.json", "notes.tmp",
          "state.json.tmp-", "state.json.tmp-a.b", ".tmp-123456"})
        ASSERT_TRUE(os::writeFileAtomically(folder.path() + name, "x"));
    fs::create_directory(folder.path() + "kept.tmp-123456");

    // Only names such as state.json.tmp-Ab3xYz, state.json.tmp-41207 and pic-1.png.tmp-q9Q9q9
    // count; an empty suffix, a suffix with a dot, nothing before ".tmp-", and a folder are all
    // kept.
    EXPECT_EQ(os::removeUnfinishedWrites(folder.path()), 3u);

    EXPECT_EQ(namesIn(folder.path()),
              (std::vector<std::string>{".tmp-123456", "kept.tmp-123456", "notes.tmp", "state.json",
                                        "state.json.tmp-", "state.json.tmp-a.b"}));
    // A missing folder removes nothing and gives 0.
    EXPECT_EQ(os::removeUnfinishedWrites(folder.path() + "missing"), 0u);
}
