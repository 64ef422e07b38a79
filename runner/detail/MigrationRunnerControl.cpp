/*
 * Carries stop requests and session ends to the runner's waiting loop, and reaches the live
 * runners from process-wide handlers. Each runner's control holds two eventfd events, which
 * WaitForEvents polls together. The registry keeps weak references to the controls; stopping or
 * failing every runner goes through it. An unhandled failure is traced first and then marks each
 * live run as failed before waking it.
 */
#include "runner/detail/MigrationRunnerControl.h"

#include "platform/core/Error.h"
#include "platform/core/Trace.h"
#include "platform/toolkit/TraceManager.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <vector>

namespace vantrel::runner::detail {

// Non-blocking, so that TryConsume returns false at once on an unset event and Set cannot hang on
// a full counter.
AutoResetEvent::AutoResetEvent() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (m_fd < 0) {
        throw core::Error(std::string("the runner could not create its stop event: ") + std::strerror(errno));
    }
}

AutoResetEvent::~AutoResetEvent() {
    close(m_fd);
}

void AutoResetEvent::Set() noexcept {
    const std::uint64_t one = 1;
    // Only write() here: this runs inside signal handlers. A full counter is still set.
    [[maybe_unused]] const auto written = write(m_fd, &one, sizeof one);
}

// Reading an eventfd returns the whole count and resets it to zero, so three Set calls before one
// read count as a single event.
bool AutoResetEvent::TryConsume() noexcept {
    std::uint64_t count = 0;
    return read(m_fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
}

// Stop is looked at first: when both events are set, the wait reports Stop and the session end
// stays set for the next wait. A deadline already passed still gets one poll, so a pending event
// is not missed.
WaitResult WaitForEvents(RunnerControl& control, std::chrono::milliseconds timeout, bool consumeStop) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pollfd fds[2] = {{control.StopSignal.Fd(), POLLIN, 0}, {control.SessionEnded.Fd(), POLLIN, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A negative wait would make poll block without limit, and the upper bound keeps the value
        // within an int. A timeout of 150 seconds is waited as 60, 60 and 30.
        const int wait = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000));
        const int ready = poll(fds, 2, wait);
        // An interrupted poll is no failure; the loop goes on with the time that is left.
        if (ready < 0 && errno != EINTR) {
            throw core::Error(std::string("the runner's wait failed: ") + std::strerror(errno));
        }
        if (ready > 0) {
            if (fds[0].revents & POLLIN) {
                if (!consumeStop) {
                    return WaitResult::Stop;
                }
                // Another wait may have taken the event between poll and read; then this one
                // carries on.
                if (control.StopSignal.TryConsume()) {
                    return WaitResult::Stop;
                }
            }
            if ((fds[1].revents & POLLIN) && control.SessionEnded.TryConsume()) {
                return WaitResult::SessionEnded;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return WaitResult::TimedOut;
        }
    }
}

namespace {

std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::weak_ptr<RunnerControl>>& Registry() {
    // Never deleted, so the list stays usable while other statics are being destroyed at exit.
    static auto* registry = new std::vector<std::weak_ptr<RunnerControl>>();
    return *registry;
}

std::terminate_handler g_previousTerminate = nullptr;

[[noreturn]] void OnTerminate() {
    // Linux offers no way to go on after an unhandled failure: report it, ask the sessions to
    // stop (their threads may still save their state), then end as the platform would.
    MigrationRunnerReportUnhandled(std::current_exception());
    if (g_previousTerminate) {
        g_previousTerminate();
    }
    // Reached when there was no earlier handler or it returned; a terminate handler must not
    // return.
    std::abort();
}

void OnExit() {
    // Through the tracer only: it was made before this handler was registered, so it is still
    // alive at exit, unlike statics made later (the framework's listener table, say).
    core::TraceInfo("the process exits");
}

void InstallProcessHandlers() {
    // The tracer must outlive the exit handler: create it before registering the handler.
    (void)core::Tracer::Instance();
    g_previousTerminate = std::set_terminate(OnTerminate);
    std::atexit(OnExit);
}

} // namespace

void MigrationRunnerReportUnhandled(std::exception_ptr failure) noexcept {
    try {
        if (failure) {
            try {
                // Rethrowing is the way to get at the type and message behind an exception_ptr.
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                toolkit::TraceManager::TraceError(std::string("unhandled failure: ") + e.what());
                toolkit::TraceManager::TraceException(e);
            } catch (...) {
                toolkit::TraceManager::TraceError("unhandled failure of an unknown type");
            }
        } else {
            toolkit::TraceManager::TraceError("an unhandled failure ended a thread");
        }
    } catch (...) {
        // Tracing must not keep the sessions from being stopped.
    }
    // Outside the try block, so the runners are stopped even when tracing throws.
    FailEveryRunner();
}

void RegisterRunner(const std::shared_ptr<RunnerControl>& control) {
    static std::once_flag installed;
    std::call_once(installed, InstallProcessHandlers);
    std::lock_guard guard(RegistryLock());
    auto& registry = Registry();
    // Drops the entries of destroyed runners, so the list does not grow with each run.
    registry.erase(
        std::remove_if(registry.begin(), registry.end(), [](const auto& weak) { return weak.expired(); }),
        registry.end());
    registry.push_back(control);
}

void StopEveryRunner() noexcept {
    // Strong references are gathered under the lock and used after it is released: no control can
    // be destroyed before its stop request, and the registry is not held meanwhile.
    std::vector<std::shared_ptr<RunnerControl>> live;
    {
        std::lock_guard guard(RegistryLock());
        for (const auto& weak : Registry()) {
            if (auto control = weak.lock()) {
                live.push_back(std::move(control));
            }
        }
    }
    for (const auto& control : live) {
        control->RequestStop();
    }
}

void FailEveryRunner() noexcept {
    std::vector<std::shared_ptr<RunnerControl>> live;
    {
        std::lock_guard guard(RegistryLock());
        for (const auto& weak : Registry()) {
            if (auto control = weak.lock()) {
                live.push_back(std::move(control));
            }
        }
    }
    for (const auto& control : live) {
        // Before the stop request, so that a loop woken by the signal already finds the run marked
        // as failed.
        control->Failed.store(true);
        control->RequestStop();
    }
}

} // namespace vantrel::runner::detail
