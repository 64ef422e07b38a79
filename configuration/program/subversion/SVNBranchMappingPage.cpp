/*
 * Runs the dialog that scans a Subversion repository for trunk, branch and tag locations and turns
 * them into folder mappings. Scan checks the input and starts the worker, ShowProgress displays
 * reports on the way, and ScanCompleted stores the result and enables OK. Accept then hands the
 * stored result and the current input to SVNBranchMapping::Apply and writes the outcome to the
 * mappings page and the settings. The scan shares the source browser with the tree dialog, so the
 * two must not use it at the same time. Closing during a scan has to cancel both the worker and
 * the browser.
 */
#include "configuration/program/subversion/SVNBranchMappingPage.h"

#include "configuration/common/ControlLayout.h"
#include "configuration/common/FolderMappingsPage.h"
#include "configuration/common/RepositoryBrowser.h"
#include "configuration/common/RepositoryTreeDialog.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "configuration/program/subversion/SVNBranchMapping.h"
#include "configuration/program/subversion/SVNHistoricalFolderSource.h"
#include "configuration/program/subversion/SVNSessionSettings.h"
#include "platform/core/Secrets.h"
#include "platform/core/Text.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace vantrel::setwright {

using namespace configuration;

namespace {

QLineEdit* Box(QWidget* parent, const char* name, int y, int width = 300) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(160, y, width, 24);
    return box;
}

// A box for output only: it cannot be edited and is skipped by the Tab key. Box places it in the
// input column first, so it has to be moved to its own x.
QLineEdit* InfoBox(QWidget* parent, const char* name, int x, int y, int width) {
    auto* box = Box(parent, name, y, width);
    box->move(x, y);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

QLabel* Label(QWidget* parent, const QString& text, int x, int y, int width = 144) {
    auto* label = new QLabel(text, parent);
    // The offset of 3 lines the 20 high label up with the middle of a 24 high box at the same y.
    label->setGeometry(x, y + 3, width, 20);
    return label;
}

QPushButton* Button(QWidget* parent, const QString& text, const char* name, int x, int y, int width = 80) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Push buttons in a QDialog are auto-default, so Enter would press the focused one; without
    // this, Enter would not stay with the Scan button.
    button->setAutoDefault(false);
    button->setGeometry(x, y, width, 26);
    return button;
}

} // namespace

