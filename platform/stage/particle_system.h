// ParticleSystemQuad: a particle effect read from a particle file (our JSON under the ".plist"
// names the screens give; format in README "Particle files"). It emits particles at its rate for
// its duration, moves them under gravity and radial acceleration, grows, spins and fades them
// from their start to their end values, and draws each as a tinted textured quad, blended
// normally or additively. Random variation comes from a fixed seed, so frames repeat exactly.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "platform/stage/gl_state.h"
#include "platform/stage/node.h"
#include "platform/stage/texture2d.h"

namespace stage {

class ParticleSystemQuad : public Node {
public:
    static constexpr float DURATION_INFINITY = -1;
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1;

    // Where living particles are kept: FREE in the world (they stay where they were emitted when
    // the system moves), RELATIVE to the system's parent, GROUPED with the system itself.
    enum class PositionType { FREE, RELATIVE, GROUPED };

    // A value and the most it may vary either way.
    struct Range {
        float value = 0;
        float variance = 0;
    };
    // How each particle starts and ends: life in seconds, angle in degrees (0 right, 90 up),
    // speed in points a second, sizes in points, spins in degrees clockwise, colours 0..1.
    struct Look {
        Range life{1, 0};
        Range angle{90, 0};
        Range speed{100, 0};
        Range radialAccel{0, 0};
        Range startSize{16, 0};
        Range endSize{START_SIZE_EQUAL_TO_END_SIZE, 0};
        Range startSpin{0, 0};
        Range endSpin{0, 0};
        Color4F startColor{1, 1, 1, 1};
        Color4F startColorVar{0, 0, 0, 0};
        Color4F endColor{1, 1, 1, 0};
        Color4F endColorVar{0, 0, 0, 0};
    };

    ParticleSystemQuad();
    // A system without a file: no particles until its emitter is set up by code.
    static ParticleSystemQuad* create();
    // A missing or malformed file is logged and gives a system without particles.
    static ParticleSystemQuad* create(const std::string& plistFile);
    using Node::init;
    bool init(const std::string& plistFile);

    const std::string& getFile() const { return file_; }

    // Running
    // Seconds of emission; DURATION_INFINITY emits until stopSystem.
    float getDuration() const { return duration_; }
    void setDuration(float seconds) { duration_ = seconds; }
    // Starts emitting from the beginning, dropping the particles alive (also what a new system does).
    void resetSystem();
    // Stops emitting; living particles finish their lives.
    void stopSystem();
    // Emitting now.
    bool isActive() const { return active_; }
    // How often the system has been (re)started.
    int getResetCount() const { return resetCount_; }
    // Removed from its parent once stopped and empty.
    bool isAutoRemoveOnFinish() const { return autoRemoveOnFinish_; }
    void setAutoRemoveOnFinish(bool autoRemove) { autoRemoveOnFinish_ = autoRemove; }
    std::size_t getParticleCount() const { return particles_.size(); }

    // Emitter
    int getTotalParticles() const { return totalParticles_; }
    void setTotalParticles(int count) { totalParticles_ = count < 0 ? 0 : count; }
    float getEmissionRate() const { return emissionRate_; }  // particles a second
    void setEmissionRate(float rate) { emissionRate_ = rate; }
    PositionType getPositionType() const { return positionType_; }
    void setPositionType(PositionType type) { positionType_ = type; }
    const Vec2& getPosVar() const { return positionVariance_; }
    void setPosVar(const Vec2& variance) { positionVariance_ = variance; }
    const Vec2& getGravity() const { return gravity_; }
    void setGravity(const Vec2& gravity) { gravity_ = gravity; }
    Texture2D* getTexture() const { return texture_.get(); }
    void setTexture(Texture2D* texture);
    const BlendFunc& getBlendFunc() const { return blendFunc_; }
    void setBlendFunc(const BlendFunc& blendFunc) { blendFunc_ = blendFunc; }
    bool isBlendAdditive() const { return blendFunc_.isAdditive(); }
    void setBlendAdditive(bool additive);

    // Particles
    const Look& getLook() const { return look_; }
    void setLook(const Look& look) { look_ = look; }

    void update(float dt) override;
    void onEnter() override;
    std::string getDescription() const override;
    void draw(Renderer& renderer, const AffineTransform& transform) override;

private:
    struct Particle {
        Vec2 position;  // from origin, in the space of the position type
        Vec2 origin;    // where the emitter was at birth, in the same space
        Vec2 velocity;
        float radialAccel = 0;
        Color4F color;
        Color4F colorStep;  // a second
        float size = 0;
        float sizeStep = 0;
        float rotation = 0;
        float rotationStep = 0;
        float timeToLive = 0;
    };

    bool readFile(const std::string& plistFile);
    void emit();
    // The emitter's place in the space its particles live in.
    Vec2 emitterOrigin() const;
    float vary(const Range& range);

    std::string file_;
    float duration_ = DURATION_INFINITY;
    float elapsed_ = 0;
    float emitCounter_ = 0;
    bool active_ = true;
    int resetCount_ = 0;
    bool autoRemoveOnFinish_ = false;
    int totalParticles_ = 0;
    float emissionRate_ = 0;
    PositionType positionType_ = PositionType::FREE;
    Vec2 positionVariance_;
    Vec2 gravity_;
    RefPtr<Texture2D> texture_;
    BlendFunc blendFunc_ = BlendFunc::ALPHA_PREMULTIPLIED;
    Look look_;
    std::vector<Particle> particles_;
    std::minstd_rand random_{20240601u};
};

}  // namespace stage
