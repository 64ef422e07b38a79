#pragma once

#include "configuration/common/BackgroundWorker.h"

#include <QDialog>

#include <chrono>
#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace vantrel::setwright {

// Long work on a worker behind a modal busy indicator with Cancel, so the window stays alive
// while a server is slow or silent. Cancel runs the caller's stop (interrupting the request in
// flight), asks the worker to stop and closes the dialog at once; the work's late end is dropped.
class BusyDialog : public QDialog {
    Q_OBJECT
public:
    enum class Outcome { Done, Failed, Cancelled };

    BusyDialog(const QString& title, const QString& text, QWidget* parent = nullptr);

    // Runs work until it ends or the user cancels; Failed leaves the reason in Error(). The dialog
    // shows only when the work takes longer than showAfter, so quick work flashes nothing.
    Outcome Run(configuration::BackgroundWorker::Work work, std::function<void()> stop,
                std::chrono::milliseconds showAfter = std::chrono::milliseconds(300));
    const std::string& Error() const { return m_error; }
    QPushButton* CancelButton() const { return m_cancel; }

private:
    QLabel* m_text;
    QPushButton* m_cancel;
    std::string m_error;
};

} // namespace vantrel::setwright
