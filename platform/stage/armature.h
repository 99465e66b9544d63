// Skeletal animations: the armature data files registered by name, armatures made by name,
// and their animation's state (which movement plays, looping, stopped). This engine keeps
// the state for screens and tests; an armature draws nothing.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/stage/node.h"

namespace stage {

struct ArmatureFileInfo {
    std::string imagePath;
    std::string plistPath;
    std::string configFilePath;
};

class ArmatureDataManager {
public:
    static ArmatureDataManager* getInstance();
    static void destroyInstance();

    // The armature's name is the config file's base name without its extension.
    void addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                             const std::string& configFilePath);
    // Null when no file of that armature was added.
    const ArmatureFileInfo* getArmatureFileInfo(const std::string& armatureName) const;
    void removeArmatureFileInfo(const std::string& configFilePath);

private:
    ArmatureDataManager() = default;
    std::map<std::string, ArmatureFileInfo> files_;
};

class ArmatureAnimation {
public:
    // durationTo is kept for the caller's eyes only; loop -1 takes the movement's own setting,
    // 0 plays once, above 0 loops.
    void play(const std::string& movementName, int durationTo = -1, int loop = -1);
    void playWithIndex(int movementIndex, int durationTo = -1, int loop = -1);
    void stop();
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }

    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    // -1 before anything played or after a movement was played by name.
    int getCurrentMovementIndex() const { return movementIndex_; }
    const std::string& getCurrentMovementID() const { return movementName_; }
    int getLoop() const { return loop_; }
    int getPlayCount() const { return playCount_; }

private:
    bool playing_ = false;
    bool paused_ = false;
    int movementIndex_ = -1;
    std::string movementName_;
    int loop_ = -1;
    int playCount_ = 0;
};

class Armature : public Node {
public:
    Armature();
    // An armature whose data were not added still comes (logged), as the engine's does.
    static Armature* create(const std::string& name);
    bool init(const std::string& name);

    ArmatureAnimation* getAnimation() { return &animation_; }
    const ArmatureAnimation* getAnimation() const { return &animation_; }
    bool hasArmatureData() const { return hasData_; }

    std::string getDescription() const override;

private:
    ArmatureAnimation animation_;
    bool hasData_ = false;
};

}  // namespace stage
