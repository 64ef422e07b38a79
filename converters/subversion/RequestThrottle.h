#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace vantrel::core {
class AbortToken;
}

namespace vantrel::converters::subversion {

// A sliding-window pace for the requests sent to one repository server: at most Limit requests
// start within one window. The request that would make Limit start within the window waits until
// the oldest of them is one window old. Waits are on the session's abort signal, never a sleep,
// so a stop ends them at once.
class RequestThrottle {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    RequestThrottle(std::chrono::seconds window, std::size_t limit, Now now = &Clock::now);

    // Records one request, waiting first when the window is full. An abort during the wait
    // raises MigrationAbortedException.
    void Pass(const core::AbortToken* abort);

    std::chrono::seconds Window() const;
    // Takes effect from the next request on.
    void SetWindow(std::chrono::seconds window);
    std::size_t Limit() const { return m_limit; }
    // Requests recorded and not yet out of the queue.
    std::size_t Queued() const;

private:
    std::chrono::seconds m_window;
    std::size_t m_limit;
    Now m_now;
    mutable std::mutex m_lock;
    std::deque<Clock::time_point> m_times;
};

} // namespace vantrel::converters::subversion
