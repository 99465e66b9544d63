/*
 * Checks the node tree: ownership by parents, child order, refused re-parenting, lookup by name
 * and path, lifecycle callbacks, coordinate conversion, and how opacity, colour and visibility
 * combine. ProbeNode adds a global live count and a lifecycle log to a plain Node. These are
 * file-level globals shared by every test, so the NodeTree fixture resets both in SetUp. New nodes
 * sit in the pool until tickFrames drains it, so counts are taken after a tick.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/stage/layer.h"
#include "platform/stage/node.h"
#include "platform/stage/scene.h"
#include "stage_fixture.h"

namespace {

using stage::Node;
using stage::Vec2;

int nodesAlive = 0;
std::vector<std::string> lifecycle;

class ProbeNode : public Node {
public:
    // Returns a named node that the pool holds until the next frame drains it.
    static ProbeNode* create(const std::string& name)
    {
        auto* node = stage::createObject<ProbeNode>();
        node->setName(name);
        return node;
    }
    ProbeNode() { ++nodesAlive; }
    ~ProbeNode() override { --nodesAlive; }
    // The base onEnter runs before the name is logged, while onExit logs before calling the base.
    // As the lifecycle test shows, this records children before their parent on enter and the
    // parent before its children on exit.
    void onEnter() override
    {
        Node::onEnter();
        lifecycle.push_back("enter " + getName());
    }
    void onEnterTransitionDidFinish() override
    {
        Node::onEnterTransitionDidFinish();
        lifecycle.push_back("finished " + getName());
    }
    void onExit() override
    {
        lifecycle.push_back("exit " + getName());
        Node::onExit();
    }
};

class NodeTree : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        nodesAlive = 0;
        lifecycle.clear();
    }
};

// After the tick, the child lives only through its parent, so removing it frees it at once.
// Resetting the RefPtr then frees the parent together with the remaining child, taking the count
// from 2 to 0.
TEST_F(NodeTree, ParentOwnsItsChildren)
{
    stage::RefPtr<Node> parent = ProbeNode::create("parent");
    parent->addChild(ProbeNode::create("child"));
    tickFrames(1);  // drains the pool: the child now lives only through its parent
    EXPECT_EQ(nodesAlive, 2);
    parent->removeChildByName("child");
    EXPECT_EQ(nodesAlive, 1);
    parent->addChild(ProbeNode::create("other"));
    tickFrames(1);
    parent.reset();
    EXPECT_EQ(nodesAlive, 0);
}

// Children sort by z-order, with ties kept in arrival order: d at -1 comes first, then a and c at
// 2. b, moved to 2 afterwards, counts as arriving last, giving dacb.
TEST_F(NodeTree, ChildrenAreOrderedByZOrderThenArrival)
{
    Node* parent = Node::create();
    parent->addChild(ProbeNode::create("a"), 2);
    parent->addChild(ProbeNode::create("b"), 0);
    parent->addChild(ProbeNode::create("c"), 2);
    parent->addChild(ProbeNode::create("d"), -1);
    parent->getChildByName("b")->setLocalZOrder(2);
    std::string order;
    for (Node* child : parent->getChildren())
        order += child->getName();
    EXPECT_EQ(order, "dacb");
}

// A child that already has a parent stays with its first parent, and adding null is ignored;
// neither call changes second.
TEST_F(NodeTree, AddingAChildThatHasAParentIsRefused)
{
    Node* first = Node::create();
    Node* second = Node::create();
    Node* child = Node::create();
    first->addChild(child);
    second->addChild(child);
    second->addChild(nullptr);
    EXPECT_EQ(child->getParent(), first);
    EXPECT_EQ(second->getChildrenCount(), 0u);
}

// seekByName searches depth-first, so the login under Panel/notebook is found before the later
// root-level sibling. getChildByName looks only at direct children, and a findByPath segment may
// skip levels.
TEST_F(NodeTree, SeekByNameSearchesDepthFirst)
{
    Node* root = Node::create();
    Node* panel = ProbeNode::create("Panel");
    Node* deep = ProbeNode::create("login");
    Node* notebook = ProbeNode::create("notebook");
    root->addChild(panel);
    panel->addChild(notebook);
    notebook->addChild(deep);
    root->addChild(ProbeNode::create("login"));  // a later sibling of Panel with the same name
    EXPECT_EQ(root->seekByName("login"), deep);
    EXPECT_EQ(root->getChildByName("login")->getParent(), root);
    EXPECT_EQ(root->findByPath("Panel/notebook/login"), deep);
    EXPECT_EQ(root->findByPath("Panel/login"), deep) << "a part may skip levels";
    EXPECT_EQ(root->findByPath("Panel/missing"), nullptr);
    EXPECT_EQ(root->seekByName("missing"), nullptr);
}

// runWithScene only schedules the scene, so nothing is called until one tick. A child added to a
// running node enters at once, and removing the page exits it before its children, in the order
// they were added.
TEST_F(NodeTree, EnterAndExitFollowTheRunningScene)
{
    stage::Scene* scene = stage::Scene::create();
    Node* page = ProbeNode::create("page");
    page->addChild(ProbeNode::create("button"));
    scene->addChild(page);
    director->runWithScene(scene);
    EXPECT_TRUE(lifecycle.empty()) << "the scene runs from the next frame";
    tickFrames(1);
    EXPECT_EQ(lifecycle,
              (std::vector<std::string>{"enter button", "enter page", "finished button", "finished page"}));
    EXPECT_TRUE(page->isRunning());

    lifecycle.clear();
    page->addChild(ProbeNode::create("late"));
    EXPECT_EQ(lifecycle, (std::vector<std::string>{"enter late", "finished late"}));

    lifecycle.clear();
    page->removeFromParent();
    EXPECT_EQ(lifecycle, (std::vector<std::string>{"exit page", "exit button", "exit late"}));
}

// The parent sits at (100, 50) with scale 2. The 40x20 child is anchored at its middle at (10,
// 10), so its origin is at (-10, 0) in parent space and at (100 - 20, 50 + 0) = (80, 50) in world
// space.
TEST_F(NodeTree, ConvertsBetweenNodeAndWorldSpace)
{
    Node* parent = Node::create();
    parent->setPosition(100, 50);
    parent->setScale(2);
    Node* child = Node::create();
    child->setContentSize(stage::Size(40, 20));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setPosition(10, 10);
    parent->addChild(child);

    EXPECT_EQ(child->convertToWorldSpace(Vec2(0, 0)), Vec2(100 + 2 * (10 - 20), 50 + 2 * (10 - 10)));
    const Vec2 world = child->convertToWorldSpace(Vec2(30, 5));
    const Vec2 back = child->convertToNodeSpace(world);
    EXPECT_NEAR(back.x, 30, 1e-4);
    EXPECT_NEAR(back.y, 5, 1e-4);
    // (20, 10) is the anchor point of a 40x20 node anchored at 0.5, so relative to the anchor it
    // is the origin.
    EXPECT_EQ(child->convertToNodeSpaceAR(child->convertToWorldSpace(Vec2(20, 10))), Vec2(0, 0));
    // The bounding box is in the parent's space, before the parent's scale: the origin (-10, 0)
    // and the full 40x20 size.
    EXPECT_EQ(child->getBoundingBox(), stage::Rect(-10, 0, 40, 20));
}

// A 90-degree clockwise turn about the origin maps the 40x20 box to x 0..20, y -40..0. A Y
// rotation skew of 180 mirrors x, so the corner (40, 20) lands at (-40, 20).
TEST_F(NodeTree, RotationAndMirroringTurnTheBoundingBox)
{
    Node* node = Node::create();
    node->setContentSize(stage::Size(40, 20));
    node->setRotation(90);  // clockwise: the width now runs downwards
    const stage::Rect box = node->getBoundingBox();
    EXPECT_NEAR(box.origin.x, 0, 1e-4);
    EXPECT_NEAR(box.origin.y, -40, 1e-4);
    EXPECT_NEAR(box.size.width, 20, 1e-4);
    EXPECT_NEAR(box.size.height, 40, 1e-4);

    Node* mirrored = Node::create();
    mirrored->setContentSize(stage::Size(40, 20));
    mirrored->setRotationSkewY(180);
    const Vec2 corner = mirrored->convertToWorldSpace(Vec2(40, 20));
    EXPECT_NEAR(corner.x, -40, 1e-4);
    EXPECT_NEAR(corner.y, 20, 1e-4);
}

// A Layer fills 1920x1080 and is placed by its corner, yet it scales around its centre. At scale
// 0.5 its origin moves a quarter of the size inward, to (480, 270).
TEST_F(NodeTree, LayerScalesAroundItsCentreButIsPlacedByItsCorner)
{
    stage::Layer* layer = stage::Layer::create();
    EXPECT_EQ(layer->getContentSize(), stage::Size(1920, 1080));
    EXPECT_EQ(layer->convertToWorldSpace(Vec2(0, 0)), Vec2(0, 0));
    layer->setScale(0.5f);
    EXPECT_EQ(layer->convertToWorldSpace(Vec2(0, 0)), Vec2(480, 270));
}

// Displayed opacity multiplies only along cascading links: it is 128 on its own, 128 * 128 / 255 ≈
// 64 once the parent cascades, and 0 once the grandparent's 0 cascades too.
TEST_F(NodeTree, OpacityAndColourReachChildrenOnlyThroughCascadingParents)
{
    Node* grandparent = Node::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    grandparent->addChild(parent);
    parent->addChild(child);
    grandparent->setOpacity(0);
    parent->setOpacity(128);
    child->setOpacity(128);
    parent->setColor({255, 128, 0});
    EXPECT_EQ(child->getDisplayedOpacity(), 128) << "plain nodes do not cascade";
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 64) << "the grandparent does not cascade";
    EXPECT_EQ(child->getDisplayedColor(), (stage::Color3B{255, 128, 0}));
    grandparent->setCascadeOpacityEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 0);
}

// isVisible reports only the node's own flag, while isVisibleOnScreen also takes the hidden parent
// into account.
TEST_F(NodeTree, VisibilityCombinesDownTheTree)
{
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setVisible(false);
    EXPECT_TRUE(child->isVisible());
    EXPECT_FALSE(child->isVisibleOnScreen());
}

}  // namespace
