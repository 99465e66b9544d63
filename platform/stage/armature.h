// Skeletal and frame animations: the armature data manager reads each armature's animation file
// (our JSON under the ".ExportJson" names, with the ".plist" sheet of its pictures; format in
// README "Animation files"), armatures are made by name, and their animation plays a movement:
// bones (a tree of pictures) moved, turned, scaled and faded by key frames, or pictures swapped
// frame by frame. Positions are in the armature node's points from its origin.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/stage/node.h"
#include "platform/stage/texture2d.h"

namespace stage {

struct ArmatureFileInfo {
    std::string imagePath;
    std::string plistPath;
    std::string configFilePath;
};

// One armature file, as read.
struct ArmatureData {
    struct Bone {
        std::string name;
        int parent = -1;      // index of the parent bone; -1: the armature
        std::string display;  // frame name in the sheet; "" shows nothing
        Vec2 position;
        float rotation = 0;  // degrees clockwise
        Vec2 scale{1, 1};
        int z = 0;
    };
    // The key frames of one bone property; values are offsets from the set-up pose (scales multiply).
    struct Key {
        int frame = 0;
        float value = 0;
        bool tween = true;
    };
    enum class Property { X, Y, Rotation, ScaleX, ScaleY, Opacity };
    struct Movement {
        std::string name;
        int duration = 1;  // frames
        bool loop = true;
        std::map<std::pair<int, Property>, std::vector<Key>> tracks;       // by bone and property
        std::map<int, std::vector<std::pair<int, std::string>>> displays;  // by bone: frame, picture
    };
    std::string name;
    float frameRate = 24;
    std::vector<Bone> bones;  // parents before their children
    std::vector<Movement> movements;
};

class ArmatureDataManager {
public:
    static ArmatureDataManager* getInstance();
    static void destroyInstance();

    // Loads the sheet into the sprite-frame cache and reads the animation file; the armature's
    // name is the file's base name without its extension. A missing or malformed file is logged
    // and leaves the name without data.
    void addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                             const std::string& configFilePath);
    // Null when no file of that armature was added.
    const ArmatureFileInfo* getArmatureFileInfo(const std::string& armatureName) const;
    // Null when no file of that name was added or it could not be read.
    std::shared_ptr<const ArmatureData> getArmatureData(const std::string& armatureName) const;
    void removeArmatureFileInfo(const std::string& configFilePath);

private:
    ArmatureDataManager() = default;
    struct Entry {
        ArmatureFileInfo files;
        std::shared_ptr<const ArmatureData> data;
    };
    std::map<std::string, Entry> entries_;
};

class ArmatureAnimation {
public:
    // durationTo (frames of blending into the movement) is not used: movements start at once.
    // loop -1 takes the movement's own setting, 0 plays once, above 0 loops. An unknown name or
    // index is logged and stops the animation.
    void play(const std::string& movementName, int durationTo = -1, int loop = -1);
    void playWithIndex(int movementIndex, int durationTo = -1, int loop = -1);
    void stop();
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }

    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    // -1 before anything played.
    int getCurrentMovementIndex() const { return movementIndex_; }
    const std::string& getCurrentMovementID() const { return movementName_; }
    int getLoop() const { return loop_; }
    int getPlayCount() const { return playCount_; }
    // The frame shown, counted from the movement's start.
    float getCurrentFrame() const { return frame_; }
    int getMovementCount() const;

private:
    friend class Armature;
    void advance(float dt);
    const ArmatureData::Movement* currentMovement() const;

    std::shared_ptr<const ArmatureData> data_;
    bool playing_ = false;
    bool paused_ = false;
    int movementIndex_ = -1;
    std::string movementName_;
    int loop_ = -1;
    bool looping_ = false;
    int playCount_ = 0;
    float frame_ = 0;
};

class Armature : public Node {
public:
    Armature();
    // An armature whose data were not added still comes (logged) and draws nothing.
    static Armature* create(const std::string& name);
    using Node::init;
    bool init(const std::string& name);

    ArmatureAnimation* getAnimation() { return &animation_; }
    const ArmatureAnimation* getAnimation() const { return &animation_; }
    bool hasArmatureData() const { return animation_.data_ != nullptr; }

    void onEnter() override;
    void update(float dt) override;
    std::string getDescription() const override;
    void draw(Renderer& renderer, const AffineTransform& transform) override;

private:
    ArmatureAnimation animation_;
    std::map<std::string, RefPtr<Texture2D>> textures_;  // by picture file; null: unreadable
};

}  // namespace stage
