// Steps the running actions of every node once per frame. A target with actions is retained
// until its last action ends; the actions of a paused target (a node outside the running
// scene) keep their state and do not advance.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "platform/stage/ref.h"

namespace stage {

class Action;
class Node;

class ActionManager : public Ref {
public:
    ActionManager() = default;
    ~ActionManager() override;

    // Actions
    // Starts action on target; actions added during a frame take their first step in the next one.
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    bool hasActions() const { return !targets_.empty(); }

    // Pausing
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    // Frame step, called by the director.
    void update(float dt);

private:
    struct Entry {
        Action* action = nullptr;  // retained
        bool removed = false;
    };
    struct TargetActions {
        std::vector<Entry> entries;
        bool paused = false;
    };

    void purgeRemoved();

    // Targets in the order their first action came, so frames run in a fixed order.
    std::vector<Node*> order_;
    std::unordered_map<Node*, TargetActions> targets_;
    bool inFrame_ = false;
};

}  // namespace stage
