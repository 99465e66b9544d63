// Node: the element of the scene tree. A parent owns (retains) its children; geometry
// (position, anchor, size, scale, rotation, skew) gives each node a transform to its parent;
// onEnter/onExit follow the node into and out of the running scene, which is what lets its
// timers, actions and event listeners run. A node's event listeners go with the node.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/stage/geometry.h"
#include "platform/stage/ref.h"
#include "platform/stage/scheduler.h"

namespace stage {

class Action;
class ActionManager;
class EventDispatcher;
class Renderer;
class Scene;

class Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    // Public for createObject<> and subclasses; create() is the way to get one.
    Node();
    static Node* create();
    virtual bool init();
    ~Node() override;

    // Identity
    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // One line for the test driver's tree print: the class and what a test wants to see.
    virtual std::string getDescription() const;

    // Tree
    // Fails (logged, nothing changes) for null or for a child that already has a parent.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    Node* getParent() const { return parent_; }
    // Children in drawing order: local z-order, then order of arrival.
    const std::vector<Node*>& getChildren() const { return children_; }
    std::size_t getChildrenCount() const { return children_.size(); }
    Node* getChildByName(const std::string& name) const;
    Node* getChildByTag(int tag) const;
    // Depth-first search of all descendants, each child before the children of that child.
    Node* seekByName(const std::string& name) const;
    // Finds by a path of names separated by "/" ("Panel/notebook/login"); each part is looked for
    // first among the children, then among all descendants.
    Node* findByPath(const std::string& path) const;
    // cleanup: stop the child's actions, timers and event listeners as well.
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeAllChildren();
    void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent();
    void removeFromParentAndCleanup(bool cleanup);
    int getLocalZOrder() const { return localZOrder_; }
    void setLocalZOrder(int localZOrder);
    // The scene at the root of this node's tree, or null.
    Scene* getScene() const;

    // Lifecycle (called by the tree; overrides must call the base version)
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops actions, timers and event listeners of this node and its descendants.
    virtual void cleanup();
    bool isRunning() const { return running_; }

    // Geometry
    const Vec2& getPosition() const { return position_; }
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    float getPositionX() const { return position_.x; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    float getPositionY() const { return position_.y; }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    virtual void setAnchorPoint(const Vec2& anchorPoint) { anchorPoint_ = anchorPoint; }
    Vec2 getAnchorPointInPoints() const;
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorPointForPosition_; }
    void setIgnoreAnchorPointForPosition(bool ignore) { ignoreAnchorPointForPosition_ = ignore; }
    const Size& getContentSize() const { return contentSize_; }
    virtual void setContentSize(const Size& contentSize) { contentSize_ = contentSize; }
    // Scale: setScale sets both axes; getScale is meaningful when both are equal.
    float getScale() const { return scaleX_; }
    virtual void setScale(float scale) { scaleX_ = scaleY_ = scale; }
    void setScale(float scaleX, float scaleY)
    {
        setScaleX(scaleX);
        setScaleY(scaleY);
    }
    float getScaleX() const { return scaleX_; }
    virtual void setScaleX(float scaleX) { scaleX_ = scaleX; }
    float getScaleY() const { return scaleY_; }
    virtual void setScaleY(float scaleY) { scaleY_ = scaleY; }
    // Rotation in degrees, clockwise; the two rotation skews turn the x and y axes separately
    // (a y rotation skew of 180 mirrors left to right).
    float getRotation() const { return rotationSkewX_; }
    virtual void setRotation(float degrees) { rotationSkewX_ = rotationSkewY_ = degrees; }
    float getRotationSkewX() const { return rotationSkewX_; }
    void setRotationSkewX(float degrees) { rotationSkewX_ = degrees; }
    float getRotationSkewY() const { return rotationSkewY_; }
    void setRotationSkewY(float degrees) { rotationSkewY_ = degrees; }
    float getSkewX() const { return skewX_; }
    void setSkewX(float degrees) { skewX_ = degrees; }
    float getSkewY() const { return skewY_; }
    void setSkewY(float degrees) { skewY_ = degrees; }
    // Mirroring of the node's own picture; children are not mirrored.
    bool isFlippedX() const { return flippedX_; }
    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    bool isFlippedY() const { return flippedY_; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }

