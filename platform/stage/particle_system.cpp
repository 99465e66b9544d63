/*
 * Loads an emitter's settings from a JSON file, then each frame emits particles at a rate, moves
 * them, steps their colour, size and spin, drops the dead and draws the living as textured quads.
 * readFile fills the emitter fields and look_, and absent keys keep the defaults already there.
 * emit draws every per-particle value from look_ through vary and the fixed-seed generator, and
 * update drives emission, the duration timer and motion. positionType_ decides which space
 * particle coordinates live in, and emitterOrigin and draw must agree on it.
 */
#include "platform/stage/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/stage/director.h"
#include "platform/stage/file_utils.h"
#include "platform/stage/image.h"
#include "platform/stage/internal/json_reader.h"
#include "platform/stage/log.h"
#include "platform/stage/renderer.h"
#include "platform/stage/texture_cache.h"

namespace stage {
namespace {

using internal::JsonReader;
using rapidjson::Value;

// Multiplies degrees into radians for angles and spins.
constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;

// The keys readFile understands; it passes this set to warnUnknownKeys for any others.
const internal::KeySet kParticleKeys = {
    "texture",    "duration",      "maxParticles", "emissionRate", "life",    "angle",        "speed",
    "gravity",    "radialAccel",   "positionVar",  "startSize",    "endSize", "startSpin",    "endSpin",
    "startColor", "startColorVar", "endColor",     "endColorVar",  "blend",   "positionType", "emitterMode"};

// A soft white dot for systems whose file names no picture.
Texture2D* defaultParticleTexture()
{
    // The dot is built once and kept in the texture cache under this key, so later calls return
    // the cached texture.
    const std::string key = "stage:particle-dot";
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (Texture2D* texture = cache->getTextureForKey(key))
        return texture;
    constexpr int kSide = 32;
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // This is the distance from the pixel centre to the image centre, as a fraction of
            // half the side, and alpha falls as (1 - d) squared. A centre pixel at d ≈ 0.044 gets
            // 233; a corner pixel with d above 1 gets 0.
            const float distance =
                std::hypot(x + 0.5f - kSide / 2.0f, y + 0.5f - kSide / 2.0f) / (kSide / 2.0f);
            const float alpha = std::clamp(1.0f - distance, 0.0f, 1.0f);
            pixels.insert(pixels.end(), {255, 255, 255, std::uint8_t(std::lround(alpha * alpha * 255.0f))});
        }
    }
    RefPtr<Image> image = makeRef<Image>();
    image->initWithRawData(std::move(pixels), kSide, kSide);
    return cache->addImage(image.get(), key);
}

ParticleSystemQuad::Range readRange(const JsonReader& reader, const Value& json, const char* key,
                                    ParticleSystemQuad::Range fallback)
{
    // An absent key keeps the fallback, which is the value already in look_. A present key must
    // hold a pair, read as value then variance.
    const Value* value = reader.find(json, key);
    if (value == nullptr)
        return fallback;
    const std::vector<float> pair = reader.numbers(*value, key, 2, 2);
    return {pair[0], pair[1]};
}

Color4F readUnitColor(const JsonReader& reader, const Value& json, const char* key, Color4F fallback)
{
    const Value* value = reader.find(json, key);
    if (value == nullptr)
        return fallback;
    const std::vector<float> parts = reader.numbers(*value, key, 4, 4);
    for (float part : parts) {
        // An out-of-range part goes to reader.fail, whose FileFormatError readFile catches,
        // rejecting the whole file.
        if (part < 0 || part > 1)
            reader.fail(std::string("\"") + key + "\" must hold four values in 0..1");
    }
    return {parts[0], parts[1], parts[2], parts[3]};
}

float clampUnit(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

}  // namespace

ParticleSystemQuad::ParticleSystemQuad()
{
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
}

ParticleSystemQuad* ParticleSystemQuad::create()
{
    return createObject<ParticleSystemQuad>();
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile)
{
    return createObject<ParticleSystemQuad>(plistFile);
}

bool ParticleSystemQuad::init(const std::string& plistFile)
{
    if (!Node::init())
        return false;
    // The file name is kept even when reading fails. A failed read sets totalParticles_ to 0, so
    // update never emits, yet init succeeds and the node exists empty; fields read before the
    // failure keep their values.
    file_ = plistFile;
    if (!readFile(plistFile))
        totalParticles_ = 0;
    return true;
}

