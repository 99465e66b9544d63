// A fresh director with a 1920x1080 headless window for every test.
#pragma once

#include <gtest/gtest.h>

#include "platform/stage/director.h"

class StageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        director = stage::Director::getInstance();
        director->reset();
        auto* view = stage::GLView::createWithRect("test", stage::Rect(0, 0, 1920, 1080), 1.0f, "headless");
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
    }
    void TearDown() override { director->reset(); }

    void tickFrames(int frames, float dt = 1.0f / 60)
    {
        for (int frame = 0; frame < frames; ++frame)
            director->tick(dt);
    }

    stage::Director* director = nullptr;
};
