/*
 * Implements the scene-tree node. A parent retains its children in a vector kept sorted by local
 * z-order, and the lifecycle walks (onEnter, onExit and the transition pair) iterate retained
 * snapshots so that handlers may change the tree mid-walk. Position, anchor, rotation skew, skew
 * and scale make a node-to-parent affine transform, which is chained through the ancestors for
 * world conversions. Timers and actions live in the scheduler and action manager taken from the
 * director at construction: they are registered paused while the node is off-scene, resumed by
 * onEnter, paused by onExit and dropped by cleanup or destruction.
 */
#include "platform/stage/node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/stage/action.h"
#include "platform/stage/action_manager.h"
#include "platform/stage/director.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/log.h"
#include "platform/stage/scene.h"

namespace stage {
namespace {

// Converts degrees for cos, sin and tan, e.g. 90 gives pi/2.
float radians(float degrees)
{
    return degrees * std::numbers::pi_v<float> / 180.0f;
}

}  // namespace

Node::Node()
    : scheduler_(Director::getInstance()->getScheduler())
    , actionManager_(Director::getInstance()->getActionManager())
    , eventDispatcher_(Director::getInstance()->getEventDispatcher())
{
}

Node* Node::create()
{
    return createObject<Node>();
}

bool Node::init()
{
    return true;
}

// Children are released without onExit or cleanup, and parent_ is cleared first so that a child
// still referenced elsewhere does not point at this node. Everything registered for this target is
// then removed, so no service calls into a destroyed node.
Node::~Node()
{
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    actionManager_->removeAllActionsFromTarget(this);
    scheduler_->unscheduleAllForTarget(this);
    eventDispatcher_->removeEventListenersForTarget(this);
}

std::string Node::getDescription() const
{
    return describeAs("Node");
}

// Name "ok" and tag 3 give `Node "ok" tag=3`; with no name and INVALID_TAG the result is just the
// kind.
std::string Node::describeAs(const std::string& kind) const
{
    std::string text = kind;
    if (!name_.empty())
        text += " \"" + name_ + "\"";
    if (tag_ != INVALID_TAG)
        text += " tag=" + std::to_string(tag_);
    return text;
}

// ---- Tree

void Node::addChild(Node* child)
{
    // A null child passes z-order 0 through, so the two-argument overload logs it and returns.
    addChild(child, child ? child->localZOrder_ : 0);
}

// Only a direct self-add is refused here. The retain taken below is the parent's one reference per
// child; detachChild or the destructor releases it.
void Node::addChild(Node* child, int localZOrder)
{
    if (!child) {
        log("stage: addChild with a null child");
        return;
    }
    if (child->parent_) {
        log("stage: addChild of a node that already has a parent (\"%s\")", child->name_.c_str());
        return;
    }
    if (child == this) {
        log("stage: addChild of a node to itself");
        return;
    }
    child->retain();
    child->parent_ = this;
    insertChild(child, localZOrder);
    // A child added to a running parent enters at once, and it gets the transition-finished call
    // only if the parent already had it.
    if (running_) {
        child->onEnter();
        if (transitionFinished_)
            child->onEnterTransitionDidFinish();
    }
}

// The tag is set before addChild's checks, so it stays changed even when the child is refused.
void Node::addChild(Node* child, int localZOrder, int tag)
{
    if (child)
        child->tag_ = tag;
    addChild(child, localZOrder);
}

// As with the tag overload, the name stays changed even when addChild refuses the child.
void Node::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (child)
        child->name_ = name;
    addChild(child, localZOrder);
}

// upper_bound needs children_ sorted by z-order. Example: z-orders [-1, 0, 0, 2] and a new 0 give
// position 3, after both zeros.
void Node::insertChild(Node* child, int localZOrder)
{
    child->localZOrder_ = localZOrder;
    // After every child of the same or a lower z-order: equal z-orders keep their order of arrival.
    auto position = std::upper_bound(children_.begin(), children_.end(), localZOrder,
                                     [](int z, const Node* other) { return z < other->localZOrder_; });
    children_.insert(position, child);
}

// Erasing and reinserting keeps the sort order, and it places this node last among equal z-orders,
// even when the value is unchanged.
void Node::setLocalZOrder(int localZOrder)
{
    if (!parent_) {
        localZOrder_ = localZOrder;
        return;
    }
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    parent_->insertChild(this, localZOrder);
}

