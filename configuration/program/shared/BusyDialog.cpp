/*
 * Runs work on a background worker and keeps the caller waiting until it ends or the user cancels,
 * showing the dialog only when the work lasts longer than showAfter. The work reports its end
 * through a shared record, which Run reads to choose the outcome; the worker's completed handler
 * closes the dialog.
 */
#include "configuration/program/shared/BusyDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace vantrel::setwright {

using configuration::BackgroundWorker;

BusyDialog::BusyDialog(const QString& title, const QString& text, QWidget* parent) : QDialog(parent) {
    setWindowTitle(title);
    // The layout is fixed: 12 + 356 and 293 + 75 both end at 368, which leaves 12 of the 380 at
    // the right.
    setFixedSize(380, 120);
    m_text = new QLabel(text, this);
    m_text->setWordWrap(true);
    m_text->setGeometry(12, 8, 356, 40);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0); // a busy indicator: the length of the work is not known
    bar->setGeometry(12, 52, 356, 20);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setGeometry(293, 82, 75, 28);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

BusyDialog::Outcome BusyDialog::Run(BackgroundWorker::Work work, std::function<void()> stop,
                                    std::chrono::milliseconds showAfter) {
    m_error.clear();
    // What the work leaves, owned by the work too: a cancelled run returns before the work ends.
    struct End {
        std::mutex Lock;
        std::condition_variable Changed;
        bool Finished = false;
        std::string Error;
    };
    auto end = std::make_shared<End>();
    BackgroundWorker worker;
    worker.SetWork([work = std::move(work), end](const BackgroundWorker::Token& token) {
        std::string error;
        try {
            work(token);
        } catch (const std::exception& failure) {
            error = failure.what();
        } catch (...) {
            error = "unknown failure";
        }
        std::lock_guard guard(end->Lock);
        end->Finished = true;
        end->Error = std::move(error);
        end->Changed.notify_all();
    });
    worker.SetCompleted([this](BackgroundWorker::Completion&) { accept(); });
    worker.RunWorkerAsync();
    const auto outcome = [&] {
        std::lock_guard guard(end->Lock);
        m_error = end->Error;
        return m_error.empty() ? Outcome::Done : Outcome::Failed;
    };
    {
        std::unique_lock lock(end->Lock);
        if (end->Changed.wait_for(lock, showAfter, [&] { return end->Finished; })) {
            // The outcome lambda takes the same lock, and std::mutex is not recursive: without the
            // unlock this thread would wait for itself.
            lock.unlock();
            return outcome();
        }
    }
    // The Cancel button, Escape and closing the window all end exec with Rejected. The outcome is
    // then Cancelled even if the work finishes in the meantime, and m_error stays empty.
    if (exec() == QDialog::Accepted) {
        return outcome();
    }
    if (stop) {
        stop();
    }
    worker.CancelAsync();
    return Outcome::Cancelled;
}

} // namespace vantrel::setwright
