// Every picture, sheet frame, particle file, animation, font and sound that the layouts or the
// code name is a file of the build tree after the build (our art, assets/art), so that no
// screen shows a placeholder box and no effect loads nothing. The names the code uses are
// listed in data/named_resources.json; the layouts' are read from the installed layouts.
#include "tests/assets/layout_checker.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kInstallFolder = KV_BUILD_DIR;

constexpr std::array kPictureKeys{"image",         "normal",
                                  "pressed",       "disabled",
                                  "background",    "backgroundSelected",
                                  "cross",         "backgroundDisabled",
                                  "crossDisabled", "backgroundImage",
                                  "file",          "font",
                                  "titleFont"};

// Names in the layouts are found through the search paths "res/" and the install folder (the
// launcher's layouts name "image/update/..." below its res/).
bool installed(const std::string& name)
{
    return fs::is_regular_file(kInstallFolder / name) || fs::is_regular_file(kInstallFolder / "res" / name);
}

// Frame names of every installed sprite sheet (a .plist with "texture" and "frames").
std::set<std::string> installedFrames()
{
    std::set<std::string> frames;
    for (const auto& file : layout_check::installedFiles(kInstallFolder, ".plist")) {
        const auto sheet = layout_check::readJson(kInstallFolder / file);
        if (sheet.HasParseError() || !sheet.IsObject() || !sheet.HasMember("frames"))
            continue;
        for (const auto& frame : sheet["frames"].GetObject())
            frames.insert(frame.name.GetString());
    }
    return frames;
}

void collectLayoutNames(const rapidjson::Value& node, std::set<std::string>& files,
                        std::set<std::string>& frames)
{
    for (const char* key : kPictureKeys) {
        if (!node.HasMember(key))
            continue;
        const auto& value = node[key];
        if (value.IsString())
            files.insert(value.GetString());
        if (value.IsObject() && value.HasMember("frame"))
            frames.insert(value["frame"].GetString());
    }
    if (node.HasMember("children")) {
        for (const auto& child : node["children"].GetArray())
            collectLayoutNames(child, files, frames);
    }
}

// Width and height from a PNG file's header; zero when it is no PNG.
std::array<std::uint32_t, 2> pngSize(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::array<unsigned char, 24> header{};
    file.read(reinterpret_cast<char*>(header.data()), header.size());
    if (!file || header[1] != 'P' || header[2] != 'N' || header[3] != 'G')
        return {0, 0};
    auto number = [&header](std::size_t at) {
        return std::uint32_t(header[at]) << 24 | std::uint32_t(header[at + 1]) << 16 |
            std::uint32_t(header[at + 2]) << 8 | std::uint32_t(header[at + 3]);
    };
    return {number(16), number(20)};
}

TEST(InstalledArt, EveryResourceTheCodeNamesIsInstalled)
{
    const auto names = layout_check::readJson(fs::path(KV_TEST_DATA_DIR) / "named_resources.json");
    ASSERT_FALSE(names.HasParseError());
    for (const auto& pattern : names["files"].GetArray()) {
        for (const auto& file : layout_check::expandRanges(pattern.GetString())) {
            EXPECT_TRUE(fs::is_regular_file(kInstallFolder / file)) << file;
        }
    }
    for (const auto& sheet : names["frames"].GetObject()) {
        const auto frames = layout_check::readJson(kInstallFolder / sheet.name.GetString());
        ASSERT_FALSE(frames.HasParseError()) << sheet.name.GetString();
        for (const auto& pattern : sheet.value.GetArray()) {
            for (const auto& frame : layout_check::expandRanges(pattern.GetString())) {
                EXPECT_TRUE(frames["frames"].HasMember(frame.c_str()))
                    << sheet.name.GetString() << ": " << frame;
            }
        }
    }
}

TEST(InstalledArt, EveryPictureAndFrameTheLayoutsNameIsInstalled)
{
    std::set<std::string> files;
    std::set<std::string> frames;
    for (const auto& layout : layout_check::installedFiles(kInstallFolder, ".csb")) {
        collectLayoutNames(layout_check::readJson(kInstallFolder / layout), files, frames);
    }
    EXPECT_GT(files.size(), 150u);
    for (const auto& file : files)
        EXPECT_TRUE(installed(file)) << file;
    const auto sheetFrames = installedFrames();
    for (const auto& frame : frames)
        EXPECT_TRUE(sheetFrames.count(frame)) << frame;
}

// Sheets, particle files and skeletal animations point at pictures and frames that exist.
TEST(InstalledArt, EffectFilesPointAtInstalledPictures)
{
    int sheets = 0;
    for (const auto& file : layout_check::installedFiles(kInstallFolder, ".plist")) {
        const auto data = layout_check::readJson(kInstallFolder / file);
        ASSERT_FALSE(data.HasParseError()) << file;
        ASSERT_TRUE(data.HasMember("texture")) << file;
        const fs::path texture = (kInstallFolder / file).parent_path() / data["texture"].GetString();
        const auto [width, height] = pngSize(texture);
        EXPECT_GT(width, 0u) << file << ": " << texture;
        if (!data.HasMember("frames"))
            continue;  // a particle file
        ++sheets;
        for (const auto& frame : data["frames"].GetObject()) {
            const auto& rect = frame.value;
            EXPECT_LE(rect["x"].GetInt() + rect["width"].GetInt(), int(width))
                << file << ": " << frame.name.GetString();
            EXPECT_LE(rect["y"].GetInt() + rect["height"].GetInt(), int(height))
                << file << ": " << frame.name.GetString();
        }
    }
    EXPECT_GE(sheets, 6);  // the two staff sheets and the four home-page animations
    for (const auto& file : layout_check::installedFiles(kInstallFolder, ".ExportJson")) {
        const auto armature = layout_check::readJson(kInstallFolder / file);
        ASSERT_FALSE(armature.HasParseError()) << file;
        const fs::path sheetFile = fs::path(file).replace_extension().string() + "0.plist";
        const auto sheet = layout_check::readJson(kInstallFolder / sheetFile);
        ASSERT_FALSE(sheet.HasParseError()) << sheetFile;
        for (const auto& bone : armature["bones"].GetArray()) {
            const std::string display = bone["display"].GetString();
            EXPECT_TRUE(display.empty() || sheet["frames"].HasMember(display.c_str()))
                << file << ": " << display;
        }
    }
}

}  // namespace
