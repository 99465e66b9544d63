// Layout files drawn: their sprites, particles and clipped lists as the screens show them.
#include <gtest/gtest.h>

#include <fstream>

#include "drawing_fixture.h"
#include "platform/stage/cs_loader.h"
#include "platform/stage/particle_system.h"
#include "platform/stage/sprite.h"
#include "platform/stage/sprite_frame_cache.h"

using namespace stage;

namespace {

const Color4B kRed{255, 0, 0, 255};
const Color4B kBlue{0, 0, 255, 255};
const Color4B kBlack{0, 0, 0, 255};

class LayoutDrawingTest : public DrawingTest {
protected:
    Node* load(const std::string& json)
    {
        const std::string path = (folder / "layout.csb").string();
        std::ofstream(path) << json;
        Node* root = CSLoader::createNode(path);
        if (root != nullptr)
            scene->addChild(root);
        return root;
    }
};

TEST_F(LayoutDrawingTest, SpritesSitAtTheirAnchorShowTheirPictureOverTheirSizeAndMissingArtShowsABox)
{
    const std::string red = writePicture("red.png", 20, 10, kRed, kRed);
    const std::string blue = writePicture("blue.png", 4, 4, kBlue, kBlue);
    Node* root = load(R"({"children": [
      {"type": "Sprite", "name": "centred", "position": [50, 50], "image": ")" +
                      red + R"("},
      {"type": "Sprite", "name": "stretched", "position": [120, 10], "anchor": [0, 0], "size": [40, 20],
       "image": ")" + blue +
                      R"("},
      {"type": "Sprite", "name": "noFrame", "position": [180, 80], "size": [30, 16], "image": {"frame": "absent.png"}},
      {"type": "Particle", "name": "sparks", "position": [10, 10], "file": "nowhere.plist"}]})");
    ASSERT_NE(root, nullptr);

    auto* centred = dynamic_cast<Sprite*>(root->getChildByName("centred"));
    ASSERT_NE(centred, nullptr);
    EXPECT_EQ(centred->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(centred->getContentSize(), Size(20, 10));
    auto* missing = dynamic_cast<Sprite*>(root->getChildByName("noFrame"));
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->isPlaceholder());
    EXPECT_EQ(missing->getContentSize(), Size(30, 16));
    EXPECT_NE(dynamic_cast<ParticleSystemQuad*>(root->getChildByName("sparks")), nullptr);

    render();
    // Centred: x 40..60, y 45..55.
    EXPECT_TRUE(isNear(pixelAt(41, 46), kRed));
    EXPECT_TRUE(isNear(pixelAt(58, 53), kRed));
    EXPECT_TRUE(isNear(pixelAt(38, 50), kBlack));
    EXPECT_TRUE(isNear(pixelAt(50, 57), kBlack));
    // Stretched: the 4x4 picture covers x 120..160, y 10..30.
    EXPECT_TRUE(isNear(pixelAt(121, 11), kBlue));
    EXPECT_TRUE(isNear(pixelAt(158, 28), kBlue));
    EXPECT_TRUE(isNear(pixelAt(162, 20), kBlack));
    // The missing frame's grey box: x 165..195, y 72..88.
    const Color4B box = pixelAt(172, 80);
    EXPECT_GT(box.r, 60);
    EXPECT_TRUE(isNear(pixelAt(180, 92), kBlack));
}

TEST_F(LayoutDrawingTest, ClippingListsCutTheirItemsAtTheirEdgesAndNestedClipsMeet)
{
    // A list 100 x 40 whose first item, 60 high, reaches 20 above it; a clipping panel holds a
    // second clipping panel that sticks out to its right.
    Node* root = load(R"({"children": [
      {"type": "ListView", "name": "list", "position": [20, 10], "size": [100, 40], "children": [
        {"type": "Layout", "name": "item", "size": [80, 60], "backgroundColor": [255, 0, 0], "backgroundOpacity": 255}]},
      {"type": "Layout", "name": "outer", "position": [140, 10], "size": [40, 40], "clipping": true, "children": [
        {"type": "Layout", "name": "inner", "position": [20, 20], "size": [40, 40], "clipping": true,
         "backgroundColor": [0, 0, 255], "backgroundOpacity": 255}]}]})");
    ASSERT_NE(root, nullptr);
    render();
    // The item is centred across the list: x 30..110.
    EXPECT_TRUE(isNear(pixelAt(31, 12), kRed));
    EXPECT_TRUE(isNear(pixelAt(31, 48), kRed));
    EXPECT_TRUE(isNear(pixelAt(31, 52), kBlack));  // above the list's top edge: cut
    EXPECT_TRUE(isNear(pixelAt(108, 30), kRed));
    EXPECT_TRUE(isNear(pixelAt(112, 30), kBlack));
    // The inner panel covers x 160..200, y 30..70, the outer one lets x 140..180, y 10..50 through.
    EXPECT_TRUE(isNear(pixelAt(165, 35), kBlue));
    EXPECT_TRUE(isNear(pixelAt(178, 48), kBlue));
    EXPECT_TRUE(isNear(pixelAt(185, 35), kBlack));
    EXPECT_TRUE(isNear(pixelAt(165, 55), kBlack));
}

}  // namespace
