// A value shared between threads that only its owner class writes: anyone reads it (as the
// value or with load), from any thread, and sees a whole value. The downloads keep their
// progress and flags in these, so that the threads watching them cannot move them.
#pragma once

#include <atomic>

template <typename T, typename Owner> class OwnedAtomic {
public:
    OwnedAtomic() = default;
    explicit OwnedAtomic(T initial)
        : value_(initial)
    {
    }
    OwnedAtomic(const OwnedAtomic&) = delete;
    OwnedAtomic& operator=(const OwnedAtomic&) = delete;

    T load() const { return value_.load(); }
    operator T() const { return value_.load(); }

private:
    friend Owner;

    OwnedAtomic& operator=(T value)
    {
        value_.store(value);
        return *this;
    }

    std::atomic<T> value_{};
};
