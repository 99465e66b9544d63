// A one-line message over whatever scene runs, gone after one second.
#pragma once

#include <string>

#include "platform/stage/layer.h"

class GVshowMessageLayer : public stage::Layer {
public:
    static constexpr float kShownSeconds = 1;

    // Shows message over the running scene (z-order 999) for kShownSeconds; the popup goes
    // with that scene if it is replaced sooner.
    static void show(const std::string& message);

    GVshowMessageLayer() = default;
    bool init(const std::string& message);
    std::string getDescription() const override { return describeAs("GVshowMessageLayer"); }
};

// "Please download the music" in the interface language, the song items' popup.
std::string downloadFirstMessage();
