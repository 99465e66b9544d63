/*
 * Checks reference counting on a small Ref subclass whose constructor and destructor move a global
 * live count, so each test can read how many probes exist. The cases cover manual retain and
 * release, autoreleased objects freed when a frame ends, createObject with a failing init, RefPtr
 * copies, and objects autoreleased during the pool's own drain.
 */
#include <gtest/gtest.h>

#include "platform/stage/ref.h"
#include "stage_fixture.h"

namespace {

// Reset in SetUp so each test counts from zero.
int probesAlive = 0;

class Probe : public stage::Ref {
public:
    Probe() { ++probesAlive; }
    ~Probe() override { --probesAlive; }
    // createObject passes its argument here, so false makes creation fail.
    bool init(bool succeed) { return succeed; }
};

class RefCounting : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        probesAlive = 0;
    }
};

TEST_F(RefCounting, ReleaseToZeroDeletesTheObject)
{
    auto* probe = new Probe();
    probe->retain();
    // A new object starts with one reference, and retain makes two.
    EXPECT_EQ(probe->getReferenceCount(), 2u);
    probe->release();
    EXPECT_EQ(probesAlive, 1);
    probe->release();
    EXPECT_EQ(probesAlive, 0);
}

TEST_F(RefCounting, AutoreleasedObjectLivesUntilTheEndOfTheFrame)
{
    // Each probe starts with one reference, which the pool gives up when the frame ends. The extra
    // retain on kept leaves it at 1 afterwards, while dropped reaches 0 and is deleted.
    Probe* kept = stage::createObject<Probe>(true);
    Probe* dropped = stage::createObject<Probe>(true);
    ASSERT_NE(kept, nullptr);
    kept->retain();
    EXPECT_EQ(probesAlive, 2);
    tickFrames(1);
    EXPECT_EQ(probesAlive, 1) << "the pool released both; only the retained one stays";
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    (void)dropped;
    kept->release();
    EXPECT_EQ(probesAlive, 0);
}

TEST_F(RefCounting, CreateReturnsNullAndFreesTheObjectWhenInitFails)
{
    // Records the pool size first, because other objects may already be pooled.
    const std::size_t pooled = stage::AutoreleasePool::getInstance()->size();
    EXPECT_EQ(stage::createObject<Probe>(false), nullptr);
    EXPECT_EQ(probesAlive, 0);
    EXPECT_EQ(stage::AutoreleasePool::getInstance()->size(), pooled);
}

TEST_F(RefCounting, RefPtrHoldsOneReference)
{
    stage::RefPtr<Probe> holder = stage::makeRef<Probe>();
    {
        stage::RefPtr<Probe> copy = holder;
        EXPECT_EQ(holder->getReferenceCount(), 2u);
    }
    EXPECT_EQ(holder->getReferenceCount(), 1u);
    holder.reset();
    EXPECT_EQ(probesAlive, 0);
}

TEST_F(RefCounting, ObjectAutoreleasedWhileDrainingWaitsForTheNextFrame)
{
    // A destructor that autoreleases another object must not make the drain loop forever or lose it.
    struct Chain : stage::Ref {
        stage::Ref* next = nullptr;
        ~Chain() override
        {
            if (next)
                next->autorelease();
        }
    };
    // The Probe is autoreleased only from Chain's destructor, which runs during the first frame's
    // drain. It is expected to be freed on the second frame, hence one probe still alive in
    // between.
    auto* first = new Chain();
    first->next = new Probe();
    first->autorelease();
    tickFrames(1);
    EXPECT_EQ(probesAlive, 1);
    tickFrames(1);
    EXPECT_EQ(probesAlive, 0);
}

}  // namespace
