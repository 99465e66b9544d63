// The user's choices and the conversation's own marks, shared between the main thread (touch
// and key handlers set them) and the status connection threads (which wait on them and clear
// them). Every flag is atomic; none is guarded by a lock. Each change of a flag is counted, so
// that a connection thread sleeps until a flag changes instead of polling.
#pragma once

#include <atomic>
#include <cstdint>

class UpdateFlag {
public:
    explicit UpdateFlag(std::atomic<std::uint32_t>& changes)
        : changes_(changes)
    {
    }
    UpdateFlag(const UpdateFlag&) = delete;

    UpdateFlag& operator=(bool value)
    {
        value_ = value;
        changed();
        return *this;
    }
    bool exchange(bool value)
    {
        const bool previous = value_.exchange(value);
        changed();
        return previous;
    }
    bool load() const { return value_; }
    operator bool() const { return value_; }  // NOLINT: reads like the atomic it wraps

private:
    void changed()
    {
        changes_.fetch_add(1);
        changes_.notify_all();
    }

    std::atomic<bool> value_{false};
    std::atomic<std::uint32_t>& changes_;
};

struct UpdateFlags {
    // Counts the changes of every flag below (declared first: they refer to it).
    std::atomic<std::uint32_t> changes{0};

    UpdateFlag m_errorAcknowledged{changes};  // never cleared once set
    UpdateFlag m_openChosen{changes};
    UpdateFlag m_exitChosen{changes};
    UpdateFlag m_updateChosen{changes};
    UpdateFlag m_installChosen{changes};
    UpdateFlag m_updateAvailable{changes};
    UpdateFlag m_exitAfterConnection{changes};
    UpdateFlag m_downloadPaused{changes};
    UpdateFlag m_openMainProgram{changes};

    // Sleeps until the count differs from seen (a flag changed or wake() was called).
    void waitForChange(std::uint32_t seen) const { changes.wait(seen); }
    // Wakes every waiter without changing a flag.
    void wake()
    {
        changes.fetch_add(1);
        changes.notify_all();
    }
};
