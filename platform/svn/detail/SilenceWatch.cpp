#include "platform/svn/detail/SilenceWatch.h"

namespace vantrel::svn::detail {

namespace {

// How often the asking thread looks at the cancel tokens while it waits.
constexpr std::chrono::milliseconds PollInterval{20};

} // namespace

void SilenceWatch::NoteActivity() {
    std::lock_guard lock(m_mutex);
    m_lastActivity = std::chrono::steady_clock::now();
}

bool SilenceWatch::Deliver(const std::function<void()>& callback) {
    // Held while the callback runs: the asking thread cannot give up (and leave the frames the
    // callback writes to) in the middle of it.
    std::lock_guard lock(m_mutex);
    if (m_givenUp) {
        return false;
    }
    callback();
    m_lastActivity = std::chrono::steady_clock::now();
    return true;
}

void SilenceWatch::Finish(std::exception_ptr failure) {
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_failure = std::move(failure);
    }
    m_changed.notify_all();
}

bool SilenceWatch::GivenUp() const {
    std::lock_guard lock(m_mutex);
    return m_givenUp;
}

SilenceWatch::Outcome SilenceWatch::Wait(const std::function<bool()>& cancelled) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_changed.wait_for(lock, PollInterval, [this] { return m_finished; })) {
            return Outcome::Finished;
        }
        if (cancelled()) {
            m_givenUp = true;
            return Outcome::Cancelled;
        }
        if (std::chrono::steady_clock::now() - m_lastActivity >= m_silence) {
            m_givenUp = true;
            return Outcome::Silent;
        }
    }
}

std::exception_ptr SilenceWatch::Failure() const {
    std::lock_guard lock(m_mutex);
    return m_failure;
}

} // namespace vantrel::svn::detail
