#include "configuration/program/shared/BusyDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace vantrel::setwright {

using configuration::BackgroundWorker;

BusyDialog::BusyDialog(const QString& title, const QString& text, QWidget* parent) : QDialog(parent) {
    setWindowTitle(title);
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

BusyDialog::Outcome BusyDialog::Run(BackgroundWorker::Work work, std::function<void()> stop) {
    m_error.clear();
    // Owned by the dialog's run: a worker destroyed while it runs drops its completion.
    BackgroundWorker worker;
    Outcome outcome = Outcome::Done;
    worker.SetWork(std::move(work));
    worker.SetCompleted([&](BackgroundWorker::Completion& completion) {
        if (completion.Failed) {
            outcome = Outcome::Failed;
            m_error = completion.Error;
            completion.ErrorHandled = true;
        }
        accept();
    });
    worker.RunWorkerAsync();
    if (exec() == QDialog::Accepted) {
        return outcome;
    }
    if (stop) {
        stop();
    }
    worker.CancelAsync();
    return Outcome::Cancelled;
}

} // namespace vantrel::setwright
