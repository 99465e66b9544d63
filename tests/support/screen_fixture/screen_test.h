// The fixture of screen tests: a fresh director with the test driver on the manual clock, the
// build tree's res/ and passport/ as the install folder, user defaults, the writable folder,
// the working folder and the first-run file "info.json" ({"first":false}) in a folder of the
// test's own (home), the screen registry and the sign-in state put back afterwards, and the
// click sounds recorded instead of played.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/stage/test_driver.h"
#include "shell/kvp_login_manager.h"
#include "shell/screen_makers.h"
#include "tests/support/temp_folder/temp_folder.h"

// Records the sounds the pages play.
class RecordedSounds : public PlatformPlayEffect {
public:
    void play(const std::string& path) override { played.push_back(path); }
    std::vector<std::string> played;
};

// A bare layer with that name, standing in for a screen that a page under test opens.
stage::Layer* namedLayer(const std::string& name);

class ScreenTest : public ::testing::Test {
protected:
    ScreenTest();
    ~ScreenTest() override;

    // Runs frames of 1/60 s, never ahead of the wall clock, until done() holds; false when limit
    // of wall time passes first (for answers that come from a server thread: framesUntil). The
    // limit only stops a hang: on a machine whose cores are all taken, a sign-in with its child
    // list and pictures took over 17 s.
    bool runFramesUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds limit = std::chrono::seconds(30));

    TempFolder home;
    stage::TestDriver driver;
    RecordedSounds sounds;

private:
    ScopedScreenMakers makers_;
    std::vector<std::string> savedSearchPaths_;
    std::string savedRoot_;
    std::string savedConfigHome_;
    std::string savedDataHome_;
    PlatformPlayEffect* savedPlayEffect_ = nullptr;
    std::filesystem::path savedWorkingFolder_;
};
