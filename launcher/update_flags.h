// The user's choices and the conversation's own marks, shared between the main thread (touch
// and key handlers set them) and the status connection threads (which wait on them and clear
// them). Every flag is atomic; none is guarded by a lock.
#pragma once

#include <atomic>

struct UpdateFlags {
    std::atomic<bool> m_errorAcknowledged{false};  // never cleared once set
    std::atomic<bool> m_openChosen{false};
    std::atomic<bool> m_exitChosen{false};
    std::atomic<bool> m_updateChosen{false};
    std::atomic<bool> m_installChosen{false};
    std::atomic<bool> m_updateAvailable{false};
    std::atomic<bool> m_exitAfterConnection{false};
    std::atomic<bool> m_downloadPaused{false};
    std::atomic<bool> m_openMainProgram{false};
};
