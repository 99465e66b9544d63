// A song's place on disk: its folders, and unpacking a downloaded song package
// (GameManager::unzipAndDelete), with archives made by the system's zip tool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/os/log.h"
#include "shell/game_manager.h"
#include "shell/song_package.h"
#include "tests/support/temp_folder/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Each test starts with src/ holding Ode.mid, Ode.kova and more/Ode.mp3, from which pack builds
// archives.
class SongPackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_.write("src/Ode.mid", "MThd notes");
        folder_.write("src/Ode.kova", "<kova/>");
        folder_.write("src/more/Ode.mp3", "mp3");
    }

    // Zips the named files of src/ into package.zip and returns its path.
    std::string pack(const std::string& files)
    {
        // Runs the system zip from inside src/, so entries are stored relative to it, such as
        // more/Ode.mp3. A failing command fails the test but still returns the path.
        const std::string command = "cd '" + folder_.path() + "src' && zip -q -r ../package.zip " + files;
        EXPECT_EQ(std::system(command.c_str()), 0);
        return folder_.path() + "package.zip";
    }

    TempFolder folder_;
    const os::LogCapture log_;  // keeps the transfers' lines out of the test output
};

TEST_F(SongPackageTest, UnpacksEveryEntryBelowTheFolderWithOrWithoutItsSeparatorAndDeletesTheZip)
{
    // The song folder is named once without trailing separators and once with them, which also
    // doubles the separator after Song. Unpacking must land in the same place either way.
    for (const std::string& ending : {std::string(), std::string("/")}) {
        // A fresh archive each round, because a successful unpack deleted the previous one.
        const std::string zip = pack("Ode.mid Ode.kova more");
        const std::string song = folder_.path() + "Song" + ending + "/teach/book2" + ending;
        fs::create_directories(song);
        EXPECT_TRUE(GameManager::unzipAndDelete(zip, song)) << ending;
        EXPECT_EQ(folder_.read("Song" + ending + "/teach/book2/Ode.mid"), "MThd notes");
        EXPECT_EQ(folder_.read("Song" + ending + "/teach/book2/more/Ode.mp3"), "mp3");
        EXPECT_FALSE(fs::exists(zip));
    }
}

TEST_F(SongPackageTest, ReportsAHalfUnpackedSongAndLeavesNoneOfItsFiles)
{
    const std::string song = folder_.path() + "song/";
    // A plain file named more blocks the package's more/ folder, so unpacking fails part-way.
    folder_.write("song/more", "a file where the package wants a folder");
    // Ode.mid is named before more, so it may already be written when more fails, yet it must be
    // gone afterwards.
    EXPECT_FALSE(GameManager::unzipAndDelete(pack("Ode.mid more Ode.kova"), song));
    EXPECT_FALSE(fs::exists(song + "Ode.mid"));  // the song's MIDI file is what makes it present
    EXPECT_FALSE(fs::exists(song + "Ode.kova"));
    // The blocking file was not part of the package, so it stays as it was.
    EXPECT_EQ(folder_.read("song/more"), "a file where the package wants a folder");
    EXPECT_FALSE(fs::exists(folder_.path() + "package.zip"));
}

TEST_F(SongPackageTest, DeletesAZipThatIsNoArchiveOrHoldsNothingAndUnpacksNothing)
{
    const std::string song = folder_.path() + "song/";
    fs::create_directories(song);
    // Covers both cases in the test's name: content that is no archive, and an archive that holds
    // nothing. Each must fail, delete the zip and write nothing.
    for (const std::string& content :
         {std::string(5000, 'x'), std::string("PK\x05\x06", 4) + std::string(18, '\0')}) {
        const std::string zip = folder_.write("broken.zip", content);
        EXPECT_FALSE(GameManager::unzipAndDelete(zip, song));
        EXPECT_FALSE(fs::exists(zip));
        EXPECT_TRUE(fs::is_empty(song));
    }
}

TEST(SongPackage, MakesTheSongFolderAndItsParentOnly)
{
    const TempFolder folder;
    fs::create_directories(folder.path() + "Song");
    // Song exists, so only the missing pop and pop/book1 above the file are made.
    makeSongFolders(folder.path() + "Song/pop/book1/song.mid");
    EXPECT_TRUE(fs::is_directory(folder.path() + "Song/pop/book1"));

    // Here more than the two levels above the file are missing, and none of them is made.
    makeSongFolders(folder.path() + "deep/a/b/c/song.mid");
    EXPECT_FALSE(fs::exists(folder.path() + "deep/a/b/c"));
}

}  // namespace