Node* Node::getChildByName(const std::string& name) const
{
    for (Node* child : children_) {
        if (child->name_ == name)
            return child;
    }
    return nullptr;
}

Node* Node::getChildByTag(int tag) const
{
    for (Node* child : children_) {
        if (child->tag_ == tag)
            return child;
    }
    return nullptr;
}

// Preorder search: a child is checked, then its whole subtree, then the next sibling, so a match
// deep under an earlier child wins over a later direct child.
Node* Node::seekByName(const std::string& name) const
{
    for (Node* child : children_) {
        if (child->name_ == name)
            return child;
        if (Node* found = child->seekByName(name))
            return found;
    }
    return nullptr;
}

// Trace of "Panel//login/": parts "Panel", "", "login" and "" (start equals size), and empty parts
// are skipped. A part that is not found makes current null and ends the loop.
Node* Node::findByPath(const std::string& path) const
{
    const Node* current = this;
    std::size_t start = 0;
    while (current && start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) {
            const Node* next = current->getChildByName(part);
            current = next ? next : current->seekByName(part);
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    // current equals this only when the path had no non-empty part, such as "" or "/", and that
    // case returns null rather than this node.
    return const_cast<Node*>(current == this ? nullptr : current);
}

// Anything that is not this node's own child is ignored silently.
void Node::removeChild(Node* child, bool cleanup)
{
    if (!child || child->parent_ != this)
        return;
    detachChild(child, cleanup);
}

// The exit calls run while the child is still attached. Release comes last, because it may free
// the child.
void Node::detachChild(Node* child, bool cleanup)
{
    if (running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup)
        child->cleanup();
    child->parent_ = nullptr;
    children_.erase(std::find(children_.begin(), children_.end(), child));
    child->release();
}

// Unlike removeChildByTag, a missing child is logged here.
void Node::removeChildByName(const std::string& name, bool cleanup)
{
    if (Node* child = getChildByName(name)) {
        removeChild(child, cleanup);
    } else {
        log("stage: removeChildByName: no child named \"%s\"", name.c_str());
    }
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    if (Node* child = getChildByTag(tag))
        removeChild(child, cleanup);
}

void Node::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

// Exit handlers may remove siblings, so the walk uses the retained snapshot and skips children
// already detached.
void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    for (const RefPtr<Node>& child : childrenSnapshot()) {
        if (child->parent_ == this)
            detachChild(child.get(), cleanup);
    }
}

void Node::removeFromParent()
{
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup)
{
    if (parent_)
        parent_->removeChild(this, cleanup);
}

