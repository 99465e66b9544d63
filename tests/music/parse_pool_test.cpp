/*
 * Checks a task pool that runs submitted callables on worker threads. The tests cover three
 * behaviours: no more tasks run at once than the pool's thread count, waitIdle also waits for
 * tasks that other tasks submit, and a requested count of zero still runs work.
 */
#include "music/internal/parse_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(ParsePool, RunsNoMoreTasksAtOnceThanItHasThreads)
{
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<int> done{0};
    ParsePool pool(3);
    EXPECT_EQ(pool.threadCount(), 0u);  // threads start with the tasks
    for (int i = 0; i < 40; ++i) {
        // Each of the 40 tasks raises `running` for about a millisecond, and `most` records the
        // highest count seen, so overlap shows up only if the pool really runs tasks in parallel.
        pool.submit([&] {
            const int now = ++running;
            int seen = most.load();
            // compare_exchange_weak reloads `seen` when it fails, so the loop retries until `most`
            // holds at least `now`, even when several tasks race to raise it.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --running;
            ++done;
        });
    }
    pool.waitIdle();
    EXPECT_EQ(pool.threadCount(), 3u);
    EXPECT_EQ(done.load(), 40);
    EXPECT_LE(most.load(), 3);
    EXPECT_GE(most.load(), 1);
}

TEST(ParsePool, WaitIdleCoversTasksSubmittedByTasks)
{
    std::atomic<int> done{0};
    ParsePool pool(2);
    // The outer task submits five inner tasks before it finishes, so waitIdle has to keep waiting
    // after the outer task ends: 5 inner tasks plus 1 outer makes 6.
    pool.submit([&] {
        for (int i = 0; i < 5; ++i) {
            pool.submit([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                ++done;
            });
        }
        ++done;
    });
    pool.waitIdle();
    EXPECT_EQ(done.load(), 6);
    pool.waitIdle();  // nothing left: returns at once
}

TEST(ParsePool, GivesAtLeastOneThread)
{
    std::atomic<bool> ran{false};
    ParsePool pool(0);
    pool.submit([&] { ran = true; });
    pool.waitIdle();
    EXPECT_TRUE(ran);
}

}  // namespace
