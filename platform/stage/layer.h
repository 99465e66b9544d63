// Layer: a node of the design size that pages derive from. Positioned by its bottom-left corner and
// scaled around its centre, as the engine's layers are.
#pragma once

#include "platform/stage/node.h"

namespace stage {

class Layer : public Node {
public:
    // Public for createObject<> and subclasses; create() is the way to get one.
    Layer();
    static Layer* create();
    bool init() override;
    std::string getDescription() const override;
};

}  // namespace stage
