/*
 * Keeps, for each target node, a list of retained actions, plus an order_ list of targets; each
 * target stays retained while it has entries. Removing an action only marks its entry and stops
 * it. purgeRemoved erases marked entries, drops emptied targets and releases them; it runs at once
 * outside a frame, or when update() finishes. update() steps a snapshot of each target's entry
 * count, so actions added by a step wait for the next frame, and it looks entries up again after
 * each step because steps may add or remove actions.
 */
#include "platform/stage/action_manager.h"

#include <algorithm>

#include "platform/stage/internal/scope_exit.h"
#include "platform/stage/action.h"
#include "platform/stage/node.h"

namespace stage {

ActionManager::~ActionManager()
{
    removeAllActions();
    // Purges explicitly because removals made while inFrame_ was set do not purge by themselves.
    purgeRemoved();
}

void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (!action || !target)
        return;
    auto [found, isNew] = targets_.try_emplace(target);
    // Only a new target is retained and appended to order_, and only then does paused take effect;
    // adding to a known target keeps its pause state.
    if (isNew) {
        target->retain();
        order_.push_back(target);
        found->second.paused = paused;
    }
    action->retain();
    // Started here so that getTarget() is valid at once; the first step comes with the next frame.
    found->second.entries.push_back({action, false});
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action)
{
    for (auto& [target, actions] : targets_) {
        for (Entry& entry : actions.entries) {
            // Stops at the first live match; an entry already marked removed is skipped, so a
            // repeated removal does nothing.
            if (entry.action == action && !entry.removed) {
                entry.removed = true;
                action->stop();
                if (!inFrame_)
                    purgeRemoved();
                return;
            }
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target)
{
    auto found = targets_.find(target);
    if (found == targets_.end())
        return;
    for (Entry& entry : found->second.entries) {
        if (!entry.removed && entry.action->getTag() == tag) {
            entry.removed = true;
            entry.action->stop();
            // Only the first live action with the tag is removed; removeAllActionsByTag removes
            // all of them.
            break;
        }
    }
    if (!inFrame_)
        purgeRemoved();
}

void ActionManager::removeAllActionsByTag(int tag, Node* target)
{
    auto found = targets_.find(target);
    if (found == targets_.end())
        return;
    for (Entry& entry : found->second.entries) {
        if (!entry.removed && entry.action->getTag() == tag) {
            entry.removed = true;
            entry.action->stop();
        }
    }
    if (!inFrame_)
        purgeRemoved();
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    auto found = targets_.find(target);
    if (found == targets_.end())
        return;
    for (Entry& entry : found->second.entries) {
        if (!entry.removed) {
            entry.removed = true;
            entry.action->stop();
        }
    }
    if (!inFrame_)
        purgeRemoved();
}

void ActionManager::removeAllActions()
{
    // Iterates a copy because purgeRemoved erases targets from order_ during the loop.
    for (Node* target : std::vector<Node*>(order_))
        removeAllActionsFromTarget(target);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const
{
    auto found = targets_.find(const_cast<Node*>(target));
    if (found == targets_.end())
        return nullptr;
    for (const Entry& entry : found->second.entries) {
        if (!entry.removed && entry.action->getTag() == tag)
            return entry.action;
    }
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const
{
    auto found = targets_.find(const_cast<Node*>(target));
    if (found == targets_.end())
        return 0;
    // Marked entries are not counted, so during a frame the count drops as soon as an action is
    // removed.
    return std::size_t(std::count_if(found->second.entries.begin(), found->second.entries.end(),
                                     [](const Entry& entry) { return !entry.removed; }));
}

void ActionManager::pauseTarget(Node* target)
{
    auto found = targets_.find(target);
    if (found != targets_.end())
        found->second.paused = true;
}

void ActionManager::resumeTarget(Node* target)
{
    auto found = targets_.find(target);
    if (found != targets_.end())
        found->second.paused = false;
}

void ActionManager::update(float dt)
{
    inFrame_ = true;
    const ScopeExit finish([this] {
        inFrame_ = false;
        purgeRemoved();
    });
    // Snapshot: actions and targets added by a step wait for the next frame.
    std::vector<std::pair<Node*, std::size_t>> work;
    for (Node* target : order_)
        work.emplace_back(target, targets_[target].entries.size());
    for (const auto& [target, count] : work) {
        // Entries are only appended while inFrame_ is set, so indexes below the snapshot count
        // stay valid.
        for (std::size_t index = 0; index < count; ++index) {
            auto found = targets_.find(target);
            // Checked before every action, so a step that pauses its target skips that target's
            // remaining actions this frame.
            if (found == targets_.end() || found->second.paused)
                break;
            Entry& entry = found->second.entries[index];
            if (entry.removed)
                continue;
            Action* action = entry.action;
            action->step(dt);
            // The step may have added actions (entries may have moved): look the entry up again.
            Entry& after = targets_[target].entries[index];
            // A step may remove its own action; the removed check keeps stop() from running twice.
            if (!after.removed && action->isDone()) {
                after.removed = true;
                action->stop();
            }
        }
    }
}

void ActionManager::purgeRemoved()
{
    std::vector<Ref*> toRelease;
    for (auto& [target, actions] : targets_) {
        for (Entry& entry : actions.entries) {
            if (entry.removed)
                toRelease.push_back(entry.action);
        }
        std::erase_if(actions.entries, [](const Entry& entry) { return entry.removed; });
    }
    std::vector<Node*> emptyTargets;
    for (Node* target : order_) {
        // operator[] cannot insert here because every node in order_ has a map entry.
        if (targets_[target].entries.empty())
            emptyTargets.push_back(target);
    }
    for (Node* target : emptyTargets) {
        targets_.erase(target);
        std::erase(order_, target);
    }
    // Released last: a release may delete a node whose destructor calls back into this manager.
    for (Ref* action : toRelease)
        action->release();
    for (Node* target : emptyTargets)
        target->release();
}

}  // namespace stage
