#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>

namespace vantrel::runner::detail {

// An auto-resetting event over an eventfd: Set is async-signal-safe, a wait consumes it.
class AutoResetEvent {
public:
    AutoResetEvent();
    ~AutoResetEvent();
    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;

    void Set() noexcept;
    // Consumes the event if it is set; true when it was.
    bool TryConsume() noexcept;
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

// What a stop request touches: shared by the runner and the process-wide registry, so that the
// registry reaches a live runner only (it holds weak references) and a handler never calls a
// destroyed one.
struct RunnerControl {
    std::atomic<bool> StopRequested{false};
    std::atomic<bool> AbortRequested{false};
    // Set when an unhandled failure stopped the run: a failure, not the user's stop.
    std::atomic<bool> Failed{false};
    // Set by a stop request; the poll loop's wait consumes it.
    AutoResetEvent StopSignal;
    // Set when a session ends, so that the poll loop notices at once.
    AutoResetEvent SessionEnded;

    void RequestStop() noexcept {
        StopRequested.store(true);
        StopSignal.Set();
    }
};

// Which event ended a wait.
enum class WaitResult { TimedOut, Stop, SessionEnded };

// Waits up to `timeout` for the events; the stop signal is consumed only when `consumeStop`
// (the sleep half of a poll round leaves it for the next wait), the session-end event always.
WaitResult WaitForEvents(RunnerControl& control, std::chrono::milliseconds timeout, bool consumeStop);

// The process-wide registry of live runners; the unhandled-failure and exit handlers are
// installed with the first registration.
void RegisterRunner(const std::shared_ptr<RunnerControl>& control);
void StopEveryRunner() noexcept;
// As StopEveryRunner, marking each run as failed.
void FailEveryRunner() noexcept;
// Traces a failure that reached the top of a thread and stops every live runner.
void MigrationRunnerReportUnhandled(std::exception_ptr failure) noexcept;

} // namespace vantrel::runner::detail
