#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace vantrel::configuration {

// The one worker of the window: runs its work on a thread of its own and posts the completion to
// the window thread. The work never touches a widget and owns what it uses (shared_ptr), so a
// worker destroyed or cancelled while its work runs never waits for it: the work finishes on its
// own and its completion is dropped. Everything but the work runs on the window thread.
class BackgroundWorker : public QObject {
    Q_OBJECT
public:
    // What the work sees of its worker; it stays valid after the worker is gone.
    class Token {
    public:
        bool CancellationPending() const { return m_cancel->load(); }

    private:
        friend class BackgroundWorker;
        explicit Token(std::shared_ptr<std::atomic<bool>> cancel) : m_cancel(std::move(cancel)) {}
        std::shared_ptr<std::atomic<bool>> m_cancel;
    };

    struct Completion {
        bool Cancelled = false; // cancellation was requested before the work ended
        bool Failed = false;    // the work threw; Error says what
        std::string Error;
        // A completion handler that reported the failure itself sets this; otherwise the worker
        // shows the failure in a message box.
        bool ErrorHandled = false;
    };

    using Work = std::function<void(const Token&)>;
    using Completed = std::function<void(Completion&)>;

    explicit BackgroundWorker(QObject* parent = nullptr);
    ~BackgroundWorker() override;

    void SetWork(Work work) { m_work = std::move(work); }
    void SetCompleted(Completed completed) { m_completed = std::move(completed); }

    // Starts the work; false (and nothing started) while the worker is busy.
    bool RunWorkerAsync();
    // From the start until the completion handler has run.
    bool IsBusy() const { return m_busy; }
    void CancelAsync();
    bool CancellationPending() const { return m_cancel && m_cancel->load(); }

signals:
    // After the completion handler ran (tests wait for it).
    void Finished();

private:
    void Complete(Completion completion);

    Work m_work;
    Completed m_completed;
    bool m_busy = false;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

} // namespace vantrel::configuration
