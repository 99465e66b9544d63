#include "platform/os/program_path.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ProgramPath, NamesTheRunningTestProgramByItsAbsolutePath)
{
    const std::filesystem::path path = os::programPath();
    EXPECT_TRUE(path.is_absolute());
    EXPECT_EQ(path.filename(), "test_os");
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

TEST(InstallFolder, IsTheProgramFolderEndingInASlash)
{
    const std::string folder = os::installFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder + "test_os", os::programPath());
}

TEST(InstallFolder, ResolvesASymbolicLinkToTheRealProgram)
{
    // A program started through a link must still find its files beside the real program.
    const std::filesystem::path real = os::programPath();
    EXPECT_EQ(std::filesystem::canonical(real), real);
}
