// Drawing tests: a fresh director with a small headless window, a scratch folder for
// pictures made on the spot, and a look at the rendered frame.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/stage/director.h"
#include "platform/stage/image.h"
#include "platform/stage/renderer.h"
#include "platform/stage/scene.h"
#include "tests/support/temp_folder/temp_folder.h"

class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        director = stage::Director::getInstance();
        director->reset();
        auto* view = stage::GLView::createWithRect("draw", stage::Rect(0, 0, 200, 100), 1.0f, "headless");
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
        scene = stage::Scene::create();
        director->runWithScene(scene);
        director->tick(0);
    }
    void TearDown() override { director->reset(); }

    // A PNG of one colour (with a different top-left pixel, to see orientation) in the scratch folder.
    std::string writePicture(const std::string& name, int width, int height, stage::Color4B color,
                             stage::Color4B corner) const
    {
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const stage::Color4B& pixel = x == 0 && y == 0 ? corner : color;
                pixels.insert(pixels.end(), {pixel.r, pixel.g, pixel.b, pixel.a});
            }
        }
        stage::RefPtr<stage::Image> image = stage::makeRef<stage::Image>();
        EXPECT_TRUE(image->initWithRawData(std::move(pixels), width, height));
        const std::string path = (folder / name).string();
        EXPECT_TRUE(image->saveToFile(path, color.a == 255 && corner.a == 255));
        return path;
    }

    // Renders the running scene; y is counted from the bottom, as node positions are.
    const stage::Canvas& render()
    {
        return director->getRenderer().renderScene(scene, director->getWinSize());
    }
    stage::Color4B pixelAt(int x, int y)
    {
        const stage::Canvas& canvas = director->getRenderer().getScreen();
        return canvas.getColorAt(x, canvas.getHeight() - 1 - y);
    }

    stage::Director* director = nullptr;
    stage::Scene* scene = nullptr;
    const TempFolder scratch;  // of this run alone: other runs on the machine draw the same tests
    const std::filesystem::path folder = scratch.path();
};

inline bool isNear(stage::Color4B actual, stage::Color4B expected, int tolerance = 2)
{
    return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance;
}
