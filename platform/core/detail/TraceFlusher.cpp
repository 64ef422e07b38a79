#include "platform/core/detail/TraceFlusher.h"

#include "platform/core/Trace.h"

#include <algorithm>
#include <cstdlib>
#include <pthread.h>

namespace vantrel::core::detail {

TraceFlusher& TraceFlusher::Instance() {
    // Never destroyed: lines traced while static objects are torn down at exit still reach it.
    static TraceFlusher* instance = new TraceFlusher();
    return *instance;
}

TraceFlusher::TraceFlusher() {
    std::atexit(OnExit);
    s_previousTerminate = std::set_terminate(OnTerminate);
    ::pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
}

void TraceFlusher::Register(FileTraceSink& file) {
    std::lock_guard lock(m_mutex);
    m_files.push_back(&file);
}

void TraceFlusher::Unregister(FileTraceSink& file) {
    std::lock_guard lock(m_mutex);
    m_files.erase(std::remove(m_files.begin(), m_files.end(), &file), m_files.end());
}

void TraceFlusher::Holding() {
    std::lock_guard lock(m_mutex);
    if (!m_started) {
        m_started = true;
        m_thread = std::thread([this] { Run(); });
    }
    if (!m_holding) {
        m_holding = true;
        m_wake.notify_one();
    }
}

void TraceFlusher::FlushAll() {
    std::lock_guard lock(m_mutex);
    FlushLocked();
}

void TraceFlusher::FlushLocked() {
    for (FileTraceSink* file : m_files)
        file->Flush();
}

void TraceFlusher::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_holding; });
        const auto due = std::chrono::steady_clock::now() + HoldTime;
        while (m_wake.wait_until(lock, due) != std::cv_status::timeout) {
        }
        // Lines held from now on wake the timer again.
        m_holding = false;
        FlushLocked();
    }
}

void TraceFlusher::OnExit() {
    // Lines traced by exit handlers that run after this one are written at once.
    s_writeThrough = true;
    Instance().FlushAll();
}

void TraceFlusher::OnTerminate() {
    s_writeThrough = true;
    Instance().FlushAll();
    if (s_previousTerminate)
        s_previousTerminate();
    std::abort();
}

// The list and every file are locked across fork, so the child finds them consistent.
void TraceFlusher::BeforeFork() {
    auto& self = Instance();
    self.m_mutex.lock();
    for (FileTraceSink* file : self.m_files)
        file->m_mutex.lock();
}

void TraceFlusher::AfterForkInParent() {
    auto& self = Instance();
    for (FileTraceSink* file : self.m_files)
        file->m_mutex.unlock();
    self.m_mutex.unlock();
}

void TraceFlusher::AfterForkInChild() {
    // The child has no timer thread, and its parent writes the lines it held.
    s_writeThrough = true;
    auto& self = Instance();
    for (FileTraceSink* file : self.m_files) {
        file->m_pending.clear();
        file->m_mutex.unlock();
    }
    self.m_mutex.unlock();
}

} // namespace vantrel::core::detail
