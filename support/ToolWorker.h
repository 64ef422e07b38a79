#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace vantrel::support {

// Thrown by the work when it sees the cancel request: its transaction rolls back on the way out.
class ToolCancelled : public std::runtime_error {
public:
    ToolCancelled() : std::runtime_error("cancelled") {}
};

// The one worker thread of a tool window. The work runs on a thread of its own (so its statements
// run on that thread's own database connection); its progress lines and its completion arrive on
// the window thread. A failure is caught at the top of the thread and handed to the completion.
// Destroying the worker (closing the window) cancels the work and waits until it has ended, so a
// rollback is done before the window is gone.
class ToolWorker : public QObject {
    Q_OBJECT
public:
    // What the work sees of its worker.
    class Context {
    public:
        bool CancellationPending() const { return m_cancel->load(); }
        void ThrowIfCancelled() const {
            if (CancellationPending()) {
                throw ToolCancelled();
            }
        }
        // Posts a line to the window thread.
        void Progress(const std::string& line) const { m_progress(line); }

    private:
        friend class ToolWorker;
        std::shared_ptr<std::atomic<bool>> m_cancel;
        std::function<void(const std::string&)> m_progress;
    };

    struct Outcome {
        bool Cancelled = false;
        bool Failed = false;
        std::string Error;
    };

    using Work = std::function<void(Context&)>;
    using ProgressHandler = std::function<void(const std::string& line)>;
    using Completed = std::function<void(const Outcome&)>;

    explicit ToolWorker(QObject* parent = nullptr);
    ~ToolWorker() override;

    // Starts the work; false while a work still runs.
    bool Start(Work work, ProgressHandler progress, Completed completed);
    bool IsBusy() const { return m_busy; }
    void Cancel();
    // Cancels and waits for the thread to end; its completion is dropped.
    void CancelAndWait();

signals:
    // After the completion handler ran (tests wait for it).
    void Finished();

private:
    void Join();

    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    bool m_busy = false;
};

} // namespace vantrel::support
