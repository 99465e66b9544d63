// The scene every screen of the game lives in: its content plus, on top, a fresh loading layer
// (z-order 999) that the pages switch with "createLoadingLayer" and "removeLoadingLayer".
#pragma once

#include "platform/stage/scene.h"

class GVScene : public stage::Scene {
public:
    // Autoreleased; null when init fails.
    static GVScene* create();

    GVScene() = default;
    bool init() override;
    std::string getDescription() const override { return describeAs("GVScene"); }
};
