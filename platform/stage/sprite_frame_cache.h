// SpriteFrameCache: named sprite frames, loaded from sprite-sheet files (".plist" names kept,
// our own JSON inside) or added one by one. Sheet format:
//   {"texture": "Staff.png",                      (relative to the sheet's folder)
//    "frames": {"Piano/Staff/dot.png": {"x": 0, "y": 0, "width": 12, "height": 12}, ...}}
// Rectangles are in texture pixels, y from the top. Main thread only.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/stage/animation.h"
#include "platform/stage/ref.h"

namespace stage {

class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();
    ~SpriteFrameCache();

    // Adding
    // Loads every frame of the sheet once; a missing or malformed sheet is logged and adds none.
    void addSpriteFramesWithFile(const std::string& sheetFile);
    bool isSpriteFramesWithFileLoaded(const std::string& sheetFile) const;
    // Replaces a frame of the same name.
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);

    // Null when no frame has that name.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;

    // Removing
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& sheetFile);
    // Drops the frames that only the cache holds.
    void removeUnusedSpriteFrames();
    void removeSpriteFrames();

private:
    SpriteFrameCache() = default;

    std::map<std::string, RefPtr<SpriteFrame>> frames_;
    std::map<std::string, std::set<std::string>> framesOfSheet_;
};

}  // namespace stage
