// Scene: the root of a tree that the director runs. Its content size is the design size.
#pragma once

#include "platform/stage/node.h"

namespace stage {

class Scene : public Node {
public:
    // Public for createObject<> and subclasses; create() is the way to get one.
    Scene();
    static Scene* create();
    bool init() override;
    std::string getDescription() const override;
};

}  // namespace stage
