/*
 * Runs one piece of work at a time on its own thread and brings its progress and outcome back to
 * the window thread through queued calls. m_busy is touched only on the window thread; the shared
 * cancel flag is the one value both threads use.
 */
#include "support/ToolWorker.h"

#include "platform/core/Trace.h"

#include <QMetaObject>
#include <QPointer>

namespace vantrel::support {

ToolWorker::ToolWorker(QObject* parent) : QObject(parent) {}

ToolWorker::~ToolWorker() {
    CancelAndWait();
}

bool ToolWorker::Start(Work work, ProgressHandler progress, Completed completed) {
    if (m_busy) {
        return false;
    }
    Join(); // the thread of the last work has posted its completion and is about to end
    m_busy = true;
    // Each work gets a new flag, so an earlier cancel does not reach it.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    QPointer<ToolWorker> self(this);
    Context context;
    context.m_cancel = m_cancel;
    context.m_progress = [self, progress](const std::string& line) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, progress, line] {
                if (self && progress) {
                    progress(line);
                }
            },
            Qt::QueuedConnection);
    };
    m_thread = std::thread([self, work = std::move(work), completed = std::move(completed), context,
                            cancel = m_cancel]() mutable {
        Outcome outcome;
        try {
            work(context);
        } catch (const ToolCancelled&) {
            outcome.Cancelled = true;
        } catch (const std::exception& e) {
            outcome.Failed = true;
            outcome.Error = e.what();
        } catch (...) {
            outcome.Failed = true;
            outcome.Error = "an unknown failure";
        }
        // A work that saw the flag and simply returned also counts as cancelled, but a failure
        // after a cancel request stays a failure.
        outcome.Cancelled = outcome.Cancelled || (cancel->load() && !outcome.Failed);
        QMetaObject::invokeMethod(
            self.data(),
            [self, completed, outcome] {
                if (!self) {
                    return;
                }
                // Cleared before the handler runs, so the handler may itself call Start.
                self->m_busy = false;
                if (completed) {
                    completed(outcome);
                }
                emit self->Finished();
            },
            Qt::QueuedConnection);
    });
    return true;
}

void ToolWorker::Cancel() {
    if (m_cancel) {
        m_cancel->store(true);
    }
}

void ToolWorker::CancelAndWait() {
    // The request comes before the join; otherwise the join would last as long as the whole work.
    Cancel();
    Join();
    m_busy = false;
}

void ToolWorker::Join() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

} // namespace vantrel::support
