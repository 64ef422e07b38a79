/*
 * Lets the user pick a top-level name from a modal list that is filled in the background. Choose
 * connects the browser on the window thread, starts the worker, and then waits in the dialog while
 * the completion fills or closes it. The work and its completion share the browser and the result
 * through shared pointers, so neither depends on the chooser to keep them alive.
 */
#include "configuration/program/shared/TopLevelChooser.h"

#include "configuration/common/BackgroundWorker.h"
#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/FormHelpers.h"
#include "configuration/common/ListChoiceDialog.h"
#include "configuration/common/RepositoryBrowser.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"

#include <QLineEdit>
#include <QPushButton>

#include <optional>
#include <string>
#include <vector>

namespace vantrel::setwright {

using namespace configuration;

namespace {

// An empty error text means that there are no details, and the fallback is shown instead.
void Warn(QWidget* parent, const std::string& error, const char* fallback) {
    detail::ShowMessage(parent, ResourceStrings::ProgramName(), error.empty() ? fallback : error,
                        core::PromptLevel::Warning);
}

} // namespace

TopLevelChooser::TopLevelChooser(QWidget* page, QLineEdit* box, QPushButton* button, const QString& title)
    : QObject(page), m_page(page), m_box(box), m_button(button) {
    m_dialog = new ListChoiceDialog(title, page);
    m_worker = new BackgroundWorker(page);
    m_button->setEnabled(false);
    connect(m_button, &QPushButton::clicked, this,
            [this] { detail::GuardSlot(m_page, [this] { Choose(); }); });
}

void TopLevelChooser::SetBrowser(std::shared_ptr<RepositoryBrowser> browser) {
    m_browser = std::move(browser);
    m_button->setEnabled(m_browser != nullptr);
}

void TopLevelChooser::Choose() {
    if (!m_browser) {
        return;
    }
    // Both are asked, because closing the dialog only requests a cancel: the earlier work may
    // still be running when the button is clicked again.
    if (m_worker->IsBusy() || m_browser->IsBusy()) {
        Warn(m_page, {}, BusyMessage);
        return;
    }
    if (!m_browser->Connect()) {
        Warn(m_page, m_browser->ErrorMessage(), NoConnectionMessage);
        return;
    }
    // The same dialog serves each request, so the names of the last one have to go first.
    m_dialog->ClearItems();
    if (auto* window = ConfigurationMainForm::Current()) {
        FormHelpers::CenterOver(window, m_dialog);
    }
    // The work owns what it uses: a cancelled load may end after the page is gone.
    auto browser = m_browser;
    // Stays empty until the work has its answer; the work writes it and the completion reads it.
    auto names = std::make_shared<std::optional<std::vector<std::string>>>();
    m_worker->SetWork(
        [browser, names](const BackgroundWorker::Token&) { *names = browser->LoadTopLevelNames(); });
    m_worker->SetCompleted([this, browser, names](BackgroundWorker::Completion& completion) {
        // Cancelled, or closed before the names came: the result is dropped.
        if (completion.Cancelled || !m_dialog->isVisible()) {
            completion.ErrorHandled = true;
            return;
        }
        if (completion.Failed) {
            completion.ErrorHandled = true;
            Warn(m_dialog, completion.Error, NoNamesMessage);
            m_dialog->reject();
            return;
        }
        // An empty optional is a load that gave no list without throwing, and its reason is in the
        // browser's ErrorMessage. An empty list still counts as a result and is filled in.
        if (*names) {
            m_dialog->Fill(**names, m_box->text().trimmed().toStdString());
            return;
        }
        Warn(m_dialog, browser->ErrorMessage(), NoNamesMessage);
        if (m_dialog->isVisible()) {
            m_dialog->reject();
        }
    });
    // Started before exec, which returns only once the dialog has closed.
    m_worker->RunWorkerAsync();
    if (m_dialog->exec() == QDialog::Accepted) {
        if (const auto chosen = m_dialog->Selected()) {
            m_box->setText(QString::fromStdString(*chosen));
        }
        return;
    }
    // Reached whenever the dialog closes without OK, including when the completion itself rejects
    // it after a failure.
    m_browser->Cancel();
    m_worker->CancelAsync();
}

} // namespace vantrel::setwright
