/*
 * Runs a job over numbered bands on a fixed set of extra threads and the calling thread together.
 * run posts the job under the mutex and raises the generation to wake the threads; every thread,
 * caller included, takes band numbers from an atomic counter, and run returns once each extra
 * thread has reported back.
 */
#include "platform/stage/internal/band_workers.h"

namespace stage::internal {

BandWorkers::BandWorkers(int threads)
{
    for (int index = 1; index < threads; ++index)
        threads_.emplace_back([this] { work(0); });
}

BandWorkers::~BandWorkers()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void BandWorkers::takeBands()
{
    for (int band = nextBand_.fetch_add(1); band < bands_; band = nextBand_.fetch_add(1))
        (*job_)(band);
}

void BandWorkers::run(int bands, const std::function<void(int band)>& job)
{
    if (threads_.empty() || bands <= 1) {
        for (int band = 0; band < bands; ++band)
            job(band);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        job_ = &job;
        bands_ = bands;
        nextBand_ = 0;
        busy_ = int(threads_.size());
        ++generation_;
    }
    wake_.notify_all();
    takeBands();
    std::unique_lock lock(mutex_);
    // The job is the caller's, held by pointer, so run waits until no extra thread can still call
    // it.
    done_.wait(lock, [this] { return busy_ == 0; });
    job_ = nullptr;
}

void BandWorkers::work(std::uint64_t seenGeneration)
{
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation_ != seenGeneration; });
            if (stopping_)
                return;
            seenGeneration = generation_;
        }
        takeBands();
        {
            std::lock_guard lock(mutex_);
            --busy_;
        }
        done_.notify_one();
    }
}

}  // namespace stage::internal
