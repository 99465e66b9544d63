// A fresh director with a 1920x1080 headless window for every test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/stage/director.h"
#include "tests/support/polling/frames_until.h"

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

    // Runs frames of 1/60 s, never ahead of the wall clock, until done() holds; false when limit
    // of wall time passes first (for answers that come from another thread: framesUntil).
    bool runFramesUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        return static_cast<bool>(framesUntil(
            "the condition", done, [this] { director->tick(1.0f / 60); }, limit));
    }

    stage::Director* director = nullptr;
};
