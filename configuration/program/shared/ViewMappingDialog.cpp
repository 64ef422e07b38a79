/*
 * Asks for two destination folders, generates folder mappings for the views of a source repository
 * in the background, and merges them into the mappings page on OK. Generate checks the input and
 * starts the worker; Completed takes the result into m_generated, m_partial and m_severalNames and
 * enables OK; Accept acts on these three, while reject stops a running generation and clears them.
 * OK is disabled when the program shows the dialog and while a generation runs, so Accept works
 * only on a completed one.
 */
#include "configuration/program/shared/ViewMappingDialog.h"

#include "configuration/common/ControlLayout.h"
#include "configuration/common/FolderMappingsPage.h"
#include "configuration/common/RepositoryBrowser.h"
#include "configuration/common/RepositoryTreeDialog.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/common/SessionSettings.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "platform/core/Secrets.h"
#include "platform/core/Text.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>

namespace vantrel::setwright {

using namespace configuration;

namespace {

QLineEdit* Box(QWidget* parent, const char* name, int y) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(200, y, 236, 24);
    return box;
}

QLabel* Label(QWidget* parent, const QString& text, int y) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(12, y + 3, 184, 20);
    return label;
}

QPushButton* Button(QWidget* parent, const QString& text, const char* name, int x, int y, int width = 80) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Push buttons in a QDialog are auto-default, so Enter would press whichever has the focus;
    // with this off, Enter goes to the one made default, Generate.
    button->setAutoDefault(false);
    button->setGeometry(x, y, width, 26);
    return button;
}

// Puts the separator before each name but the first: A and B give "A, B", and no names give an
// empty text.
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

} // namespace

// Generate needs a source browser. The mappings page and the settings may be null; Accept then
// leaves out the step that uses them.
ViewMappingDialog::ViewMappingDialog(const QString& title, std::shared_ptr<RepositoryBrowser> sourceBrowser,
                                     ViewSourcesFunction sourcesOf,
                                     std::shared_ptr<RepositoryBrowser> destinationBrowser,
                                     FolderMappingsPage* mappingsPage,
                                     std::shared_ptr<SessionSettings> settings, QWidget* parent)
    : QDialog(parent), m_title(title), m_sourceBrowser(std::move(sourceBrowser)),
      m_sourcesOf(std::move(sourcesOf)), m_mappingsPage(mappingsPage), m_settings(std::move(settings)) {
    setObjectName("ViewMappingDialog");
    setWindowTitle(m_title);
    resize(560, 202);

    auto* group = new QGroupBox(tr("TFS folders"), this);
    group->setGeometry(12, 8, 536, 94);
    Label(group, tr("Folder of the root view:"), 24);
    m_rootFolder = Box(group, "RootViewFolder", 24);
    m_browseRoot = Button(group, tr("Browse..."), "BrowseRootViewFolder", 444, 23);
    Label(group, tr("Folder of the other views:"), 56);
    m_viewsFolder = Box(group, "ViewsFolder", 56);
    m_browseViews = Button(group, tr("Browse..."), "BrowseViewsFolder", 444, 55);

    m_busy = new QProgressBar(this);
    m_busy->setObjectName("Busy");
    m_busy->setGeometry(12, 112, 536, 14);
    m_busy->setRange(0, 0); // no steps to count: it only shows that the work goes on
    m_busy->setTextVisible(false);
    m_busy->hide();
    m_status = new QLabel(this);
    m_status->setObjectName("Status");
    m_status->setGeometry(12, 132, 536, 20);

    m_generate = Button(this, tr("Generate"), "Generate", 306, 164);
    m_ok = Button(this, tr("OK"), "Ok", 392, 164, 75);
    m_cancel = Button(this, tr("Cancel"), "Cancel", 473, 164, 75);
    m_generate->setDefault(true);
    // Only Completed enables OK, because before that there is nothing to merge.
    m_ok->setEnabled(false);
    setMinimumSize(size());

    auto* groupLayout = new RowLayout(group, -8);
    groupLayout->AddRow({m_rootFolder, m_viewsFolder});
    groupLayout->AddColumn({m_browseRoot, m_browseViews});
    groupLayout->Arrange();
    auto* layout = new RowLayout(this, -8);
    layout->AddRow({group, m_busy, m_status});
    layout->AddColumn({m_generate, m_ok, m_cancel});
    layout->Arrange();

    m_destinationTree = new RepositoryTreeDialog(this);
    m_destinationTree->SetBrowser(std::move(destinationBrowser));
    m_worker = new BackgroundWorker(this);

    connect(m_browseRoot, &QPushButton::clicked, this,
            [this] { detail::GuardSlot(this, [this] { Browse(m_rootFolder); }); });
    connect(m_browseViews, &QPushButton::clicked, this,
            [this] { detail::GuardSlot(this, [this] { Browse(m_viewsFolder); }); });
    connect(m_generate, &QPushButton::clicked, this,
            [this] { detail::GuardSlot(this, [this] { Generate(); }); });
    connect(m_ok, &QPushButton::clicked, this, [this] { detail::GuardSlot(this, [this] { Accept(); }); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { detail::GuardSlot(this, [this] { reject(); }); });
}

ViewMappingDialog::~ViewMappingDialog() {
    // A generation still running ends on its own; its completion finds no dialog.
    if (m_worker->IsBusy() && m_sourceBrowser) {
        m_sourceBrowser->Cancel();
    }
}

void ViewMappingDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimized window is restored, and
    // must not take away a finished result. A show by the program starts afresh: with OK disabled,
    // mappings left from the last time cannot be merged again.
    if (event->spontaneous()) {
        return;
    }
    m_ok->setEnabled(false);
    m_status->clear();
}

