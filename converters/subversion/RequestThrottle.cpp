/*
 * Paces requests with a queue of times under one mutex. Pass records the current time, then takes
 * off the oldest until fewer than the limit remain, waiting for those still inside the window.
 */
#include "converters/subversion/RequestThrottle.h"

#include "platform/core/Abort.h"
#include "platform/toolkit/MigrationException.h"

#include <thread>

namespace vantrel::converters::subversion {

// A limit of 0 becomes 1, since the loop in Pass would otherwise read the front of an empty queue.
RequestThrottle::RequestThrottle(std::chrono::seconds window, std::size_t limit, Now now)
    : m_window(window), m_limit(limit == 0 ? 1 : limit), m_now(std::move(now)) {}

std::chrono::seconds RequestThrottle::Window() const {
    std::lock_guard lock(m_lock);
    return m_window;
}

void RequestThrottle::SetWindow(std::chrono::seconds window) {
    std::lock_guard lock(m_lock);
    m_window = window;
}

std::size_t RequestThrottle::Queued() const {
    std::lock_guard lock(m_lock);
    return m_times.size();
}

void RequestThrottle::Pass(const core::AbortToken* abort) {
    std::unique_lock lock(m_lock);
    m_times.push_back(m_now());
    // With a 60 s window and limit 3, calls at 0, 10 and 20 s make the third take off 0 and wait
    // 40 s.
    while (m_times.size() >= m_limit) {
        const Clock::time_point oldest = m_times.front();
        m_times.pop_front();
        const Clock::time_point due = oldest + m_window;
        const Clock::time_point now = m_now();
        if (due <= now) {
            continue;
        }
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(due - now) + std::chrono::milliseconds(1);
        // Other threads may record their requests meanwhile; the queue stays consistent.
        lock.unlock();
        const bool aborted = abort ? abort->WaitFor(wait) : (std::this_thread::sleep_for(wait), false);
        if (aborted || (abort && abort->IsAborted())) {
            throw toolkit::MigrationAbortedException();
        }
        lock.lock();
    }
}

} // namespace vantrel::converters::subversion
