#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

namespace vantrel::svn::detail {

// One request run on a worker thread, watched from the thread that asked for it. libsvn has no
// time-out for svn:// connections: a server that accepts and then stops answering would hold a
// read for ever. The asking thread waits until the worker ends, the request is cancelled, or
// nothing has arrived for the allowed silence; then it gives the request up, and the worker
// (which owns everything it uses) ends whenever libsvn returns.
class SilenceWatch {
public:
    enum class Outcome { Finished, Silent, Cancelled };

    explicit SilenceWatch(std::chrono::steady_clock::duration silence) : m_silence(silence) {}

    // The worker: libsvn is about to read, or an answer arrived.
    void NoteActivity();
    // The worker: runs a callback of the asking thread (a receiver of entries or content) unless
    // that thread has given the request up; false when it has. The silence does not run meanwhile.
    bool Deliver(const std::function<void()>& callback);
    // The worker: the request ended (with its failure, if any).
    void Finish(std::exception_ptr failure);
    bool GivenUp() const;

    // The asking thread: waits for the end; `cancelled` is polled. Silent and Cancelled give the
    // request up.
    Outcome Wait(const std::function<bool()>& cancelled);
    std::exception_ptr Failure() const;
    std::chrono::steady_clock::duration Silence() const { return m_silence; }

private:
    const std::chrono::steady_clock::duration m_silence;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::chrono::steady_clock::time_point m_lastActivity = std::chrono::steady_clock::now();
    bool m_finished = false;
    bool m_givenUp = false;
    std::exception_ptr m_failure;
};

} // namespace vantrel::svn::detail
