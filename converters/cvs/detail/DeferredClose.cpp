/*
 * Replaces files by rename and passes the old file's descriptor through a locked queue to a worker
 * thread, which does the last close. Stopping lets the worker empty the queue before it is joined.
 */
#include "converters/cvs/detail/DeferredClose.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vantrel::converters::cvs::detail {

// The thread starts at once and uses the other members, so m_thread must stay the last one
// declared.
DeferredClose::DeferredClose() : m_thread([this] { Run(); }) {}

DeferredClose::~DeferredClose() {
    {
        std::lock_guard guard(m_lock);
        m_stopped = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool DeferredClose::Replace(const std::string& from, const std::string& to) {
    // Non-blocking and without following a link: only a regular file is held.
    int held = ::open(to.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (held >= 0 && (::fstat(held, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1)) {
        // Another name keeps it anyway, or it is no file of ours to free.
        ::close(held);
        held = -1;
    }
    const bool renamed = ::rename(from.c_str(), to.c_str()) == 0;
    // Release may close the descriptor itself and overwrite errno, so the rename's error is kept
    // aside.
    const int error = errno;
    if (held >= 0)
        Release(held);
    errno = error;
    return renamed;
}

void DeferredClose::Release(int descriptor) {
    {
        std::lock_guard guard(m_lock);
        if (!m_stopped && m_descriptors.size() < MaxHeld) {
            m_descriptors.push_back(descriptor);
            m_changed.notify_one();
            return;
        }
    }
    ::close(descriptor);
}

void DeferredClose::Run() {
    std::unique_lock guard(m_lock);
    while (true) {
        m_changed.wait(guard, [this] { return m_stopped || !m_descriptors.empty(); });
        // An empty queue here means stopped; waiting descriptors are closed first.
        if (m_descriptors.empty())
            return;
        const int descriptor = m_descriptors.front();
        m_descriptors.pop_front();
        // Closing can be slow, so Release must not wait for it.
        guard.unlock();
        ::close(descriptor);
        guard.lock();
    }
}

} // namespace vantrel::converters::cvs::detail