bool ParticleSystemQuad::readFile(const std::string& plistFile)
{
    const std::unique_ptr<rapidjson::Document> document = internal::readJsonObjectFile(plistFile, "particle");
    if (!document)
        return false;
    const JsonReader reader(plistFile);
    try {
        const Value& json = *document;
        reader.warnUnknownKeys(json, kParticleKeys);
        // Only the gravity mode is accepted; the value is checked and not stored.
        if (const Value* v = reader.find(json, "emitterMode"))
            reader.choice(*v, "emitterMode", {"gravity"});
        if (const Value* v = reader.find(json, "duration"))
            duration_ = reader.number(*v, "duration");
        if (const Value* v = reader.find(json, "maxParticles")) {
            totalParticles_ = reader.integer(*v, "maxParticles");
            if (totalParticles_ < 0 || totalParticles_ > 10000)
                reader.fail("\"maxParticles\" must lie in 0..10000");
        }
        // Life must be positive, because it divides the default rate below and emit divides each
        // particle's steps by its life.
        look_.life = readRange(reader, json, "life", look_.life);
        if (look_.life.value <= 0)
            reader.fail("\"life\" must be positive");
        // Without an emissionRate key, the rate refills the pool as particles die. maxParticles 50
        // with life 2 gives 25 a second, about 50 alive at once.
        emissionRate_ = float(totalParticles_) / look_.life.value;
        if (const Value* v = reader.find(json, "emissionRate"))
            emissionRate_ = reader.number(*v, "emissionRate");
        look_.angle = readRange(reader, json, "angle", look_.angle);
        look_.speed = readRange(reader, json, "speed", look_.speed);
        look_.radialAccel = readRange(reader, json, "radialAccel", look_.radialAccel);
        look_.startSize = readRange(reader, json, "startSize", look_.startSize);
        look_.endSize = readRange(reader, json, "endSize", look_.endSize);
        look_.startSpin = readRange(reader, json, "startSpin", look_.startSpin);
        look_.endSpin = readRange(reader, json, "endSpin", look_.endSpin);
        look_.startColor = readUnitColor(reader, json, "startColor", look_.startColor);
        look_.startColorVar = readUnitColor(reader, json, "startColorVar", look_.startColorVar);
        look_.endColor = readUnitColor(reader, json, "endColor", look_.endColor);
        look_.endColorVar = readUnitColor(reader, json, "endColorVar", look_.endColorVar);
        if (const Value* v = reader.find(json, "gravity"))
            gravity_ = reader.vec2(*v, "gravity");
        if (const Value* v = reader.find(json, "positionVar"))
            positionVariance_ = reader.vec2(*v, "positionVar");
        if (const Value* v = reader.find(json, "blend")) {
            setBlendAdditive(reader.choice(*v, "blend", {"add", "normal"}) == "add");
        }
        if (const Value* v = reader.find(json, "positionType")) {
            const std::string type = reader.choice(*v, "positionType", {"free", "relative", "grouped"});
            positionType_ = type == "free" ? PositionType::FREE
                : type == "relative"       ? PositionType::RELATIVE
                                           : PositionType::GROUPED;
        }
        if (const Value* v = reader.find(json, "texture")) {
            // The picture lies beside the file; one that is missing leaves the default dot.
            const std::string path = FileUtils::getInstance()->fullPathForFilename(plistFile);
            // The directory of the resolved path is kept up to its last slash. With no slash,
            // find_last_of gives npos, npos + 1 is 0, and the name stands alone; for
            // …/fx/spark.plist and dot.png the picture is …/fx/dot.png.
            const std::string picture =
                path.substr(0, path.find_last_of('/') + 1) + reader.string(*v, "texture");
            if (Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(picture))
                texture_ = texture;
        }
    } catch (const internal::FileFormatError& error) {
        log("stage: particle file %s", error.what());
        return false;
    }
    return true;
}

void ParticleSystemQuad::onEnter()
{
    Node::onEnter();
    // update does all emitting and ageing, so it is scheduled as the node enters.
    scheduleUpdate();
}

// ---- Running

void ParticleSystemQuad::resetSystem()
{
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
    particles_.clear();
    // resetCount_ counts these calls; a fresh system starts active without one.
    ++resetCount_;
}

