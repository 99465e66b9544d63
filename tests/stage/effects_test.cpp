#include <gtest/gtest.h>

#include "platform/stage/armature.h"
#include "platform/stage/particle_system.h"
#include "platform/stage/scene.h"
#include "stage_fixture.h"

using namespace stage;

TEST_F(StageTest, ParticleSystemRunsForItsDurationAndRestartsOnReset)
{
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    ParticleSystemQuad* endless = ParticleSystemQuad::create("res/animation/none.plist");
    ASSERT_NE(endless, nullptr);
    ParticleSystemQuad* burst = ParticleSystemQuad::create("res/animation/none.plist");
    burst->setDuration(0.5f);
    ParticleSystemQuad* once = ParticleSystemQuad::create("res/animation/none.plist");
    once->setDuration(0.1f);
    once->setAutoRemoveOnFinish(true);
    scene->addChild(endless);
    scene->addChild(burst);
    scene->addChild(once);
    tickFrames(2);
    EXPECT_TRUE(burst->isActive());

    tickFrames(40);
    EXPECT_TRUE(endless->isActive());
    EXPECT_FALSE(burst->isActive());
    EXPECT_EQ(scene->getChildrenCount(), 2u);  // the auto-removed one is gone

    burst->resetSystem();
    EXPECT_TRUE(burst->isActive());
    EXPECT_EQ(burst->getResetCount(), 1);
    endless->stopSystem();
    EXPECT_FALSE(endless->isActive());
}

TEST_F(StageTest, ArmatureKeepsWhichMovementPlays)
{
    ArmatureDataManager::getInstance()->addArmatureFileInfo("res/a/Cat0.png", "res/a/Cat0.plist",
                                                            "res/a/Cat.ExportJson");
    Armature* cat = Armature::create("Cat");
    ASSERT_NE(cat, nullptr);
    EXPECT_TRUE(cat->hasArmatureData());
    EXPECT_FALSE(cat->getAnimation()->isPlaying());
    EXPECT_EQ(cat->getAnimation()->getCurrentMovementIndex(), -1);
    cat->getAnimation()->playWithIndex(0);
    EXPECT_TRUE(cat->getAnimation()->isPlaying());
    EXPECT_EQ(cat->getAnimation()->getCurrentMovementIndex(), 0);
    cat->getAnimation()->pause();
    EXPECT_FALSE(cat->getAnimation()->isPlaying());
    cat->getAnimation()->play("run", -1, 1);
    EXPECT_EQ(cat->getAnimation()->getCurrentMovementID(), "run");
    EXPECT_EQ(cat->getAnimation()->getPlayCount(), 2);
    cat->getAnimation()->stop();
    EXPECT_FALSE(cat->getAnimation()->isPlaying());

    Armature* unknown = Armature::create("Dog");
    ASSERT_NE(unknown, nullptr);
    EXPECT_FALSE(unknown->hasArmatureData());
    ArmatureDataManager::destroyInstance();
}
