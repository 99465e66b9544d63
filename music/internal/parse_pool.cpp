/*
 * Workers start lazily in submit and run work, taking tasks from one queue guarded by one mutex;
 * m_unfinished counts queued and running tasks, and the task that brings it to zero wakes
 * waitIdle. The destructor first waits for idle, then sets m_stopping and wakes all workers so
 * each returns.
 */
#include "music/internal/parse_pool.h"

#include <algorithm>

ParsePool::ParsePool(std::size_t maxThreads)
    : m_maxThreads(std::max<std::size_t>(maxThreads, 1))
{
    m_threads.reserve(m_maxThreads);
}

ParsePool::~ParsePool()
{
    waitIdle();
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_taskReady.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void ParsePool::submit(std::function<void()> task)
{
    {
        const std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        ++m_unfinished;
        // A thread starts only when the queue outgrows the idle ones, so a small file never
        // starts the whole set.
        if (m_tasks.size() > m_idleThreads && m_threads.size() < m_maxThreads)
            m_threads.emplace_back([this] { work(); });
    }
    m_taskReady.notify_one();
}

std::size_t ParsePool::threadCount()
{
    const std::lock_guard lock(m_mutex);
    return m_threads.size();
}

void ParsePool::waitIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_unfinished == 0; });
}

void ParsePool::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idleThreads;
        m_taskReady.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        --m_idleThreads;
        // The queue is empty here only once m_stopping is set, since the wait needs one or the
        // other.
        if (m_tasks.empty())
            return;
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        // Run unlocked, so a task may submit further tasks without deadlocking.
        task();
        lock.lock();
        if (--m_unfinished == 0)
            m_idle.notify_all();
    }
}
