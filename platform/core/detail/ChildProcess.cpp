/*
 * Guards for running a child process: one keeps SIGPIPE blocked on the current thread for its
 * lifetime, the other kills and reaps a child that has not been reaped when it goes out of scope.
 * SigpipeBlock must be destroyed on the thread that made it, since signal masks are per thread.
 */
#include "platform/core/detail/ChildProcess.h"

#include <sys/wait.h>

#include <cerrno>
#include <ctime>

namespace vantrel::core::detail {

SigpipeBlock::SigpipeBlock() {
    sigset_t pending;
    sigpending(&pending);
    m_wasPending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &block, &m_saved);
}

SigpipeBlock::~SigpipeBlock() {
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE pending before the block was not raised under it, so it is left pending.
    if (!m_wasPending && sigismember(&pending, SIGPIPE) == 1) {
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, SIGPIPE);
        const timespec zero{0, 0};
        // The zero timeout takes the pending signal without waiting. Unblocking first would
        // deliver it.
        sigtimedwait(&only, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &m_saved, nullptr);
}

Child::~Child() {
    if (!m_reaped) {
        // Killing first keeps the blocking wait below short.
        Signal(SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void Child::Signal(int signal) {
    if (m_group) {
        // The group outlives its leader while processes it started still run.
        ::kill(-m_pid, signal);
    } else if (!m_reaped) {
        ::kill(m_pid, signal);
    }
}

bool Child::TryReap() {
    if (m_reaped) {
        return true;
    }
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(m_pid, &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    // With WNOHANG waitpid returns 0 while the child still runs, which leaves m_reaped false.
    if (got == m_pid) {
        m_reaped = true;
        m_statusKnown = true;
        m_status = status;
    } else if (got < 0 && errno == ECHILD) {
        m_reaped = true;
    }
    return m_reaped;
}

} // namespace vantrel::core::detail