    // Transforms
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The same, with node points measured from the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    // The content rectangle in the parent's space.
    Rect getBoundingBox() const;

    // Look
    bool isVisible() const { return visible_; }
    virtual void setVisible(bool visible) { visible_ = visible; }
    // Visible, and so are all ancestors.
    bool isVisibleOnScreen() const;
    const Color3B& getColor() const { return color_; }
    virtual void setColor(const Color3B& color) { color_ = color; }
    std::uint8_t getOpacity() const { return opacity_; }
    virtual void setOpacity(std::uint8_t opacity) { opacity_ = opacity; }
    // As drawn: multiplied by the parent's displayed value while the parent cascades it.
    std::uint8_t getDisplayedOpacity() const;
    Color3B getDisplayedColor() const;
    // Whether this node's opacity and colour reach its children (off for plain nodes, layers
    // and sprites; widgets switch it on).
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setCascadeOpacityEnabled(bool enabled) { cascadeOpacity_ = enabled; }
    bool isCascadeColorEnabled() const { return cascadeColor_; }
    void setCascadeColorEnabled(bool enabled) { cascadeColor_ = enabled; }

    // Drawing
    // Draws the node and its visible children into the director's renderer's current target
    // (a render texture between begin and end), the parent's transform taken as the identity.
    void visit();
    // Children below z-order 0, the node itself, then the other children. parentTransform maps
    // the parent's points to target points.
    virtual void visit(Renderer& renderer, const AffineTransform& parentTransform);
    // The node's own picture, with its displayed colour and opacity; a plain node has none.
    // transform maps node points to target points.
    virtual void draw(Renderer& renderer, const AffineTransform& transform);

    // Timers (keys are per node)
    // update(dt) every frame.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    virtual void update(float dt);
    void schedule(SchedulerCallback callback, const std::string& key);
    void schedule(SchedulerCallback callback, float interval, const std::string& key);
    void schedule(SchedulerCallback callback, float interval, unsigned int repeat, float delay,
                  const std::string& key);
    void scheduleOnce(SchedulerCallback callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();  // the keyed timers; the per-frame update stays
    bool isScheduled(const std::string& key) const;

    // Actions
    Action* runAction(Action* action);  // returns action
    void stopAction(Action* action);
    void stopAllActions();
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    std::size_t getNumberOfRunningActions() const;

    // Pausing of this node's timers, actions and listeners (onEnter/onExit do this).
    virtual void pause();
    virtual void resume();

    // Services this node uses (those of the director when the node was made).
    Scheduler* getScheduler() const { return scheduler_.get(); }
    ActionManager* getActionManager() const { return actionManager_.get(); }
    EventDispatcher* getEventDispatcher() const { return eventDispatcher_.get(); }

protected:
    // "Kind \"name\" tag=n": the start of every description.
    std::string describeAs(const std::string& kind) const;
    // For tree walks that may change the tree: the children at this moment, retained.
    std::vector<RefPtr<Node>> childrenSnapshot() const;

private:
    void insertChild(Node* child, int localZOrder);
    void detachChild(Node* child, bool cleanup);

    std::string name_;
    int tag_ = INVALID_TAG;
    Node* parent_ = nullptr;
    std::vector<Node*> children_;  // retained
    int localZOrder_ = 0;
    bool running_ = false;
    bool transitionFinished_ = false;

    Vec2 position_;
    Vec2 anchorPoint_;
    bool ignoreAnchorPointForPosition_ = false;
    Size contentSize_;
    float scaleX_ = 1;
    float scaleY_ = 1;
    float rotationSkewX_ = 0;
    float rotationSkewY_ = 0;
    float skewX_ = 0;
    float skewY_ = 0;
    bool flippedX_ = false;
    bool flippedY_ = false;

    bool visible_ = true;
    Color3B color_;
    std::uint8_t opacity_ = 255;
    bool cascadeOpacity_ = false;
    bool cascadeColor_ = false;

    RefPtr<Scheduler> scheduler_;
    RefPtr<ActionManager> actionManager_;
    RefPtr<EventDispatcher> eventDispatcher_;
};

}  // namespace stage
