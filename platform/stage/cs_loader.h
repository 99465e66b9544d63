// CSLoader: builds screens from our layout files. The system keeps the engine's ".csb" file
// names; the files hold our own JSON node tree (format in README.md, "Layout files"). A
// missing or malformed file is logged and gives null.
#pragma once

#include <string>

#include "platform/stage/action_timeline.h"
#include "platform/stage/node.h"

namespace stage {

class CSLoader {
public:
    // The file's node tree, autoreleased.
    static Node* createNode(const std::string& filename);
    // The file's key-frame animations, autoreleased, to run on the root of a tree made from
    // the same file.
    static timeline::ActionTimeline* createTimeline(const std::string& filename);
};

}  // namespace stage
