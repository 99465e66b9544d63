#include "music/internal/parse_pool.h"

#include <algorithm>

ParsePool::ParsePool(std::size_t threadCount)
{
    m_threads.reserve(std::max<std::size_t>(threadCount, 1));
    for (std::size_t i = 0; i < std::max<std::size_t>(threadCount, 1); ++i)
        m_threads.emplace_back([this] { work(); });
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
    }
    m_taskReady.notify_one();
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
        m_taskReady.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        if (m_tasks.empty())
            return;
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        task();
        lock.lock();
        if (--m_unfinished == 0)
            m_idle.notify_all();
    }
}