void ParticleSystemQuad::stopSystem()
{
    active_ = false;
    // Putting elapsed_ at duration_ leaves the timer finished. Only emission stops; particles_ is
    // untouched.
    elapsed_ = duration_;
    emitCounter_ = 0;
}

void ParticleSystemQuad::setTexture(Texture2D* texture)
{
    texture_ = texture;
}

void ParticleSystemQuad::setBlendAdditive(bool additive)
{
    blendFunc_ = additive ? BlendFunc::ADDITIVE : BlendFunc::ALPHA_PREMULTIPLIED;
}

float ParticleSystemQuad::vary(const Range& range)
{
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // Returns a uniform value in value ± variance; angle 90 with variance 10 gives 80 to 100.
    return range.value + range.variance * unit(random_);
}

Vec2 ParticleSystemQuad::emitterOrigin() const
{
    // Must match draw. FREE gives the anchor point in world space, RELATIVE the position in the
    // parent's space, and GROUPED the anchor point in the node's own space.
    switch (positionType_) {
    case PositionType::FREE:
        return convertToWorldSpace(getAnchorPointInPoints());
    case PositionType::RELATIVE:
        return getPosition();
    case PositionType::GROUPED:
        break;
    }
    return getAnchorPointInPoints();
}

void ParticleSystemQuad::emit()
{
    Particle particle;
    // Negative lives clip to zero and such particles are not emitted, which keeps the divisions by
    // life below away from zero.
    particle.timeToLive = std::max(0.0f, vary(look_.life));
    if (particle.timeToLive <= 0)
        return;
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    particle.origin = emitterOrigin();
    // The offset from origin is spread uniformly within ±positionVariance_ on each axis.
    particle.position = Vec2(positionVariance_.x * unit(random_), positionVariance_.y * unit(random_));
    const float direction = vary(look_.angle) * kDegrees;
    const float speed = vary(look_.speed);
    particle.velocity = Vec2(std::cos(direction) * speed, std::sin(direction) * speed);
    particle.radialAccel = vary(look_.radialAccel);
    const auto channel = [&](float base, float variance) {
        return clampUnit(base + variance * unit(random_));
    };
    // Each channel is its base plus a uniform share of its variance, clamped to 0..1.
    particle.color = {channel(look_.startColor.r, look_.startColorVar.r),
                      channel(look_.startColor.g, look_.startColorVar.g),
                      channel(look_.startColor.b, look_.startColorVar.b),
                      channel(look_.startColor.a, look_.startColorVar.a)};
    const Color4F end{
        channel(look_.endColor.r, look_.endColorVar.r), channel(look_.endColor.g, look_.endColorVar.g),
        channel(look_.endColor.b, look_.endColorVar.b), channel(look_.endColor.a, look_.endColorVar.a)};
    const float life = particle.timeToLive;
    // Steps are per second, so the particle reaches its end colour as it dies; start alpha 1, end
    // alpha 0 and life 2 give −0.5 a second.
    particle.colorStep = {(end.r - particle.color.r) / life, (end.g - particle.color.g) / life,
                          (end.b - particle.color.b) / life, (end.a - particle.color.a) / life};
    particle.size = std::max(0.0f, vary(look_.startSize));
    // With the sentinel end size, sizeStep stays 0 and the particle keeps its start size.
    if (look_.endSize.value != START_SIZE_EQUAL_TO_END_SIZE) {
        particle.sizeStep = (std::max(0.0f, vary(look_.endSize)) - particle.size) / life;
    }
    particle.rotation = vary(look_.startSpin);
    particle.rotationStep = (vary(look_.endSpin) - particle.rotation) / life;
    particles_.push_back(particle);
}

