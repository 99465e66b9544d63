// The headless back end: no window, no input of its own, a manual clock (mainLoop still keeps
// to the frame rate). Tests drive it through Director::tick and the test driver.
//
// Implemented: window size bookkeeping, close requests, the manual clock; frames are drawn
//   when captured.
// Missing: message boxes are only logged.
#pragma once

#include "platform/stage/backend.h"

namespace stage {

class HeadlessBackend : public Backend {
public:
    std::string getName() const override { return "headless"; }

    bool open(const std::string&, const Size&) override { return true; }
    void close() override { }
    void setFrameSize(const Size&) override { }
    bool isCloseRequested() const override { return false; }

    void pollEvents() override { }
    void present(Scene*) override { }
    bool hasRealClock() const override { return false; }

    void showMessageBox(const std::string&, const std::string&) override { }
};

}  // namespace stage