void ViewMappingDialog::Tell(const std::string& text) {
    detail::ShowMessage(this, ResourceStrings::ProgramName(), text, core::PromptLevel::Warning);
}

void ViewMappingDialog::Browse(QLineEdit* box) {
    std::string path;
    // The box keeps its text unless SelectPath answers true.
    if (m_destinationTree->SelectPath(core::Trim(box->text().toStdString()), path)) {
        box->setText(QString::fromStdString(path));
    }
}

// Ending the busy state hides the bar but leaves the status text, which the caller replaces or
// clears.
void ViewMappingDialog::SetBusy(bool busy) {
    m_busy->setVisible(busy);
    if (busy) {
        m_status->setText(tr(GeneratingText));
    }
}

void ViewMappingDialog::Generate() {
    m_severalNames = false;
    ViewMappingEntry entry;
    entry.RootViewFolder = core::Trim(m_rootFolder->text().toStdString());
    entry.ViewsParentFolder = core::Trim(m_viewsFolder->text().toStdString());
    // Without a both-folders message an empty folder is let through to the generation; with one,
    // both folders are required.
    if (!m_bothFoldersMessage.empty() && (entry.RootViewFolder.empty() || entry.ViewsParentFolder.empty())) {
        Tell(m_bothFoldersMessage);
        return;
    }
    if (ViewFoldersOverlap(entry)) {
        Tell(OverlapMessage);
        return;
    }
    // The browser and the worker are checked separately. Closing the dialog does not wait for a
    // cancelled generation, so after reopening it the old run may still be ending.
    if (m_sourceBrowser->IsBusy()) {
        Tell(BrowserBusyMessage);
        return;
    }
    if (m_worker->IsBusy()) {
        Tell(GenerateBusyMessage);
        return;
    }
    // The old result is dropped before the work starts, and OK stays disabled so that Accept
    // cannot run without a new one.
    m_ok->setEnabled(false);
    m_generated.clear();
    m_partial = false;
    SetBusy(true);
    // The work owns what it uses; the window gets the result with the completion.
    auto run = std::make_shared<ViewMappingRun>();
    // Captures copies and shared pointers but not the dialog, because the work can outlast it. The
    // folders are those read at the click, so later typing does not affect the run.
    m_worker->SetWork([browser = m_sourceBrowser, sourcesOf = m_sourcesOf, entry,
                       run](const BackgroundWorker::Token& token) {
        *run = RunViewMappingGeneration(*browser, entry, sourcesOf,
                                        [&token] { return token.CancellationPending(); });
    });
    m_worker->SetCompleted(
        [this, run](BackgroundWorker::Completion& completion) { Completed(completion, *run); });
    m_worker->RunWorkerAsync();
}