void ParticleSystemQuad::update(float dt)
{
    if (active_ && emissionRate_ > 0) {
        // emitCounter_ gathers time, and each interval passed emits one particle. Rate 25 gives
        // 0.04 s, so a 0.1 s frame emits two and leaves 0.02 for the next frame.
        const float interval = 1.0f / emissionRate_;
        emitCounter_ += dt;
        while (emitCounter_ > interval && particles_.size() < std::size_t(totalParticles_)) {
            emit();
            emitCounter_ -= interval;
        }
        // A full system does not save up emissions for later.
        if (particles_.size() >= std::size_t(totalParticles_))
            emitCounter_ = std::min(emitCounter_, interval);
    }
    // This runs before the motion, so the system stops in the frame its duration ends;
    // DURATION_INFINITY never stops on its own.
    if (active_ && duration_ != DURATION_INFINITY) {
        elapsed_ += dt;
        if (elapsed_ >= duration_)
            stopSystem();
    }
    for (Particle& particle : particles_) {
        // Life is taken first; a particle that dies this frame is not moved and is erased below.
        particle.timeToLive -= dt;
        if (particle.timeToLive <= 0)
            continue;
        Vec2 radial;
        // Radial acceleration points away from the origin along the particle's offset, or towards
        // it when negative. At the origin there is no direction and it is zero.
        const float distance = std::hypot(particle.position.x, particle.position.y);
        if (distance > 0)
            radial =
                Vec2(particle.position.x / distance, particle.position.y / distance) * particle.radialAccel;
        // Velocity is updated before position, so this frame's acceleration already moves the
        // particle.
        particle.velocity += (radial + gravity_) * dt;
        particle.position += particle.velocity * dt;
        particle.color = {clampUnit(particle.color.r + particle.colorStep.r * dt),
                          clampUnit(particle.color.g + particle.colorStep.g * dt),
                          clampUnit(particle.color.b + particle.colorStep.b * dt),
                          clampUnit(particle.color.a + particle.colorStep.a * dt)};
        particle.size = std::max(0.0f, particle.size + particle.sizeStep * dt);
        particle.rotation += particle.rotationStep * dt;
    }
    std::erase_if(particles_, [](const Particle& particle) { return particle.timeToLive <= 0; });
    // Only a stopped system removes itself, once its last particle has died and
    // autoRemoveOnFinish_ is set.
    if (!active_ && particles_.empty() && autoRemoveOnFinish_)
        removeFromParentAndCleanup(true);
}

std::string ParticleSystemQuad::getDescription() const
{
    return describeAs("ParticleSystem") + " file=" + file_ + (active_ ? " active" : " stopped");
}

// ---- Drawing

void ParticleSystemQuad::draw(Renderer& renderer, const AffineTransform& transform)
{
    if (particles_.empty())
        return;
    // A system without its own texture draws the generated dot; the whole texture is the source of
    // every quad.
    Texture2D* texture = texture_ ? texture_.get() : defaultParticleTexture();
    if (texture == nullptr)
        return;
    const Rect source(0, 0, float(texture->getPixelsWide()), float(texture->getPixelsHigh()));
    const Color3B tint = getDisplayedColor();
    const float opacity = float(getDisplayedOpacity()) / 255.0f;
    const BlendMode blend = isBlendAdditive() ? BlendMode::Additive : BlendMode::Normal;
    // Particles kept elsewhere than with the system are brought into its space.
    const AffineTransform worldToNode =
        positionType_ == PositionType::FREE ? getWorldToNodeTransform() : AffineTransform();
    const Vec2 here = getPosition();
    for (const Particle& particle : particles_) {
        if (particle.size <= 0)
            continue;
        // FREE particles are in world space and go through worldToNode. RELATIVE ones are in the
        // parent's space, so the node's position is taken off and its anchor point added; GROUPED
        // ones are already in the node's space.
        Vec2 place = particle.origin + particle.position;
        if (positionType_ == PositionType::FREE)
            place = worldToNode.apply(place);
        if (positionType_ == PositionType::RELATIVE)
            place = place - here + getAnchorPointInPoints();
        // Spin is clockwise in degrees, so it is negated and turned into radians for the rotation.
        const float turn = -particle.rotation * kDegrees;
        const AffineTransform local{std::cos(turn), std::sin(turn), -std::sin(turn),
                                    std::cos(turn), place.x,        place.y};
        const float half = particle.size / 2;
        // Particle colour scales the node's displayed colour, so 0.5 red under a tint of 255 gives
        // 128. Alpha is scaled by the node's opacity.
        const Color4B color{std::uint8_t(std::lround(particle.color.r * float(tint.r))),
                            std::uint8_t(std::lround(particle.color.g * float(tint.g))),
                            std::uint8_t(std::lround(particle.color.b * float(tint.b))),
                            std::uint8_t(std::lround(particle.color.a * opacity * 255.0f))};
        // The quad is centred on place, size points wide and high, turned by local and combined
        // with the node's transform.
        renderer.drawTexture(*texture, source, Rect(-half, -half, particle.size, particle.size),
                             transform.concat(local), color, false, false, blend);
    }
}

}  // namespace stage
