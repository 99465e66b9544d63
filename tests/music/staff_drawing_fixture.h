// Staff drawing tests: a reset director, the in-memory glyph sheet, and the engine's log lines
// collected (the drawing reports each problem once).
#pragma once

#include "platform/stage/director.h"
#include "platform/stage/log.h"
#include "platform/stage/ref.h"
#include "tests/support/staff_sheet/staff_test_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class StaffDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stage::Director::getInstance()->reset();
        staffsheet::install();
        previousSink_ = stage::setLogSink([this](const std::string& line) { log_.push_back(line); });
    }
    void TearDown() override
    {
        stage::setLogSink(previousSink_);
        stage::AutoreleasePool::getInstance()->clear();
    }

    std::vector<std::string> log_;
    stage::LogSink previousSink_;
};
