/*
 * Loads skeletal animation files written as JSON into shared, read-only ArmatureData, stores them
 * by armature name in the process-wide data manager, and plays and draws them on Armature nodes.
 * Reading checks each bone, movement and key frame; a FileFormatError is logged and makes the
 * whole file yield null. ArmatureAnimation keeps the current movement and a fractional frame
 * counter that Armature::update advances on each scheduled update. draw samples every bone's
 * tracks at that frame, combines bone transforms down the parent chain, sorts by z and draws each
 * bone's picture from the sprite frame cache.
 */
#include "platform/stage/armature.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/stage/director.h"
#include "platform/stage/internal/json_reader.h"
#include "platform/stage/log.h"
#include "platform/stage/renderer.h"
#include "platform/stage/sprite_frame_cache.h"
#include "platform/stage/texture_cache.h"

namespace stage {
namespace {

using internal::JsonReader;
using rapidjson::Value;
using Property = ArmatureData::Property;

// These are the allowed keys at each level; objects are checked against these sets, so a key newly
// read below must be added here too.
const internal::KeySet kFileKeys = {"armature", "frameRate", "bones", "animations"};
const internal::KeySet kBoneKeys = {"name", "parent", "display", "x", "y", "rotation", "scale", "z"};
const internal::KeySet kMovementKeys = {"name", "duration", "loop", "tracks"};
const internal::KeySet kKeyKeys = {"frame", "x", "y", "rotation", "scale", "opacity", "display", "tween"};

// The instance is created lazily by getInstance and dropped by destroyInstance.
std::unique_ptr<ArmatureDataManager>& dataManagerInstance()
{
    static std::unique_ptr<ArmatureDataManager> instance;
    return instance;
}

// Strips the directory and the last extension: "anim/hero.json" gives "hero". With no slash, npos
// + 1 wraps to 0 and the whole string is kept; with no dot, substr(0, npos) keeps everything.
// Entries are stored and removed under this name.
std::string armatureNameOf(const std::string& configFilePath)
{
    const std::string base = configFilePath.substr(configFilePath.find_last_of('/') + 1);
    return base.substr(0, base.find_last_of('.'));
}

// Rejects a missing key as well as a non-array value, so every file must have "bones" and
// "animations".
const Value& arrayOf(const JsonReader& reader, const Value& json, const char* key)
{
    const Value* value = reader.find(json, key);
    if (value == nullptr || !value->IsArray())
        reader.fail(std::string("\"") + key + "\" must be an array");
    return *value;
}

float numberOr(const JsonReader& reader, const Value& json, const char* key, float fallback)
{
    const Value* value = reader.find(json, key);
    return value == nullptr ? fallback : reader.number(*value, key);
}

// Parents are looked up only among bones already read, so every parent index is smaller than its
// child's. draw relies on this to have the parent's pose ready when it reaches the child. An empty
// parent string makes a root bone, and parent keeps its default value.
ArmatureData::Bone readBone(const JsonReader& reader, const Value& json,
                            const std::vector<ArmatureData::Bone>& before)
{
    if (!json.IsObject())
        reader.fail("a bone must be an object");
    reader.warnUnknownKeys(json, kBoneKeys);
    ArmatureData::Bone bone;
    const Value* name = reader.find(json, "name");
    if (name == nullptr)
        reader.fail("a bone needs \"name\"");
    bone.name = reader.string(*name, "name");
    if (const Value* v = reader.find(json, "parent"); v != nullptr && !reader.string(*v, "parent").empty()) {
        const std::string parent = reader.string(*v, "parent");
        // If several earlier bones share the parent's name, the first one is used.
        const auto found = std::find_if(before.begin(), before.end(),
                                        [&](const auto& other) { return other.name == parent; });
        if (found == before.end())
            reader.fail("bone \"" + bone.name + "\": its parent \"" + parent + "\" must come before it");
        bone.parent = int(found - before.begin());
    }
    if (const Value* v = reader.find(json, "display"))
        bone.display = reader.string(*v, "display");
    bone.position = Vec2(numberOr(reader, json, "x", 0), numberOr(reader, json, "y", 0));
    bone.rotation = numberOr(reader, json, "rotation", 0);
    if (const Value* v = reader.find(json, "scale"))
        bone.scale = reader.scale(*v, "scale");
    if (const Value* v = reader.find(json, "z"))
        bone.z = reader.integer(*v, "z");
    return bone;
}

// Key values go into one track per bone and property pair, and display keys go into a list per
// bone. Both are sorted by frame at the end, so keys written out of order in the file still sample
// correctly.
ArmatureData::Movement readMovement(const JsonReader& reader, const Value& json,
                                    const std::vector<ArmatureData::Bone>& bones)
{
    if (!json.IsObject())
        reader.fail("an animation must be an object");
    reader.warnUnknownKeys(json, kMovementKeys);
    ArmatureData::Movement movement;
    if (const Value* v = reader.find(json, "name"))
        movement.name = reader.string(*v, "name");
    if (const Value* v = reader.find(json, "duration"))
        movement.duration = reader.integer(*v, "duration");
    // The check runs whether or not "duration" was given. advance uses the duration as the loop
    // length in fmod, so it must be at least 1.
    if (movement.duration < 1)
        reader.fail("animation \"" + movement.name + "\": \"duration\" must be at least 1 frame");
    if (const Value* v = reader.find(json, "loop"))
        movement.loop = reader.boolean(*v, "loop");
    const Value* tracks = reader.find(json, "tracks");
    if (tracks == nullptr)
        return movement;
    if (!tracks->IsObject())
        reader.fail("\"tracks\" must map bone names to key frames");
    // Each track name must match a declared bone; with duplicate bone names, the first declaration
    // is used.
    for (const auto& track : tracks->GetObject()) {
        const std::string boneName = track.name.GetString();
        const auto found =
            std::find_if(bones.begin(), bones.end(), [&](const auto& bone) { return bone.name == boneName; });
        if (found == bones.end())
            reader.fail("animation \"" + movement.name + "\" moves no bone \"" + boneName + "\"");
        const int bone = int(found - bones.begin());
        if (!track.value.IsArray())
            reader.fail("the key frames of \"" + boneName + "\" must be an array");
        for (const Value& key : track.value.GetArray()) {
            if (!key.IsObject())
                reader.fail("a key frame must be an object");
            reader.warnUnknownKeys(key, kKeyKeys);
            const Value* at = reader.find(key, "frame");
            if (at == nullptr)
                reader.fail("a key frame needs \"frame\"");
            const int frame = reader.integer(*at, "frame");
            if (frame < 0)
                reader.fail("\"frame\" must not be negative");
            const Value* tween = reader.find(key, "tween");
            // tween defaults to true; false makes the key hold its value until the next key
            // instead of interpolating.
            const bool tweens = tween == nullptr || reader.boolean(*tween, "tween");
            const auto add = [&](Property property, float value) {
                movement.tracks[{bone, property}].push_back({frame, value, tweens});
            };
            if (const Value* v = reader.find(key, "x"))
                add(Property::X, reader.number(*v, "x"));
            if (const Value* v = reader.find(key, "y"))
                add(Property::Y, reader.number(*v, "y"));
            if (const Value* v = reader.find(key, "rotation"))
                add(Property::Rotation, reader.number(*v, "rotation"));
            // One scale key fills both the ScaleX and ScaleY tracks.
            if (const Value* v = reader.find(key, "scale")) {
                const Vec2 scale = reader.scale(*v, "scale");
                add(Property::ScaleX, scale.x);
                add(Property::ScaleY, scale.y);
            }
            if (const Value* v = reader.find(key, "opacity")) {
                // Opacity is stored on the 0..255 scale, which matches the neutral 255 and the
                // divisor used in draw.
                add(Property::Opacity, float(reader.byte(reader.number(*v, "opacity"), "opacity")));
            }
            if (const Value* v = reader.find(key, "display"))
                movement.displays[bone].emplace_back(frame, reader.string(*v, "display"));
        }
    }
    // stable_sort keeps file order among keys at the same frame. sample then returns the later of
    // them, because it skips any pair whose end frame is at or before the current frame. draw's
    // display loop likewise keeps the last match.
    const auto byFrame = [](const auto& a, const auto& b) { return a.frame < b.frame; };
    for (auto& entry : movement.tracks)
        std::stable_sort(entry.second.begin(), entry.second.end(), byFrame);
    for (auto& entry : movement.displays) {
        std::stable_sort(entry.second.begin(), entry.second.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    return movement;
}

// Returns null when the file cannot be read as a JSON object, or on any format error. Without an
// "armature" key, the data is named after the file.
std::shared_ptr<const ArmatureData> readArmatureFile(const std::string& configFilePath)
{
    const std::unique_ptr<rapidjson::Document> document =
        internal::readJsonObjectFile(configFilePath, "animation");
    if (!document)
        return nullptr;
    const JsonReader reader(configFilePath);
    try {
        const Value& json = *document;
        reader.warnUnknownKeys(json, kFileKeys);
        auto data = std::make_shared<ArmatureData>();
        data->name = armatureNameOf(configFilePath);
        if (const Value* v = reader.find(json, "armature"))
            data->name = reader.string(*v, "armature");
        if (const Value* v = reader.find(json, "frameRate"))
            data->frameRate = reader.number(*v, "frameRate");
        // The negated form also rejects NaN, as well as zero and negative rates.
        if (!(data->frameRate > 0))
            reader.fail("\"frameRate\" must be positive");
        for (const Value& bone : arrayOf(reader, json, "bones").GetArray())
            data->bones.push_back(readBone(reader, bone, data->bones));
        for (const Value& movement : arrayOf(reader, json, "animations").GetArray()) {
            // Movements are read after all bones, so a track may name any bone.
            data->movements.push_back(readMovement(reader, movement, data->bones));
        }
        return data;
    } catch (const internal::FileFormatError& error) {
        log("stage: animation file %s", error.what());
        return nullptr;
    }
}

// The value of a property's track at a frame: before its first key the set-up pose (neutral),
// linear between keys unless the earlier one does not tween, the last key's value after it.
float sample(const std::vector<ArmatureData::Key>& keys, float frame, float neutral)
{
    if (keys.empty() || frame < float(keys.front().frame))
        return neutral;
    for (std::size_t index = 0; index + 1 < keys.size(); ++index) {
        const ArmatureData::Key& from = keys[index];
        const ArmatureData::Key& to = keys[index + 1];
        // Skips every interval that ends at or before the frame, so the first interval still ahead
        // of it is used.
        if (frame >= float(to.frame))
            continue;
        if (!from.tween || to.frame == from.frame)
            return from.value;
        // Example: keys (0, value 10, tween) and (10, value 30): frame 5 gives share 0.5 and value
        // 20; frame 12 gives 30; frame -1 gives neutral.
        const float share = (frame - float(from.frame)) / float(to.frame - from.frame);
        return from.value + (to.value - from.value) * share;
    }
    return keys.back().value;
}

}  // namespace

// ---- Data manager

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

// The plist's frames go into the global sprite frame cache before the config is parsed. An entry
// is stored even if parsing fails, with null data, and a later add with the same derived name
// replaces it.
void ArmatureDataManager::addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                                              const std::string& configFilePath)
{
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath);
    entries_[armatureNameOf(configFilePath)] =
        Entry{ArmatureFileInfo{imagePath, plistPath, configFilePath}, readArmatureFile(configFilePath)};
}

const ArmatureFileInfo* ArmatureDataManager::getArmatureFileInfo(const std::string& armatureName) const
{
    const auto found = entries_.find(armatureName);
    return found == entries_.end() ? nullptr : &found->second.files;
}

std::shared_ptr<const ArmatureData>
ArmatureDataManager::getArmatureData(const std::string& armatureName) const
{
    const auto found = entries_.find(armatureName);
    return found == entries_.end() ? nullptr : found->second.data;
}

void ArmatureDataManager::removeArmatureFileInfo(const std::string& configFilePath)
{
    // The key is the name derived from the path, not the "armature" value inside the file,
    // matching how addArmatureFileInfo stores entries.
    entries_.erase(armatureNameOf(configFilePath));
}

// ---- Animation

int ArmatureAnimation::getMovementCount() const
{
    return data_ ? int(data_->movements.size()) : 0;
}

const ArmatureData::Movement* ArmatureAnimation::currentMovement() const
{
    // Any index outside the movement list, such as the -1 left by an unknown name, yields null,
    // and advance and draw then use no movement.
    if (!data_ || movementIndex_ < 0 || movementIndex_ >= int(data_->movements.size()))
        return nullptr;
    return &data_->movements[std::size_t(movementIndex_)];
}

void ArmatureAnimation::play(const std::string& movementName, int durationTo, int loop)
{
    // If several movements share the name, the last match wins, because the loop never stops
    // early. An unknown name still records the name and increments playCount_, but leaves the
    // armature stopped.
    int index = -1;
    if (data_) {
        for (std::size_t at = 0; at < data_->movements.size(); ++at) {
            if (data_->movements[at].name == movementName)
                index = int(at);
        }
    }
    movementName_ = movementName;
    if (index < 0) {
        log("stage: armature has no movement \"%s\"", movementName.c_str());
        movementIndex_ = -1;
        playing_ = false;
        ++playCount_;
        return;
    }
    playWithIndex(index, durationTo, loop);
}

// The unnamed second argument is ignored. A loop below 0 uses the movement's own loop flag, 0
// plays once and any positive value loops. Playback restarts at frame 0 and unpaused.
void ArmatureAnimation::playWithIndex(int movementIndex, int, int loop)
{
    ++playCount_;
    movementIndex_ = movementIndex;
    loop_ = loop;
    frame_ = 0;
    paused_ = false;
    const ArmatureData::Movement* movement = currentMovement();
    if (movement == nullptr) {
        if (data_)
            log("stage: armature %s has no movement %d", data_->name.c_str(), movementIndex);
        playing_ = false;
        return;
    }
    movementName_ = movement->name;
    looping_ = loop < 0 ? movement->loop : loop > 0;
    playing_ = true;
}

void ArmatureAnimation::stop()
{
    playing_ = false;
    paused_ = false;
}

void ArmatureAnimation::advance(float dt)
{
    const ArmatureData::Movement* movement = currentMovement();
    if (!isPlaying() || movement == nullptr)
        return;
    // frame_ counts file frames: dt seconds times frameRate. Example: at 30 fps with duration 20,
    // frame_ 19 plus dt 0.1 gives 22. Looping wraps that to 2; otherwise playback stops on frame
    // 19, the last frame.
    frame_ += dt * data_->frameRate;
    const float length = float(movement->duration);
    if (frame_ < length)
        return;
    if (looping_) {
        frame_ = std::fmod(frame_, length);
    } else {
        frame_ = length - 1;
        playing_ = false;
    }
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
    // The data is held through a shared pointer, so removing it from the manager later does not
    // free what this armature draws. An unknown name leaves data_ null; init still succeeds, but
    // the node draws nothing.
    animation_.data_ = ArmatureDataManager::getInstance()->getArmatureData(name);
    if (!animation_.data_)
        log("stage: no armature data named %s", name.c_str());
    return true;
}

void Armature::onEnter()
{
    Node::onEnter();
    // update, and with it advance, is scheduled only once the node enters the stage.
    scheduleUpdate();
}

void Armature::update(float dt)
{
    animation_.advance(dt);
}

std::string Armature::getDescription() const
{
    std::string text = describeAs("Armature");
    if (animation_.isPlaying())
        text += " playing " + std::to_string(animation_.getCurrentMovementIndex());
    return text;
}

void Armature::draw(Renderer& renderer, const AffineTransform& transform)
{
    const ArmatureData* data = animation_.data_.get();
    if (data == nullptr)
        return;
    const ArmatureData::Movement* movement = animation_.currentMovement();
    const float frame = animation_.frame_;
    // Returns the neutral value when no movement is selected or the bone has no key for the
    // property, so the set-up pose shows through.
    const auto track = [&](int bone, Property property, float neutral) {
        if (movement == nullptr)
            return neutral;
        const auto found = movement->tracks.find({bone, property});
        return found == movement->tracks.end() ? neutral : sample(found->second, frame, neutral);
    };
    struct Pose {
        AffineTransform transform;
        float opacity = 1;
        std::string display;
        int z = 0;
    };
    std::vector<Pose> poses(data->bones.size());
    for (std::size_t index = 0; index < data->bones.size(); ++index) {
        const ArmatureData::Bone& bone = data->bones[index];
        const int id = int(index);
        // Track values are offsets on the set-up position and rotation, and factors on its scale.
        const Vec2 place = bone.position + Vec2(track(id, Property::X, 0), track(id, Property::Y, 0));
        // Degrees are negated and converted to radians; example: a rotation of 90 gives turn
        // -pi/2, so the cosine is 0 and the sine is -1.
        const float turn =
            -(bone.rotation + track(id, Property::Rotation, 0)) * std::numbers::pi_v<float> / 180.0f;
        const float scaleX = bone.scale.x * track(id, Property::ScaleX, 1);
        const float scaleY = bone.scale.y * track(id, Property::ScaleY, 1);
        const AffineTransform local{std::cos(turn) * scaleX,
                                    std::sin(turn) * scaleX,
                                    -std::sin(turn) * scaleY,
                                    std::cos(turn) * scaleY,
                                    place.x,
                                    place.y};
        Pose& pose = poses[index];
        // Parents always come first, so poses[parent] is already final here. The local transform
        // is combined with the parent's through concat. Opacity multiplies down the chain: a
        // parent at 128 and a child at 255 give about 0.5.
        pose.transform = bone.parent < 0 ? local : poses[std::size_t(bone.parent)].transform.concat(local);
        pose.opacity = track(id, Property::Opacity, 255) / 255.0f *
            (bone.parent < 0 ? 1 : poses[std::size_t(bone.parent)].opacity);
        pose.display = bone.display;
        pose.z = bone.z;
        if (movement != nullptr) {
            // Frame sequences: the last display key at or before the frame holds.
            if (const auto found = movement->displays.find(id); found != movement->displays.end()) {
                for (const auto& [at, picture] : found->second) {
                    if (float(at) <= frame)
                        pose.display = picture;
                }
            }
        }
    }
    // Bones are drawn in ascending z; stable_sort keeps declaration order among equal z.
    std::vector<std::size_t> order(poses.size());
    for (std::size_t index = 0; index < order.size(); ++index)
        order[index] = index;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return poses[a].z < poses[b].z; });

    const Color3B color = getDisplayedColor();
    const float opacity = float(getDisplayedOpacity()) / 255.0f;
    for (std::size_t index : order) {
        const Pose& pose = poses[index];
        // Bones with no picture or zero opacity are skipped before any cache lookup.
        if (pose.display.empty() || pose.opacity <= 0)
            continue;
        SpriteFrame* picture = SpriteFrameCache::getInstance()->getSpriteFrameByName(pose.display);
        if (picture == nullptr)
            continue;
        // A sheet picture that cannot be read is tried (and logged) once.
        const auto [entry, fresh] = textures_.try_emplace(picture->getTextureFileName());
        if (fresh)
            entry->second =
                Director::getInstance()->getTextureCache()->addImage(picture->getTextureFileName());
        // textures_ keeps the load result for each texture file name, so a null entry is skipped
        // on every later frame.
        if (!entry->second)
            continue;
        const Texture2D* texture = entry->second.get();
        Rect source = picture->getRect();
        // An empty rectangle, such as Rect::ZERO from addSpriteFrameWithFile, means the whole
        // texture.
        if (source.size.width <= 0 || source.size.height <= 0) {
            source = Rect(0, 0, float(texture->getPixelsWide()), float(texture->getPixelsHigh()));
        }
        // The picture is centred on the bone's origin: a 40x20 source covers (-20,-10) to (20,10).
        const Rect destination(-source.size.width / 2, -source.size.height / 2, source.size.width,
                               source.size.height);
        // Alpha combines the bone's chained opacity with the node's displayed opacity, clamped and
        // rounded: 0.5 times 0.8 gives 0.4, which becomes 102.
        const Color4B tint{
            color.r, color.g, color.b,
            std::uint8_t(std::lround(std::clamp(pose.opacity * opacity, 0.0f, 1.0f) * 255.0f))};
        // The node's transform is applied on top of each bone's pose.
        renderer.drawTexture(*texture, source, destination, transform.concat(pose.transform), tint);
    }
}

}  // namespace stage
