#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vantrel::core {

// A cooperative stop request shared between the thread that asks for it and the threads that
// honour it. Work checks ThrowIfAborted at every step, waits use WaitFor instead of sleeping,
// and poll() loops (child processes) watch EventFd, so that a stop takes effect at once.
// Not copyable: share it by reference or std::shared_ptr.
class AbortToken {
public:
    AbortToken();
    ~AbortToken();
    AbortToken(const AbortToken&) = delete;
    AbortToken& operator=(const AbortToken&) = delete;

    // Requests the stop; wakes every waiter and makes EventFd readable. Safe from any thread.
    void Abort();
    bool IsAborted() const { return m_aborted.load(std::memory_order_acquire); }
    // Throws AbortedError when a stop was requested.
    void ThrowIfAborted() const;
    // Waits up to `duration`; returns true as soon as (or if already) aborted, false on time-out.
    bool WaitFor(std::chrono::milliseconds duration) const;
    // Clears the request so the token can be used for another run.
    void Reset();
    // An eventfd that stays readable while the token is aborted, for poll() loops. Do not read it.
    int EventFd() const { return m_eventFd; }

private:
    std::atomic<bool> m_aborted{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    int m_eventFd = -1;
};

} // namespace vantrel::core