// Takes over the result of a run. A stopped run leaves m_generated empty and OK disabled. A failed
// one still enables OK: with 12 mappings and a failure, the status uses PartialFormat with 12 and
// Accept asks before merging.
void ViewMappingDialog::Completed(BackgroundWorker::Completion& completion, const ViewMappingRun& run) {
    SetBusy(false);
    if (completion.Cancelled || run.Stopped) {
        // Stopped by Cancel: the dialog closed, and what was found is no result.
        m_status->clear();
        return;
    }
    std::string failure = run.Failure;
    // The work assigns the run only when it returns, so after an exception the run is still empty:
    // the count is 0 and the reason comes from the completion. A failure the generation reports
    // itself may come with the mappings made up to then.
    if (completion.Failed) {
        completion.ErrorHandled = true;
        failure = completion.Error;
    }
    m_generated = run.Generated.Mappings;
    m_severalNames = run.Generated.SeveralNames;
    m_partial = !failure.empty();
    const std::string count = std::to_string(m_generated.size());
    m_status->setText(QString::fromStdString(
        ResourceStrings::Format(m_partial ? PartialFormat : GeneratedFormat, {count})));
    m_ok->setEnabled(true);
    if (m_partial) {
        // The failure text was not written by this dialog, so it goes through RedactSecrets before
        // the user sees it.
        Tell(GenerateFailedText + core::RedactSecrets(failure));
    }
    if (!run.SharedNames.empty()) {
        Tell(ResourceStrings::Format(SharedNamesFormat, {Joined(run.SharedNames)}));
    }
}

void ViewMappingDialog::Accept() {
    // No is the preselected answer, and any answer but Yes returns with the dialog open and the
    // result kept, so the user can generate again.
    if (m_partial && detail::Ask(this, m_title.toStdString(), PartialQuestion,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
        return;
    }
    if (m_mappingsPage) {
        // The page's list is moved into the merge and replaced by what it returns, so the page's
        // earlier mappings take part in the result.
        m_mappingsPage->Mappings = MergeViewMappings(std::move(m_mappingsPage->Mappings), m_generated);
    }
    // Read once, so that the setting and the message below follow the same value whatever accept
    // sets off in between.
    const bool severalNames = m_severalNames;
    if (severalNames && m_settings) {
        m_settings->SetDuplicateDestinationPathWarning(false);
    }
    accept();
    if (severalNames) {
        // Shown after accept has hidden this dialog, and so placed over the parent.
        detail::ShowMessage(parentWidget(), ResourceStrings::ProgramName(), SeveralNamesMessage,
                            core::PromptLevel::Information);
    }
}

// Also runs for Escape and the window's close button, since QDialog sends both here.
void ViewMappingDialog::reject() {
    if (m_worker->IsBusy()) {
        // Both cancels are needed: the worker's is the one the generation asks about through its
        // token, and the browser's reaches a request that is still running. Neither is waited for,
        // and the late completion finds the run stopped.
        m_worker->CancelAsync();
        m_sourceBrowser->Cancel();
        SetBusy(false);
    }
    // Cleared even when no work was running, so a finished but unconfirmed result does not survive
    // Cancel.
    m_generated.clear();
    m_partial = false;
    m_severalNames = false;
    QDialog::reject();
}

} // namespace vantrel::setwright
