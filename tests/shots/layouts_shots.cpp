// Layouts-only shots: every installed layout file drawn by itself at its own size, with every
// sprite sheet of the build loaded first. They show the art of screens whose code is not
// written yet and of the layouts' states that no live shot reaches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/stage/cs_loader.h"
#include "platform/os/whole_file.h"
#include "platform/stage/scene.h"
#include "platform/stage/sprite_frame_cache.h"
#include "platform/stage/test_driver.h"
#include "platform/stage/ui_layout.h"
#include "tests/assets/layout_checker.h"
#include "tests/shots/shot.h"

namespace {

namespace fs = std::filesystem;

bool isSpriteSheet(const std::string& name)
{
    const std::string text =
        os::readWholeFile((fs::path(KV_BUILD_DIR) / name).string()).value_or(std::string());
    return text.find("\"texture\"") != std::string::npos && text.find("\"frames\"") != std::string::npos;
}

// "res/csb/GameLayer_en.csb" -> "layouts/res_csb_GameLayer_en"
std::string shotName(std::string layout)
{
    layout.erase(layout.size() - fs::path(layout).extension().string().size());
    std::replace(layout.begin(), layout.end(), '/', '_');
    return "layouts/" + layout;
}

class LayoutShot : public ::testing::TestWithParam<std::string> { };

TEST_P(LayoutShot, DrawsTheLayoutAtItsOwnSize)
{
    const std::string layout = GetParam();
    shots::useBuildResources();
    // The root's size is the screen's: 1920x1080, the launcher's 700x529, an item's own.
    stage::RefPtr<stage::Node> probe = stage::CSLoader::createNode(layout);
    ASSERT_TRUE(probe) << layout;
    stage::Size size = probe->getContentSize();
    if (size.width <= 0 || size.height <= 0)
        size = stage::Size(1920, 1080);
    probe.reset();

    stage::TestDriver driver(size);
    shots::useBuildResources();
    for (const std::string& sheet : layout_check::installedFiles(KV_BUILD_DIR, ".plist")) {
        if (isSpriteSheet(sheet))
            stage::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
    }
    stage::Scene* scene = stage::Scene::create();
    stage::Node* root = stage::CSLoader::createNode(layout);
    ASSERT_NE(root, nullptr) << layout;
    // The account pages show their boards, drawn at twice the size, at 0.485 (as the pages do).
    for (const char* board : {"openNotebook", "notebook"}) {
        if (stage::Node* node = root->seekByName(board))
            node->setScale(0.485f);
    }
    // Cards and list items are laid out around their root's origin: centre what they show.
    float left = size.width, bottom = size.height, right = 0, top = 0;
    for (const stage::Node* child : root->getChildren()) {
        const stage::Rect box = child->getBoundingBox();
        left = std::min(left, box.origin.x);
        bottom = std::min(bottom, box.origin.y);
        right = std::max(right, box.origin.x + box.size.width);
        top = std::max(top, box.origin.y + box.size.height);
    }
    if ((left < 0 || bottom < 0) && right - left <= size.width + 1 && top - bottom <= size.height + 1) {
        root->setPosition((size.width - (left + right)) / 2, (size.height - (bottom + top)) / 2);
    }
    // Items, cards and overlays have no ground of their own: they are drawn on the paper of
    // the boards and lists that hold them.
    stage::ui::Layout* paper = stage::ui::Layout::create();
    paper->setContentSize(size);
    paper->setBackGroundColorType(stage::ui::Layout::BackGroundColorType::SOLID);
    paper->setBackGroundColor(stage::Color3B(255, 249, 236));
    scene->addChild(paper);
    scene->addChild(root);
    driver.runScene(scene);
    EXPECT_THAT(shots::take(shotName(layout)), ::testing::IsEmpty()) << "pictures drawn as placeholders";
}

std::string testName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = shotName(info.param).substr(std::string("layouts/").size());
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, LayoutShot,
                         ::testing::ValuesIn(layout_check::installedFiles(KV_BUILD_DIR, ".csb")), testName);

}  // namespace
