#include "platform/stage/particle_system.h"

#include "platform/stage/file_utils.h"
#include "platform/stage/log.h"

namespace stage {

ParticleSystemQuad::ParticleSystemQuad() = default;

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
    file_ = plistFile;
    if (!FileUtils::getInstance()->isFileExist(plistFile))
        log("stage: particle list %s not found", plistFile.c_str());
    return true;
}

void ParticleSystemQuad::onEnter()
{
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystemQuad::resetSystem()
{
    active_ = true;
    elapsed_ = 0;
    ++resetCount_;
}

void ParticleSystemQuad::stopSystem()
{
    active_ = false;
}

void ParticleSystemQuad::update(float dt)
{
    if (!active_ || duration_ == DURATION_INFINITY)
        return;
    elapsed_ += dt;
    if (elapsed_ < duration_)
        return;
    stopSystem();
    if (autoRemoveOnFinish_)
        removeFromParentAndCleanup(true);
}

std::string ParticleSystemQuad::getDescription() const
{
    return describeAs("ParticleSystem") + " file=" + file_ + (active_ ? " active" : " stopped");
}

}  // namespace stage
