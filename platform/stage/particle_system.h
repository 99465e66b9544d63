// ParticleSystemQuad: a particle effect from a particle list file. This engine keeps the
// effect's state (file, duration, running, finished) so screens and tests can follow it; it
// draws no particles.
#pragma once

#include <string>

#include "platform/stage/node.h"

namespace stage {

class ParticleSystemQuad : public Node {
public:
    static constexpr float DURATION_INFINITY = -1;

    ParticleSystemQuad();
    // A system without a file: no particles.
    static ParticleSystemQuad* create();
    // The file's name is kept whether or not it exists (a missing one is logged).
    static ParticleSystemQuad* create(const std::string& plistFile);
    using Node::init;
    bool init(const std::string& plistFile);

    const std::string& getFile() const { return file_; }
    // Seconds of emission; DURATION_INFINITY emits until stopSystem.
    float getDuration() const { return duration_; }
    void setDuration(float seconds) { duration_ = seconds; }
    // Starts emitting from the beginning (also what a new system does).
    void resetSystem();
    void stopSystem();
    // Emitting now.
    bool isActive() const { return active_; }
    // How often the system has been (re)started.
    int getResetCount() const { return resetCount_; }
    bool isAutoRemoveOnFinish() const { return autoRemoveOnFinish_; }
    void setAutoRemoveOnFinish(bool autoRemove) { autoRemoveOnFinish_ = autoRemove; }

    void update(float dt) override;
    void onEnter() override;
    std::string getDescription() const override;

private:
    std::string file_;
    float duration_ = DURATION_INFINITY;
    float elapsed_ = 0;
    bool active_ = true;
    int resetCount_ = 0;
    bool autoRemoveOnFinish_ = false;
};

}  // namespace stage
