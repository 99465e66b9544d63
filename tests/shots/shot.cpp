/*
 * useBuildResources points file lookup at the build tree, with "res/" and "passport/" searched.
 * demoSong fills a SongRecord from a song folder of the standin content through placeSongFiles.
 * take captures the running scene and writes it as a PNG only when KV_SHOTS_DIR is set and
 * non-empty. It returns the renderer's placeholder picture names, which the shots expect to be
 * empty.
 */
#include "tests/shots/shot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/stage/director.h"
#include "platform/stage/file_utils.h"
#include "platform/stage/image.h"
#include "platform/stage/ref.h"
#include "platform/stage/render_texture.h"
#include "shell/song_package.h"

namespace shots {

void useBuildResources()
{
    stage::FileUtils* files = stage::FileUtils::getInstance();
    files->setDefaultResourceRootPath(std::string(KV_BUILD_DIR) + "/");
    files->setSearchPaths({"res/", "passport/"});
}

SongRecord demoSong(const std::string& name, const std::string& title)
{
    const std::string path = std::string(KV_BUILD_DIR) + "/standin/standin-content/songs/" + name;
    SongRecord song;
    song.songName = title;
    placeSongFiles(song, path);
    song.hand = "All";
    return song;
}

std::vector<std::string> take(const std::string& name)
{
    stage::RefPtr<stage::Image> frame = stage::utils::captureFrame();
    EXPECT_TRUE(frame) << name << ": no running scene to capture";
    // With no frame, the EXPECT above already fails the test. The empty list keeps the caller's
    // placeholder check from adding a second failure.
    if (!frame)
        return {};
    if (const char* folder = std::getenv("KV_SHOTS_DIR"); folder != nullptr && *folder != '\0') {
        const std::filesystem::path path = std::filesystem::path(folder) / (name + ".png");
        // A name such as "menus/home_zh" holds a subfolder, so the parent folders are created
        // before saving.
        std::filesystem::create_directories(path.parent_path());
        EXPECT_TRUE(frame->saveToFile(path.string())) << path;
    }
    return stage::Director::getInstance()->getRenderer().getPlaceholders();
}

}  // namespace shots