// Null when the root of the tree is not a Scene, for example a detached subtree.
Scene* Node::getScene() const
{
    const Node* root = this;
    while (root->parent_)
        root = root->parent_;
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

// Each RefPtr retains, so children stay alive during a walk even if they are removed from the
// tree.
std::vector<RefPtr<Node>> Node::childrenSnapshot() const
{
    return {children_.begin(), children_.end()};
}

// ---- Lifecycle

void Node::onEnter()
{
    // Children enter first, then this node's timers and actions resume, and running_ is set last.
    // The !running_ check skips a child that is already running.
    transitionFinished_ = false;
    for (const RefPtr<Node>& child : childrenSnapshot()) {
        if (child->parent_ == this && !child->running_)
            child->onEnter();
    }
    resume();
    running_ = true;
}

void Node::onEnterTransitionDidFinish()
{
    // addChild reads this flag to decide whether a newly added child also gets this call.
    transitionFinished_ = true;
    for (const RefPtr<Node>& child : childrenSnapshot()) {
        if (child->parent_ == this)
            child->onEnterTransitionDidFinish();
    }
}

void Node::onExitTransitionDidStart()
{
    for (const RefPtr<Node>& child : childrenSnapshot()) {
        if (child->parent_ == this)
            child->onExitTransitionDidStart();
    }
}

void Node::onExit()
{
    // This node pauses and stops running before its children exit.
    pause();
    running_ = false;
    for (const RefPtr<Node>& child : childrenSnapshot()) {
        if (child->parent_ == this && child->running_)
            child->onExit();
    }
}

// Unlike the lifecycle walks, this recurses into every snapshotted child without checking parent_.
void Node::cleanup()
{
    stopAllActions();
    unscheduleAllCallbacks();
    unscheduleUpdate();
    for (const RefPtr<Node>& child : childrenSnapshot())
        child->cleanup();
}

void Node::pause()
{
    scheduler_->pauseTarget(this);
    actionManager_->pauseTarget(this);
}

void Node::resume()
{
    scheduler_->resumeTarget(this);
    actionManager_->resumeTarget(this);
}

// ---- Geometry

void Node::setPosition(const Vec2& position)
{
    position_ = position;
}

Vec2 Node::getAnchorPointInPoints() const
{
    return {anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height};
}

// The transform is T(origin) * turn * T(-anchor). Example: size 100x50, anchor (0.5, 0.5),
// position (200, 100): the corner (0, 0) goes to (-50, -25), then to (150, 75). With
// ignoreAnchorPointForPosition the origin becomes (250, 125), so the corner lands on the position.
AffineTransform Node::getNodeToParentTransform() const
{
    const Vec2 anchor = getAnchorPointInPoints();
    // The anchor point sits at the position, unless the position names the bottom-left corner.
    Vec2 origin = position_;
    if (ignoreAnchorPointForPosition_)
        origin += anchor;
    const float rotationX = radians(rotationSkewX_);
    const float rotationY = radians(rotationSkewY_);
    // Clockwise rotation: the x axis turns by the y rotation skew, the y axis by the x rotation skew.
    AffineTransform turn{std::cos(rotationY) * scaleX_,
                         -std::sin(rotationY) * scaleX_,
                         std::sin(rotationX) * scaleY_,
                         std::cos(rotationX) * scaleY_,
                         0,
                         0};
    // Only a nonzero skew builds the three-factor product rotation·skew·scale; otherwise the
    // single matrix above is used, with the scale folded in.
    if (skewX_ != 0 || skewY_ != 0) {
        const AffineTransform skew{1, std::tan(radians(skewY_)), std::tan(radians(skewX_)), 1, 0, 0};
        const AffineTransform scale{scaleX_, 0, 0, scaleY_, 0, 0};
        const AffineTransform rotation{
            std::cos(rotationY), -std::sin(rotationY), std::sin(rotationX), std::cos(rotationX), 0, 0};
        turn = rotation.concat(skew).concat(scale);
    }
    const AffineTransform toAnchor{1, 0, 0, 1, -anchor.x, -anchor.y};
    const AffineTransform toPosition{1, 0, 0, 1, origin.x, origin.y};
    return toPosition.concat(turn).concat(toAnchor);
}

// Each ancestor's transform is composed on the left, so the nearest parent applies first and the
// root applies last.
AffineTransform Node::getNodeToWorldTransform() const
{
    AffineTransform transform = getNodeToParentTransform();
    for (const Node* ancestor = parent_; ancestor; ancestor = ancestor->parent_) {
        transform = ancestor->getNodeToParentTransform().concat(transform);
    }
    return transform;
}

AffineTransform Node::getWorldToNodeTransform() const
{
    return getNodeToWorldTransform().inverse();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const
{
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const
{
    return getNodeToWorldTransform().apply(nodePoint);
}

// Example: size 100x50 and anchor (0.5, 0.5): the node point (50, 25) becomes (0, 0).
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const
{
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const
{
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

// Goes through the full node-to-parent transform, so rotation, skew and scale affect the box.
Rect Node::getBoundingBox() const
{
    return getNodeToParentTransform().apply(Rect(0, 0, contentSize_.width, contentSize_.height));
}

// ---- Look

bool Node::isVisibleOnScreen() const
{
    for (const Node* node = this; node; node = node->parent_) {
        if (!node->visible_)
            return false;
    }
    return true;
}

// Multiplies in the ancestors up to the first one that does not cascade. Example: own 255, parent
// 128 cascading, grandparent 128 not cascading: 1 × 128/255 ≈ 0.502, which gives 128.
std::uint8_t Node::getDisplayedOpacity() const
{
    float opacity = float(opacity_) / 255.0f;
    for (const Node* node = parent_; node && node->cascadeOpacity_; node = node->parent_) {
        opacity *= float(node->opacity_) / 255.0f;
    }
    return std::uint8_t(std::lround(opacity * 255.0f));
}

// Works per channel, as with opacity: red 200 under a cascading parent with red 128 gives 200 ×
// 128/255 ≈ 100.4, which gives 100.
Color3B Node::getDisplayedColor() const
{
    float red = color_.r, green = color_.g, blue = color_.b;
    for (const Node* node = parent_; node && node->cascadeColor_; node = node->parent_) {
        red *= float(node->color_.r) / 255.0f;
        green *= float(node->color_.g) / 255.0f;
        blue *= float(node->color_.b) / 255.0f;
    }
    return {std::uint8_t(std::lround(red)), std::uint8_t(std::lround(green)),
            std::uint8_t(std::lround(blue))};
}

// ---- Drawing

void Node::visit()
{
    visit(Director::getInstance()->getRenderer(), AffineTransform::IDENTITY);
}

void Node::visit(Renderer& renderer, const AffineTransform& parentTransform)
{
    // An invisible node hides its whole subtree.
    if (!visible_)
        return;
    const AffineTransform transform = parentTransform.concat(getNodeToParentTransform());
    std::size_t index = 0;
    // Relies on children_ being sorted: the negative z-orders form a prefix, and index carries on
    // past them after draw.
    for (; index < children_.size() && children_[index]->localZOrder_ < 0; ++index) {
        children_[index]->visit(renderer, transform);
    }
    draw(renderer, transform);
    for (; index < children_.size(); ++index)
        children_[index]->visit(renderer, transform);
}

void Node::draw(Renderer&, const AffineTransform&)
{
}

// ---- Timers

void Node::scheduleUpdate()
{
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority)
{
    // Passing !running_ registers an off-scene node's update as paused until onEnter resumes it.
    scheduler_->scheduleUpdate(
        [this](float dt) {
            const RefPtr<Node> keepAlive(this);  // update() may remove the last reference
            update(dt);
        },
        this, priority, !running_);
}

void Node::unscheduleUpdate()
{
    scheduler_->unscheduleUpdate(this);
}

void Node::update(float)
{
}

void Node::schedule(SchedulerCallback callback, const std::string& key)
{
    // Interval 0 and kRepeatForever.
    schedule(std::move(callback), 0, kRepeatForever, 0, key);
}

void Node::schedule(SchedulerCallback callback, float interval, const std::string& key)
{
    schedule(std::move(callback), interval, kRepeatForever, 0, key);
}

void Node::schedule(SchedulerCallback callback, float interval, unsigned int repeat, float delay,
                    const std::string& key)
{
    // The node stays alive through its own callback, even when the callback removes it.
    scheduler_->schedule(
        [this, callback = std::move(callback)](float dt) {
            const RefPtr<Node> keepAlive(this);
            callback(dt);
        },
        this, interval, repeat, delay, !running_, key);
}

void Node::scheduleOnce(SchedulerCallback callback, float delay, const std::string& key)
{
    // Interval 0 and repeat 0 with a delay: the one-shot form.
    schedule(std::move(callback), 0, 0, delay, key);
}

void Node::unschedule(const std::string& key)
{
    scheduler_->unschedule(key, this);
}

void Node::unscheduleAllCallbacks()
{
    // Leaves the per-frame update, which cleanup removes separately.
    scheduler_->unscheduleTimersForTarget(this);
}

bool Node::isScheduled(const std::string& key) const
{
    return scheduler_->isScheduled(key, this);
}

// ---- Actions

Action* Node::runAction(Action* action)
{
    if (!action) {
        log("stage: runAction with a null action");
        return nullptr;
    }
    // Like timers, actions on an off-scene node are added paused.
    actionManager_->addAction(action, this, !running_);
    return action;
}

void Node::stopAction(Action* action)
{
    actionManager_->removeAction(action);
}

void Node::stopAllActions()
{
    actionManager_->removeAllActionsFromTarget(this);
}

void Node::stopActionByTag(int tag)
{
    actionManager_->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag)
{
    actionManager_->removeAllActionsByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const
{
    return actionManager_->getActionByTag(tag, this);
}

std::size_t Node::getNumberOfRunningActions() const
{
    return actionManager_->getNumberOfRunningActionsInTarget(this);
}

}  // namespace stage
