#pragma once

#include <signal.h>
#include <sys/types.h>

namespace vantrel::core::detail {

// A write to a pipe whose reader has gone raises SIGPIPE, which would end this whole process.
// It is blocked on this thread while a child runs; one raised meanwhile is taken back.
class SigpipeBlock {
public:
    SigpipeBlock();
    ~SigpipeBlock();
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    sigset_t m_saved;
    bool m_wasPending = false;
};

// A running child: signals it (or its process group) and makes sure it is reaped even when a
// callback throws, so no zombie or stray process group outlives the call.
class Child {
public:
    Child(pid_t pid, bool group) : m_pid(pid), m_group(group) {}
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void Signal(int signal);
    // True once the child has ended; its wait status is kept.
    bool TryReap();
    bool Reaped() const { return m_reaped; }
    // False when someone else reaped the child (SIGCHLD ignored by the host): its end is unknown.
    bool StatusKnown() const { return m_statusKnown; }
    int Status() const { return m_status; }

private:
    pid_t m_pid;
    bool m_group;
    bool m_reaped = false;
    bool m_statusKnown = false;
    int m_status = 0;
};

} // namespace vantrel::core::detail
