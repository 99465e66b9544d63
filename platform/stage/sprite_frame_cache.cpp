/*
 * Keeps one process-wide cache of sprite frames keyed by frame name, filled either from JSON sheet
 * files or one frame at a time. addSpriteFramesWithFile resolves the sheet through FileUtils and
 * parses it with rapidjson. It builds a SpriteFrame per entry against the texture path beside the
 * sheet and records the frame names under the sheet's name in framesOfSheet_. That second map is
 * what isSpriteFramesWithFileLoaded and removeSpriteFramesFromFile consult, so the two maps must
 * be changed together. removeUnusedSpriteFrames prunes frames first and then drops the records of
 * sheets that lost any frame.
 */
#include "platform/stage/sprite_frame_cache.h"

#include <algorithm>
#include <memory>

#include <rapidjson/document.h>

#include "platform/stage/file_utils.h"
#include "platform/stage/log.h"

namespace stage {
namespace {

// A function-local static, so the pointer exists before first use; destroyInstance empties it and
// the next getInstance builds a fresh, empty cache.
std::unique_ptr<SpriteFrameCache>& spriteFrameCacheInstance()
{
    static std::unique_ptr<SpriteFrameCache> instance;
    return instance;
}

// Missing members and non-numbers read as 0, so an entry without "width" yields a zero-width
// rectangle rather than being skipped.
float numberMember(const rapidjson::Value& object, const char* name)
{
    const auto found = object.FindMember(name);
    return found != object.MemberEnd() && found->value.IsNumber() ? found->value.GetFloat() : 0.0f;
}

}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance()
{
    auto& instance = spriteFrameCacheInstance();
    // Uses new rather than std::make_unique because the constructor is private.
    if (!instance)
        instance.reset(new SpriteFrameCache());
    return instance.get();
}

void SpriteFrameCache::destroyInstance()
{
    spriteFrameCacheInstance().reset();
}

SpriteFrameCache::~SpriteFrameCache() = default;

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& sheetFile)
{
    // Sheets are recorded by the name as passed, not by the resolved path.
    if (isSpriteFramesWithFileLoaded(sheetFile))
        return;
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist(sheetFile)) {
        log("stage: no sprite sheet %s", sheetFile.c_str());
        return;
    }
    const std::string sheetPath = files->fullPathForFilename(sheetFile);
    rapidjson::Document sheet;
    sheet.Parse(files->getStringFromFile(sheetPath).c_str());
    // FindMember is only called on an object, and the check below tests IsObject before comparing
    // with MemberEnd, so a parsed array or number never reaches those iterators.
    const auto texture = sheet.IsObject() ? sheet.FindMember("texture") : rapidjson::Value::MemberIterator();
    const auto frames = sheet.IsObject() ? sheet.FindMember("frames") : rapidjson::Value::MemberIterator();
    if (sheet.HasParseError() || !sheet.IsObject() || texture == sheet.MemberEnd() ||
        !texture->value.IsString() || frames == sheet.MemberEnd() || !frames->value.IsObject()) {
        log("stage: sprite sheet %s is not a sheet of frames", sheetFile.c_str());
        return;
    }
    // Keeps the sheet's folder with its trailing slash: "res/Piano/Staff.plist" gives
    // "res/Piano/". With no slash, find_last_of returns npos, npos + 1 wraps to 0 and the folder
    // is empty.
    const std::string folder = sheetPath.substr(0, sheetPath.find_last_of('/') + 1);
    const std::string texturePath = folder + texture->value.GetString();
    // Creates the sheet's record before the loop, so a valid sheet with no usable entries still
    // counts as loaded.
    std::set<std::string>& names = framesOfSheet_[sheetFile];
    for (const auto& entry : frames->value.GetObject()) {
        if (!entry.value.IsObject())
            continue;
        const Rect rect(numberMember(entry.value, "x"), numberMember(entry.value, "y"),
                        numberMember(entry.value, "width"), numberMember(entry.value, "height"));
        const std::string name = entry.name.GetString();
        // Frames are keyed by name alone, so a name already present, from any sheet or from
        // addSpriteFrame, is replaced.
        frames_[name] = SpriteFrame::create(texturePath, rect);
        names.insert(name);
    }
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& sheetFile) const
{
    return framesOfSheet_.contains(sheetFile);
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name)
{
    if (frame)
        frames_[name] = frame;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const
{
    const auto found = frames_.find(name);
    return found == frames_.end() ? nullptr : found->second.get();
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name)
{
    frames_.erase(name);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& sheetFile)
{
    const auto found = framesOfSheet_.find(sheetFile);
    if (found == framesOfSheet_.end())
        return;
    // Erases by name, so a frame that later replaced this sheet's frame under the same name goes
    // too.
    for (const std::string& name : found->second)
        frames_.erase(name);
    framesOfSheet_.erase(found);
}

void SpriteFrameCache::removeUnusedSpriteFrames()
{
    // A count of 1 means the cache's RefPtr is the only holder left.
    std::erase_if(frames_, [](const auto& entry) { return entry.second->getReferenceCount() == 1; });
    // A sheet with frames gone is read again by the next addSpriteFramesWithFile.
    std::erase_if(framesOfSheet_, [this](const auto& sheet) {
        // Example: for a sheet with frames a and b where only a was unused, the sheet loses its
        // record while b stays cached, and reloading the sheet then replaces b with a new frame. A
        // sheet with no names is kept, since any_of over an empty set is false.
        return std::any_of(sheet.second.begin(), sheet.second.end(),
                           [this](const std::string& name) { return !frames_.contains(name); });
    });
}

void SpriteFrameCache::removeSpriteFrames()
{
    // Clears both maps together so no sheet stays marked loaded without its frames.
    frames_.clear();
    framesOfSheet_.clear();
}

}  // namespace stage