SVNBranchMappingPage::SVNBranchMappingPage(std::shared_ptr<RepositoryBrowser> sourceBrowser,
                                           std::shared_ptr<SVNHistoricalFolderSource> history,
                                           std::shared_ptr<RepositoryBrowser> destinationBrowser,
                                           FolderMappingsPage* mappingsPage,
                                           std::shared_ptr<SVNSessionSettings> settings, QWidget* parent)
    : QDialog(parent), m_sourceBrowser(std::move(sourceBrowser)), m_history(std::move(history)),
      m_mappingsPage(mappingsPage), m_settings(std::move(settings)) {
    setObjectName("SVNBranchMappingPage");
    setWindowTitle(tr(Title));
    resize(560, 330);

    Label(this, tr("Trunk folder:"), 12, 12);
    m_trunk = Box(this, "Trunk", 12);
    m_browseTrunk = Button(this, tr("Browse..."), "BrowseTrunk", 468, 11);
    Label(this, tr("Branches folder:"), 12, 44);
    m_branches = Box(this, "Branches", 44);
    m_browseBranches = Button(this, tr("Browse..."), "BrowseBranches", 468, 43);
    Label(this, tr("Tags folder:"), 12, 76);
    m_tags = Box(this, "Tags", 76);
    m_browseTags = Button(this, tr("Browse..."), "BrowseTags", 468, 75);
    Label(this, tr("TFS trunk folder:"), 12, 116);
    m_trunkTarget = Box(this, "TrunkTarget", 116);
    m_browseTrunkTarget = Button(this, tr("Browse..."), "BrowseTrunkTarget", 468, 115);
    Label(this, tr("TFS branches folder:"), 12, 148);
    m_branchesTarget = Box(this, "BranchesTarget", 148);
    m_browseBranchesTarget = Button(this, tr("Browse..."), "BrowseBranchesTarget", 468, 147);
    m_cloak = new QCheckBox(tr("Cloak the branch mappings"), this);
    m_cloak->setObjectName("Cloak");
    m_cloak->setGeometry(160, 180, 300, 24);

    Label(this, tr("Revisions:"), 12, 216);
    m_range = InfoBox(this, "Range", 160, 216, 388);
    Label(this, tr("Scanned to revision:"), 12, 248);
    m_progress = InfoBox(this, "Progress", 160, 248, 120);
    QLabel* countLabel = Label(this, tr("Branches found:"), 296, 248, 130);
    m_count = InfoBox(this, "Count", 428, 248, 120);

    m_scan = Button(this, tr("Scan"), "Scan", 306, 290);
    m_ok = Button(this, tr("OK"), "Ok", 392, 290, 75);
    m_cancel = Button(this, tr("Cancel"), "Cancel", 473, 290, 75);
    m_scan->setDefault(true);
    // There is nothing to apply yet; ScanCompleted enables OK after a scan that ran to its end.
    m_ok->setEnabled(false);
    setMinimumSize(size());

    auto* layout = new RowLayout(this, -8);
    layout->AddRow({m_trunk, m_branches, m_tags, m_trunkTarget, m_branchesTarget, m_range});
    layout->AddColumn({m_browseTrunk, m_browseBranches, m_browseTags, m_browseTrunkTarget,
                       m_browseBranchesTarget, countLabel, m_count, m_scan, m_ok, m_cancel});
    layout->Arrange();

    // One tree dialog serves the three Subversion boxes and another the two TFS boxes; the box to
    // fill is passed with each click.
    m_sourceTree = new RepositoryTreeDialog(this);
    m_sourceTree->SetBrowser(m_sourceBrowser);
    m_destinationTree = new RepositoryTreeDialog(this);
    m_destinationTree->SetBrowser(std::move(destinationBrowser));
    m_worker = new BackgroundWorker(this);

    // The click handler copies the tree and box pointers, because it runs long after the
    // parameters of this lambda are gone.
    const auto browse = [this](QPushButton* button, RepositoryTreeDialog* tree, QLineEdit* box) {
        connect(button, &QPushButton::clicked, this,
                [this, tree, box] { detail::GuardSlot(this, [&] { Browse(tree, box); }); });
    };
    browse(m_browseTrunk, m_sourceTree, m_trunk);
    browse(m_browseBranches, m_sourceTree, m_branches);
    browse(m_browseTags, m_sourceTree, m_tags);
    browse(m_browseTrunkTarget, m_destinationTree, m_trunkTarget);
    browse(m_browseBranchesTarget, m_destinationTree, m_branchesTarget);
    connect(m_scan, &QPushButton::clicked, this, [this] { detail::GuardSlot(this, [this] { Scan(); }); });
    connect(m_ok, &QPushButton::clicked, this, [this] { detail::GuardSlot(this, [this] { Accept(); }); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { detail::GuardSlot(this, [this] { reject(); }); });
}

// The worker is a child of the page and is deleted by the QObject base after this body, so it can
// still be asked here.
SVNBranchMappingPage::~SVNBranchMappingPage() {
    // A scan still running ends on its own; its reports and completion find no page.
    if (m_worker->IsBusy() && m_sourceBrowser) {
        m_sourceBrowser->Cancel();
    }
}

void SVNBranchMappingPage::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, such as restoring a minimised window.
    // Resetting then would throw away a finished scan.
    if (event->spontaneous()) {
        return;
    }
    m_ok->setEnabled(false);
    m_scanned = false;
    m_branchFolders.clear();
    m_count->setText("0");
    // 0 means no limit, for either end of the range and also when there are no settings. The end
    // is written before the start.
    const std::int32_t end = m_settings ? m_settings->EndingChangeset() : 0;
    const std::int32_t start = m_settings ? m_settings->StartingChangeset() : 0;
    const std::string range =
        (end == 0 ? std::string(NoEndText) : ResourceStrings::Format(EndFormat, {std::to_string(end)})) +
        (start == 0 ? std::string(NoStartText)
                    : ResourceStrings::Format(StartFormat, {std::to_string(start)}));
    m_range->setText(QString::fromStdString(range));
    m_progress->clear();
}

