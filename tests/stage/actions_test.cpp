/*
 * Drives stage actions on a node in a running scene through the director's manual frame clock and
 * checks where their effects land in time. The fixture runs a fresh scene, then adds one node to
 * it. advanceSeconds turns seconds into 60 fps frames. Each test then checks the composite
 * actions: sequences, spawns, repeats, easing, animation, cloning and tags. It also checks how
 * actions stop, through removal, tags, stopAll and scene replacement, and how nodes outside the
 * running scene behave.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/stage/actions.h"
#include "platform/stage/animation.h"
#include "platform/stage/node.h"
#include "platform/stage/scene.h"
#include "stage_fixture.h"

namespace {

using namespace stage;

class ActionsTest : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        scene = Scene::create();
        director->runWithScene(scene);
        // One frame lets the director make the new scene the running one before the node joins it.
        tickFrames(1);
        node = Node::create();
        scene->addChild(node);
    }

    // Rounds to the nearest whole frame at 60 per second, so 0.25 s is 15 frames and 3.5 s is 210.
    void advanceSeconds(double seconds) { tickFrames(int(seconds * 60 + 0.5)); }

    Scene* scene = nullptr;
    Node* node = nullptr;
};

TEST_F(ActionsTest, DelayedCallInASequenceFiresAfterExactlyItsTimeOnTheManualClock)
{
    int calls = 0;
    node->runAction(Sequence::create({DelayTime::create(100), CallFunc::create([&calls] { ++calls; })}));
    // At 1/60 s per frame the 100 s delay needs 6000 frames; 5999 are one short, and the 6000th
    // fires the call.
    tickFrames(5999);
    EXPECT_EQ(calls, 0);
    tickFrames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, SequenceCarriesLeftoverTimeIntoTheNextAction)
{
    node->setOpacity(0);
    node->runAction(Sequence::create({FadeIn::create(0.5f), FadeOut::create(0.5f), FadeIn::create(0.5f)}));
    // A quarter second into the first 0.5 s fade-in gives about half of 255.
    advanceSeconds(0.25);
    EXPECT_NEAR(node->getOpacity(), 128, 1);
    advanceSeconds(0.5);
    // 0.75 s in total is 0.25 s into the fade-out, so time left over from the first fade must
    // carry into the second.
    EXPECT_NEAR(node->getOpacity(), 128, 1) << "half way through the fade out";
    advanceSeconds(0.75);
    // At 1.5 s all three fades are done and the last fade-in ends at full opacity.
    EXPECT_EQ(node->getOpacity(), 255);
}

TEST_F(ActionsTest, SpawnRunsTogetherAndLastsAsLongAsTheLongest)
{
    auto* spawn = Spawn::create({MoveTo::create(1, Vec2(100, 0)), ScaleTo::create(2, 3)});
    // The spawn's duration is the longer of its two children, 2 s.
    EXPECT_FLOAT_EQ(spawn->getDuration(), 2);
    node->runAction(spawn);
    advanceSeconds(1);
    EXPECT_EQ(node->getPosition(), Vec2(100, 0));
    // Halfway through scaling from 1 to 3 gives 2, while the 1 s move is already complete.
    EXPECT_NEAR(node->getScale(), 2, 1e-3);
    advanceSeconds(1);
    EXPECT_FLOAT_EQ(node->getScale(), 3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, RepeatAndRepeatForeverRestartTheirAction)
{
    node->runAction(Repeat::create(RotateBy::create(0.5f, 90), 3));
    advanceSeconds(2);
    // Three 90-degree turns of 0.5 s each finish by 1.5 s, so 2 s leaves the rotation at 270.
    EXPECT_FLOAT_EQ(node->getRotation(), 270);

    Node* spinner = Node::create();
    scene->addChild(spinner);
    spinner->runAction(RepeatForever::create(MoveBy::create(1, Vec2(10, 0))));
    advanceSeconds(3.5);
    // 10 units per second for 3.5 s gives 35, and the forever action stays running.
    EXPECT_NEAR(spinner->getPositionX(), 35, 0.01);
    EXPECT_EQ(spinner->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionsTest, RemoveSelfReleasesTheNodeAfterTheFrame)
{
    struct Counted : Node {
        explicit Counted(bool* deleted)
            : deleted_(deleted)
        {
        }
        ~Counted() override { *deleted_ = true; }
        bool* deleted_;
    };
    bool deleted = false;
    RefPtr<Counted> holder = makeRef<Counted>(&deleted);
    Counted* counted = holder.get();
    scene->addChild(counted);
    // After the reset the scene is the node's only owner, so RemoveSelf's removal is what deletes
    // it.
    holder.reset();
    int after = 0;
    counted->runAction(Sequence::create(
        {DelayTime::create(0.1f), RemoveSelf::create(), CallFunc::create([&after] { ++after; })}));
    advanceSeconds(0.5);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(after, 0) << "cleanup stops the rest of the sequence";
    // The one child left is the fixture's own node.
    EXPECT_EQ(scene->getChildrenCount(), 1u);
}

TEST_F(ActionsTest, StopByTagAndStopAllCancelPendingSteps)
{
    int calls = 0;
    Action* first = Sequence::create({DelayTime::create(1), CallFunc::create([&calls] { calls += 1; })});
    first->setTag(7);
    node->runAction(first);
    node->runAction(Sequence::create({DelayTime::create(1), CallFunc::create([&calls] { calls += 10; })}));
    EXPECT_EQ(node->getActionByTag(7), first);
    node->stopActionByTag(7);
    advanceSeconds(2);
    // Only the untagged sequence fires; stopping tag 7 cancelled the first before its delay ran
    // out.
    EXPECT_EQ(calls, 10);
    node->runAction(Sequence::create({DelayTime::create(1), CallFunc::create([&calls] { calls += 100; })}));
    advanceSeconds(0.5);
    node->stopAllActions();
    advanceSeconds(1);
    // The third sequence was stopped at 0.5 s, before its 1 s delay, so it never adds 100.
    EXPECT_EQ(calls, 10);
}

TEST_F(ActionsTest, ActionsOfNodesOutsideTheRunningSceneDoNotAdvance)
{
    RefPtr<Node> detached = Node::create();
    detached->runAction(MoveTo::create(1, Vec2(50, 0)));
    advanceSeconds(2);
    // Two seconds off-scene leave the node untouched, and the move's elapsed time does not grow
    // either.
    EXPECT_EQ(detached->getPosition(), Vec2(0, 0));
    scene->addChild(detached.get());
    advanceSeconds(0.5);
    // Once attached, 0.5 s of the 1 s move gives about 25.
    EXPECT_NEAR(detached->getPositionX(), 25, 0.5);

    // A scene that has been replaced stops its actions for good.
    node->runAction(MoveTo::create(1, Vec2(80, 0)));
    // keep holds the node alive after its old scene is replaced and released.
    RefPtr<Node> keep = node;
    director->replaceScene(Scene::create());
    tickFrames(1);
    const float where = node->getPositionX();
    advanceSeconds(1);
    EXPECT_EQ(node->getPositionX(), where);
}

TEST_F(ActionsTest, EasingBendsTimeButKeepsTheEnds)
{
    node->runAction(EaseIn::create(MoveTo::create(1, Vec2(100, 0)), 2));
    advanceSeconds(0.5);
    // EaseIn with rate 2 squares time: 0.5 becomes 0.25, so the position is about 25 of 100.
    EXPECT_NEAR(node->getPositionX(), 25, 1);
    advanceSeconds(0.5);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);
    Node* other = Node::create();
    scene->addChild(other);
    other->runAction(EaseBackOut::create(MoveTo::create(1, Vec2(100, 0))));
    advanceSeconds(0.7);
    EXPECT_GT(other->getPositionX(), 100) << "overshoots before it settles";
    advanceSeconds(0.3);
    EXPECT_NEAR(other->getPositionX(), 100, 1e-3);
}

// Records the texture file name of every frame it is given, or "none" for null, and keeps the
// current frame alive through a RefPtr.
class FrameNode : public Node, public FrameDisplay {
public:
    void setSpriteFrame(SpriteFrame* frame) override
    {
        frame_ = frame;
        shown.push_back(frame ? frame->getTextureFileName() : "none");
    }
    SpriteFrame* getSpriteFrame() const override { return frame_.get(); }
    std::vector<std::string> shown;

private:
    RefPtr<SpriteFrame> frame_;
};

TEST_F(ActionsTest, AnimateShowsEachFrameForItsDelayAndRestoresTheOriginal)
{
    auto* animation = Animation::create();
    for (int index = 1; index <= 3; ++index)
        animation->addSpriteFrameWithFile("a/b" + std::to_string(index) + ".png");
    animation->setDelayPerUnit(0.1f);
    animation->setRestoreOriginalFrame(true);
    AnimationCache::getInstance()->addAnimation(animation, "x");
    ASSERT_EQ(AnimationCache::getInstance()->getAnimation("x"), animation);
    // Three frames at 0.1 s each last 0.3 s.
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.3f);

    auto* sprite = createObject<FrameNode>();
    sprite->setSpriteFrame(SpriteFrame::create("original.png", Rect::ZERO));
    scene->addChild(sprite);
    sprite->runAction(Animate::create(AnimationCache::getInstance()->getAnimation("x")));
    advanceSeconds(1);
    EXPECT_EQ(sprite->shown,
              (std::vector<std::string>{"original.png", "a/b1.png", "a/b2.png", "a/b3.png", "original.png"}));
    // Clears the shared cache so the animation stored as "x" does not outlive this test.
    AnimationCache::destroyInstance();
}

TEST_F(ActionsTest, CloneRunsTheSameStepsOnAnotherNode)
{
    Node* left = Node::create();
    Node* right = Node::create();
    scene->addChild(left);
    scene->addChild(right);
    int calls = 0;
    Action* original = RepeatForever::create(EaseSineInOut::create(Sequence::create(
        {FadeTo::create(1, 0), FadeTo::create(1, 255), CallFunc::create([&calls] { ++calls; })})));
    left->runAction(original);
    right->runAction(original->clone());
    advanceSeconds(5);
    EXPECT_EQ(left->getOpacity(), right->getOpacity());
    // One cycle lasts 2 s, so within 5 s each node completes two cycles. Both nodes share the
    // counter through the cloned call, which gives 4.
    EXPECT_EQ(calls, 4);
    advanceSeconds(1);
    // At 6 s the clone sits at the end of its third cycle, where the last fade reaches 255.
    EXPECT_EQ(right->getOpacity(), 255);
}

TEST_F(ActionsTest, CompositesRefuseNullAndEmptyInput)
{
    EXPECT_EQ(Sequence::create({}), nullptr);
    EXPECT_EQ(Sequence::create({DelayTime::create(1), nullptr}), nullptr);
    EXPECT_EQ(Spawn::create({}), nullptr);
    EXPECT_EQ(Repeat::create(nullptr, 2), nullptr);
    EXPECT_EQ(EaseIn::create(nullptr, 2), nullptr);
    // Each composite factory returns null for empty or null input, and runAction passes a null
    // action straight back.
    EXPECT_EQ(node->runAction(nullptr), nullptr);
}

}  // namespace
