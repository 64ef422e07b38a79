/*
 * Keeps one stop request in two forms, an atomic flag with a condition variable for threads and an
 * eventfd for poll loops. Abort and Reset change both forms under the same mutex, so that a
 * concurrent pair cannot leave the flag and the counter out of step.
 */
#include "platform/core/Abort.h"

#include "platform/core/Error.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace vantrel::core {

AbortToken::AbortToken() {
    m_eventFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_eventFd < 0) {
        throw Error(std::string("Cannot create the abort event: ") + std::strerror(errno));
    }
}

AbortToken::~AbortToken() {
    if (m_eventFd >= 0) {
        close(m_eventFd);
    }
}

void AbortToken::Abort() {
    std::lock_guard lock(m_mutex);
    // Only the call that turns the flag on writes, so repeated aborts do not add to the counter.
    if (m_aborted.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    // The counter stays non-zero until Reset, so every poller sees it readable.
    std::uint64_t one = 1;
    ssize_t written;
    do {
        written = write(m_eventFd, &one, sizeof one);
    } while (written < 0 && errno == EINTR);
    m_changed.notify_all();
}

void AbortToken::ThrowIfAborted() const {
    if (IsAborted()) {
        throw AbortedError("The operation was aborted.");
    }
}

bool AbortToken::WaitFor(std::chrono::milliseconds duration) const {
    std::unique_lock lock(m_mutex);
    // The predicate runs before the first sleep, so an already aborted token returns true without
    // waiting.
    return m_changed.wait_for(lock, duration, [this] { return IsAborted(); });
}

void AbortToken::Reset() {
    std::lock_guard lock(m_mutex);
    // With no abort pending the counter is zero, and there is nothing to read.
    if (!m_aborted.exchange(false, std::memory_order_acq_rel)) {
        return;
    }
    // A read of a non-semaphore eventfd takes the whole counter back to zero.
    std::uint64_t counter = 0;
    ssize_t got;
    do {
        got = read(m_eventFd, &counter, sizeof counter);
    } while (got < 0 && errno == EINTR);
}

} // namespace vantrel::core