void SVNBranchMappingPage::Tell(const std::string& text) {
    detail::ShowMessage(this, ResourceStrings::ProgramName(), text, core::PromptLevel::Warning);
}

void SVNBranchMappingPage::Browse(RepositoryTreeDialog* tree, QLineEdit* box) {
    std::string path;
    // The text in the box is where the tree starts. If nothing is chosen, the box keeps what was
    // typed.
    if (tree->SelectPath(core::Trim(box->text().toStdString()), path)) {
        box->setText(QString::fromStdString(path));
    }
}

void SVNBranchMappingPage::Scan() {
    const std::string trunkTarget = core::Trim(m_trunkTarget->text().toStdString());
    const std::string branchesTarget = core::Trim(m_branchesTarget->text().toStdString());
    // A missing trunk is accepted at this point, since Overlaps is false for an empty trunk
    // target; Accept asks for it later.
    if (core::Trim(m_branches->text().toStdString()).empty() || branchesTarget.empty()) {
        Tell(MissingBranchesMessage);
        return;
    }
    if (SVNBranchMapping::Overlaps(trunkTarget, branchesTarget)) {
        Tell(OverlapBeforeScanMessage);
        return;
    }
    // The scan works through the same browser as the tree dialog, so it waits until an earlier
    // request has ended.
    if (m_sourceBrowser->IsBusy()) {
        Tell(BrowserBusyMessage);
        return;
    }
    if (m_worker->IsBusy()) {
        Tell(ScanBusyMessage);
        return;
    }
    // From here on the old result is gone, and OK stays disabled if the new scan fails or is
    // stopped.
    m_scanned = false;
    m_ok->setEnabled(false);
    m_progress->clear();
    m_message.clear();
    m_branchFolders.clear();
    m_trunkLocations.clear();
    m_tagFolderLocations.clear();

    SVNBranchInfo info;
    info.StartRevision = m_settings ? m_settings->StartingChangeset() : 0;
    info.EndRevision = m_settings ? m_settings->EndingChangeset() : 0;
    info.TrunkPath = m_trunk->text().toStdString();
    info.BranchesPath = m_branches->text().toStdString();
    info.TagsPath = m_tags->text().toStdString();
    // The work owns what it uses; the window gets its reports and its result by queued calls.
    auto result = std::make_shared<SVNBranchScanResult>();
    QPointer<SVNBranchMappingPage> self(this);
    m_worker->SetWork([history = m_history, browser = m_sourceBrowser, info, result,
                       self](const BackgroundWorker::Token& token) {
        *result = SVNBranchScan::Run(
            *history, *browser, info, [&token] { return token.CancellationPending(); },
            [self](const BranchMappingEntry& entry) {
                // The report is posted to the application object because the page may be destroyed
                // while the scan runs. The pointer is then tested on the application's thread,
                // where widgets live and die, and not on the worker's.
                if (auto* app = QCoreApplication::instance()) {
                    QMetaObject::invokeMethod(
                        app,
                        [self, entry] {
                            if (self) {
                                self->ShowProgress(entry);
                            }
                        },
                        Qt::QueuedConnection);
                }
            });
    });
    m_worker->SetCompleted(
        [this, result](BackgroundWorker::Completion& completion) { ScanCompleted(completion, *result); });
    m_worker->RunWorkerAsync();
}

void SVNBranchMappingPage::ShowProgress(const BranchMappingEntry& entry) {
    // Reports are queued, so one can arrive after the scan was cancelled or has ended. Showing it
    // would overwrite the final count and the end text.
    if (!m_worker->IsBusy() || m_worker->CancellationPending()) {
        return;
    }
    m_count->setText(QString::number(entry.FoldersFound));
    m_progress->setText(QString::number(entry.Revision));
}

