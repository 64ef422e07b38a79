/*
 * Runs a stored function on a detached thread and hands its outcome back through a call queued to
 * the application object's thread. The running thread holds its own copy of the work, shares the
 * cancel flag and keeps only a guarded pointer to the worker, so neither waits for the other.
 * Cancelling just raises the flag; the work must poll its token to stop early.
 */
#include "configuration/common/BackgroundWorker.h"

#include "configuration/common/detail/MessageBoxes.h"
#include "platform/core/Error.h"
#include "platform/core/Trace.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <thread>

namespace vantrel::configuration {

BackgroundWorker::BackgroundWorker(QObject* parent) : QObject(parent) {}

BackgroundWorker::~BackgroundWorker() {
    // A running work sees the request and ends when it can; its completion finds no worker.
    if (m_cancel) {
        m_cancel->store(true);
    }
}

bool BackgroundWorker::RunWorkerAsync() {
    if (m_busy || !m_work) {
        return false;
    }
    m_busy = true;
    // A new flag for each run, so a cancel left from an earlier run cannot stop this one.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    Token token(m_cancel);
    QPointer<BackgroundWorker> self(this);
    std::thread([work = m_work, token, self]() mutable {
        Completion completion;
        try {
            work(token);
        } catch (const core::AbortedError&) {
            // A cancelled work may end by throwing; that is its cancellation, not a failure.
        } catch (const std::exception& e) {
            completion.Failed = true;
            completion.Error = e.what();
        } catch (...) {
            completion.Failed = true;
            completion.Error = "an unknown failure";
        }
        // Read after the work ends: a cancel that came too late to stop it still counts, and
        // Failed may be set too.
        completion.Cancelled = token.CancellationPending();
        if (auto* app = QCoreApplication::instance()) {
            // The context is the application object because the worker may already be gone.
            QMetaObject::invokeMethod(
                app,
                [self, completion]() {
                    if (self) {
                        self->Complete(completion);
                    }
                },
                Qt::QueuedConnection);
        }
    }).detach();
    return true;
}

void BackgroundWorker::CancelAsync() {
    if (m_cancel) {
        m_cancel->store(true);
    }
}

void BackgroundWorker::Complete(Completion completion) {
    // Cleared before the handler runs, so the handler can start the next run itself.
    m_busy = false;
    QPointer<BackgroundWorker> alive(this); // the handler may drop the page that owns this worker
    QWidget* parentWidget = qobject_cast<QWidget*>(parent());
    detail::GuardSlot(parentWidget, [&] {
        if (m_completed) {
            m_completed(completion);
        }
        if (completion.Failed && !completion.ErrorHandled) {
            core::TraceError("Background work failed: " + completion.Error);
            detail::ShowMessage(parentWidget, detail::FailureCaption, completion.Error,
                                core::PromptLevel::Error);
        }
    });
    if (alive) {
        emit Finished();
    }
}

} // namespace vantrel::configuration
