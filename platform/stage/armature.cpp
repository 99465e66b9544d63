#include "platform/stage/armature.h"

#include <memory>

#include "platform/stage/log.h"

namespace stage {
namespace {

std::unique_ptr<ArmatureDataManager>& dataManagerInstance()
{
    static std::unique_ptr<ArmatureDataManager> instance;
    return instance;
}

std::string armatureNameOf(const std::string& configFilePath)
{
    const std::string base = configFilePath.substr(configFilePath.find_last_of('/') + 1);
    return base.substr(0, base.find_last_of('.'));
}

}  // namespace

ArmatureDataManager* ArmatureDataManager::getInstance()
{
    auto& instance = dataManagerInstance();
    if (!instance)
        instance.reset(new ArmatureDataManager());
    return instance.get();
}

void ArmatureDataManager::destroyInstance()
{
    dataManagerInstance().reset();
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                                              const std::string& configFilePath)
{
    files_[armatureNameOf(configFilePath)] = ArmatureFileInfo{imagePath, plistPath, configFilePath};
}

const ArmatureFileInfo* ArmatureDataManager::getArmatureFileInfo(const std::string& armatureName) const
{
    const auto found = files_.find(armatureName);
    return found == files_.end() ? nullptr : &found->second;
}

void ArmatureDataManager::removeArmatureFileInfo(const std::string& configFilePath)
{
    files_.erase(armatureNameOf(configFilePath));
}

// ---- Animation

void ArmatureAnimation::play(const std::string& movementName, int, int loop)
{
    playing_ = true;
    paused_ = false;
    movementIndex_ = -1;
    movementName_ = movementName;
    loop_ = loop;
    ++playCount_;
}

void ArmatureAnimation::playWithIndex(int movementIndex, int durationTo, int loop)
{
    play("", durationTo, loop);
    movementIndex_ = movementIndex;
}

void ArmatureAnimation::stop()
{
    playing_ = false;
    paused_ = false;
}

// ---- Armature

Armature::Armature() = default;

Armature* Armature::create(const std::string& name)
{
    return createObject<Armature>(name);
}

bool Armature::init(const std::string& name)
{
    if (!Node::init())
        return false;
    setName(name);
    hasData_ = ArmatureDataManager::getInstance()->getArmatureFileInfo(name) != nullptr;
    if (!hasData_)
        log("stage: no armature data named %s", name.c_str());
    return true;
}

std::string Armature::getDescription() const
{
    std::string text = describeAs("Armature");
    if (animation_.isPlaying())
        text += " playing " + std::to_string(animation_.getCurrentMovementIndex());
    return text;
}

}  // namespace stage
