// The login page: the first screen of the game and the page every lost sign-in returns to.
// Building it settles the interface language and marks the user as signed in, so that
// message boxes opened over it only close.
#pragma once

#include "platform/stage/layer.h"

class KVPLoginLayer : public stage::Layer {
public:
    // Autoreleased; null when init fails. The caller adds it to a scene.
    static KVPLoginLayer* create();

    KVPLoginLayer() = default;
    bool init() override;
    std::string getDescription() const override { return describeAs("KVPLoginLayer"); }
};
