// Threads that draw the bands of a frame together with the calling thread. The caller hands
// out a number of bands; each thread takes the next band not yet taken until none is left, so
// threads that finish early take more.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace stage::internal {

class BandWorkers {
public:
    // threads counts the caller: 1 means no extra thread.
    explicit BandWorkers(int threads);
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    int getThreadCount() const { return int(threads_.size()) + 1; }
    // Runs job(band) once for each band in [0, bands); returns when all have run.
    void run(int bands, const std::function<void(int band)>& job);

private:
    void work(std::uint64_t seenGeneration);
    void takeBands();

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::uint64_t generation_ = 0;
    bool stopping_ = false;
    const std::function<void(int)>* job_ = nullptr;
    int bands_ = 0;
    std::atomic<int> nextBand_{0};
    int busy_ = 0;  // extra threads still in the current generation
};

}  // namespace stage::internal
