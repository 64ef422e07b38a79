#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vantrel::core {
class FileTraceSink;
}

namespace vantrel::core::detail {

// Writes out the lines that trace files hold back: at most HoldTime after a file began to hold
// some, at exit, and before the process ends on an unhandled failure. Once the process exits, and
// in a forked child (which drops what it inherited: its parent writes those), every line is written
// at once. What a SIGKILL or a crash signal loses is the lines of the last HoldTime, never a
// warning or an error (those are written at once, with every line before them).
class TraceFlusher {
public:
    static constexpr std::chrono::milliseconds HoldTime{100};

    static TraceFlusher& Instance();

    void Register(FileTraceSink& file);
    void Unregister(FileTraceSink& file);
    // The file began to hold lines back: they are written within HoldTime.
    void Holding();
    void FlushAll();
    bool MayHold() const { return !s_writeThrough; }

private:
    TraceFlusher();
    void Run();
    void FlushLocked();
    static void OnExit();
    [[noreturn]] static void OnTerminate();
    static void BeforeFork();
    static void AfterForkInParent();
    static void AfterForkInChild();

    std::mutex m_mutex; // guards the list and the timer; taken before any file's own lock
    std::condition_variable m_wake;
    std::vector<FileTraceSink*> m_files;
    bool m_holding = false;
    bool m_started = false;
    std::thread m_thread; // never joined: the flusher lives as long as the process

    static inline std::atomic<bool> s_writeThrough{false};
    static inline std::terminate_handler s_previousTerminate = nullptr;
};

} // namespace vantrel::core::detail