void SVNBranchMappingPage::ScanCompleted(BackgroundWorker::Completion& completion,
                                         const SVNBranchScanResult& result) {
    // Tested before failure, so stopping a scan on purpose brings up no error message.
    if (completion.Cancelled || result.Stopped) {
        // Stopped by Cancel: the dialog closed, and a partial result is no result.
        m_progress->clear();
        return;
    }
    if (completion.Failed) {
        // Marks the error as dealt with, since the page reports it itself. The text passes through
        // RedactSecrets first, as it may repeat parts of the connection data.
        completion.ErrorHandled = true;
        m_progress->clear();
        Tell(ScanFailedMessage + core::RedactSecrets(completion.Error));
        return;
    }
    m_branchFolders = result.BranchFolders;
    m_trunkLocations = result.TrunkLocations;
    m_tagFolderLocations = result.TagFolderLocations;
    m_message = result.Message;
    // Replaces the running count of the reports with the number of branch folders actually kept.
    m_count->setText(QString::number(m_branchFolders.size()));
    m_progress->setText(tr(ScanEndedText));
    m_scanned = true;
    m_ok->setEnabled(true);
    // Shown last, when the page already holds the complete result and OK is enabled.
    if (!m_message.empty()) {
        Tell(m_message);
    }
}

void SVNBranchMappingPage::Accept() {
    const std::string trunkTarget = core::Trim(m_trunkTarget->text().toStdString());
    const std::string branchesTarget = core::Trim(m_branchesTarget->text().toStdString());
    if (core::Trim(m_trunk->text().toStdString()).empty() || trunkTarget.empty()) {
        Tell(MissingTrunkMessage);
        return;
    }
    // Checked again because the target boxes can be edited after the scan.
    if (SVNBranchMapping::Overlaps(trunkTarget, branchesTarget)) {
        Tell(OverlapMessage);
        return;
    }
    if (!m_scanned && detail::Ask(this, tr(Title).toStdString(), NotScannedQuestion,
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
        return;
    }
    SVNBranchMapping::Input input;
    input.BranchesFolder = m_branches->text().toStdString();
    input.TrunkTarget = trunkTarget;
    input.BranchesTarget = branchesTarget;
    input.CloakBranches = m_cloak->isChecked();
    if (m_mappingsPage) {
        // The mappings come from the page object and go back to it as a whole list: Apply returns
        // the old ones together with the new, so replacing the list loses none that has a source
        // of its own.
        input.Mappings = m_mappingsPage->Mappings;
    }
    // An unset list is treated as an empty one.
    input.TagFolders = m_settings ? m_settings->TagFolders().value_or("") : "";
    input.ScannedPaths = m_settings ? m_settings->ScannedPaths().value_or("") : "";
    SVNBranchScanResult scan;
    scan.BranchFolders = m_branchFolders;
    scan.TrunkLocations = m_trunkLocations;
    scan.TagFolderLocations = m_tagFolderLocations;
    auto outcome = SVNBranchMapping::Apply(input, scan);

    if (m_mappingsPage) {
        m_mappingsPage->Mappings = std::move(outcome.Mappings);
    }
    if (m_settings) {
        m_settings->SetTagFolders(outcome.TagFolders);
        m_settings->SetScannedPaths(outcome.ScannedPaths);
    }
    // Several sources now share a TFS folder as a result of this mapping, so the warning about
    // duplicate destinations would report what was just set up.
    if (outcome.SeveralLocations && m_settings) {
        m_settings->SetDuplicateDestinationPathWarning(false);
    }
    // Closes the dialog first; the note that follows is therefore shown over the parent and not
    // over a hidden window.
    accept();
    if (outcome.SeveralLocations) {
        detail::ShowMessage(parentWidget(), ResourceStrings::ProgramName(), SeveralLocationsMessage,
                            core::PromptLevel::Information);
    }
}

// Escape and the window's close button also end up here in a QDialog, so they ask the same
// question as Cancel. Answering No leaves the dialog open and the scan running.
void SVNBranchMappingPage::reject() {
    if (m_worker->IsBusy()) {
        if (detail::Ask(this, tr(Title).toStdString(), StopScanQuestion, QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::No) != QMessageBox::Yes) {
            return;
        }
        // The worker's flag is set before the browser is interrupted, so the scan already finds
        // the cancellation pending when its browser call comes back.
        m_worker->CancelAsync();
        m_sourceBrowser->Cancel();
    }
    QDialog::reject();
}

} // namespace vantrel::setwright
