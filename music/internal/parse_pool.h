// A small bounded set of worker threads for one load, started as tasks arrive and none is idle.
// Tasks may submit further tasks; waitIdle blocks on a condition variable until every task
// submitted so far has finished.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class ParsePool {
public:
    // Runs tasks on at most maxThreads threads (at least one).
    explicit ParsePool(std::size_t maxThreads);
    ParsePool(const ParsePool&) = delete;
    ParsePool& operator=(const ParsePool&) = delete;
    ~ParsePool();  // waits for the submitted tasks, then stops the threads

    void submit(std::function<void()> task);
    void waitIdle();
    std::size_t threadCount();  // started so far

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_taskReady;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_tasks;
    std::size_t m_unfinished = 0;  // queued or running
    std::size_t m_idleThreads = 0;
    const std::size_t m_maxThreads;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
