#include "configuration/program/starbase/StarBaseViewMappingPage.h"

#include "configuration/common/ControlLayout.h"
#include "configuration/common/FolderMappingsPage.h"
#include "configuration/common/RepositoryTreeDialog.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "configuration/program/starbase/StarBaseRepositoryBrowser.h"
#include "platform/core/Secrets.h"
#include "platform/core/Text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace vantrel::setwright {

using namespace configuration;

// What the worker hands back: the mappings made up to its end or its first failure.
struct StarBaseViewMappingPage::Outcome {
    std::vector<FolderMapping> Mappings;
    std::string Error;
    std::vector<std::string> SharedNames;
};

namespace {

QLabel* Label(QWidget* parent, const QString& text, int y) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(12, y + 3, 196, 20);
    return label;
}

QPushButton* Button(QWidget* parent, const QString& text, const char* name, int x, int y, int width = 80) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setGeometry(x, y, width, 26);
    return button;
}

} // namespace

StarBaseViewMappingPage::StarBaseViewMappingPage(std::shared_ptr<StarBaseRepositoryBrowser> sourceBrowser,
                                                 std::shared_ptr<RepositoryBrowser> destinationBrowser,
                                                 FolderMappingsPage* mappingsPage,
                                                 std::shared_ptr<SessionSettings> settings, QWidget* parent)
    : QDialog(parent), m_sourceBrowser(std::move(sourceBrowser)), m_mappingsPage(mappingsPage),
      m_settings(std::move(settings)) {
    setObjectName("StarBaseViewMappingPage");
    setWindowTitle(tr(Title));
    resize(600, 170);

    Label(this, tr("TFS folder of the root view:"), 12);
    m_rootViewFolder = new QLineEdit(this);
    m_rootViewFolder->setObjectName("RootViewFolder");
    m_rootViewFolder->setGeometry(212, 12, 290, 24);
    m_browseRoot = Button(this, tr("Browse..."), "BrowseRootViewFolder", 508, 11);
    Label(this, tr("TFS folder of the other views:"), 48);
    m_viewsParentFolder = new QLineEdit(this);
    m_viewsParentFolder->setObjectName("ViewsParentFolder");
    m_viewsParentFolder->setGeometry(212, 48, 290, 24);
    m_browseParent = Button(this, tr("Browse..."), "BrowseViewsParentFolder", 508, 47);
    m_status = new QLabel(this);
    m_status->setObjectName("Status");
    m_status->setGeometry(12, 88, 576, 20);

    m_generate = Button(this, tr("Generate"), "Generate", 336, 128, 90);
    m_ok = Button(this, tr("OK"), "Ok", 432, 128, 75);
    m_cancel = Button(this, tr("Cancel"), "Cancel", 513, 128, 75);
    m_generate->setDefault(true);
    m_ok->setEnabled(false);
    setMinimumSize(size());

    auto* layout = new RowLayout(this, -8);
    layout->AddRow({m_rootViewFolder, m_viewsParentFolder, m_status});
    layout->AddColumn({m_browseRoot, m_browseParent, m_generate, m_ok, m_cancel});
    layout->Arrange();

    m_destinationTree = new RepositoryTreeDialog(this);
    m_destinationTree->SetBrowser(std::move(destinationBrowser));
    m_worker = new BackgroundWorker(this);

    connect(m_browseRoot, &QPushButton::clicked, this,
            [this] { detail::GuardSlot(this, [&] { Browse(m_rootViewFolder); }); });
    connect(m_browseParent, &QPushButton::clicked, this,
            [this] { detail::GuardSlot(this, [&] { Browse(m_viewsParentFolder); }); });
    connect(m_generate, &QPushButton::clicked, this,
            [this] { detail::GuardSlot(this, [this] { Generate(); }); });
    connect(m_ok, &QPushButton::clicked, this, [this] { detail::GuardSlot(this, [this] { Accept(); }); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { detail::GuardSlot(this, [this] { reject(); }); });
}

StarBaseViewMappingPage::~StarBaseViewMappingPage() {
    // A generation still running ends on its own; its completion finds no page.
    if (m_worker->IsBusy() && m_sourceBrowser) {
        m_sourceBrowser->Cancel();
    }
}

void StarBaseViewMappingPage::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        m_ok->setEnabled(false);
        m_status->clear();
    }
}

void StarBaseViewMappingPage::Tell(const std::string& text) {
    detail::ShowMessage(this, ResourceStrings::ProgramName(), text, core::PromptLevel::Warning);
}

void StarBaseViewMappingPage::Browse(QLineEdit* box) {
    std::string path;
    if (m_destinationTree->SelectPath(core::Trim(box->text().toStdString()), path)) {
        box->setText(QString::fromStdString(path));
    }
}

void StarBaseViewMappingPage::Generate() {
    ViewMappingEntry entry;
    entry.RootViewFolder = core::Trim(m_rootViewFolder->text().toStdString());
    entry.ViewsParentFolder = core::Trim(m_viewsParentFolder->text().toStdString());
    if (entry.RootViewFolder.empty() || entry.ViewsParentFolder.empty()) {
        Tell(MissingFoldersMessage);
        return;
    }
    if (ViewFoldersOverlap(entry)) {
        Tell(OverlapMessage);
        return;
    }
    if (m_sourceBrowser->IsBusy()) {
        Tell(BrowserBusyMessage);
        return;
    }
    if (m_worker->IsBusy()) {
        Tell(WorkerBusyMessage);
        return;
    }
    m_ok->setEnabled(false);
    m_generate->setEnabled(false);
    m_status->setText(tr(GeneratingText));
    m_generated.clear();
    m_complete = false;

    // The work owns what it uses; the window gets the outcome in the completion.
    auto outcome = std::make_shared<Outcome>();
    m_worker->SetWork([browser = m_sourceBrowser, entry, outcome](const BackgroundWorker::Token& token) {
        const RepositoryItemPtr tree = browser->LoadRootItem();
        if (!tree) {
            const std::string error = browser->ErrorMessage();
            outcome->Error = error.empty() ? std::string(NoRootViewText) : error;
            return;
        }
        // Each view's source is its root folder; the first view that fails ends the list there.
        const auto sourcesOf = [&](const std::string& view) -> std::vector<std::string> {
            if (!outcome->Error.empty() || token.CancellationPending()) {
                return {};
            }
            try {
                if (const RepositoryItemPtr folders = browser->FindItem(view, std::string())) {
                    return {folders->FullPath};
                }
                outcome->Error = "view " + view + ": " + browser->ErrorMessage();
            } catch (const std::exception& error) {
                outcome->Error = "view " + view + ": " + error.what();
            }
            return {};
        };
        outcome->Mappings = GenerateViewMappings(entry, *tree->Clone(), sourcesOf).Mappings;
        outcome->SharedNames = browser->SharedViewNames();
    });
    m_worker->SetCompleted(
        [this, outcome](BackgroundWorker::Completion& completion) { Completed(completion, *outcome); });
    m_worker->RunWorkerAsync();
}

void StarBaseViewMappingPage::Completed(BackgroundWorker::Completion& completion, const Outcome& outcome) {
    m_generate->setEnabled(true);
    if (completion.Cancelled) {
        // Stopped by Cancel: the dialog closed, and its list goes with it.
        completion.ErrorHandled = true;
        m_status->clear();
        return;
    }
    m_generated = outcome.Mappings;
    std::string error = outcome.Error;
    if (completion.Failed) {
        completion.ErrorHandled = true;
        error = completion.Error;
    }
    m_complete = error.empty();
    const std::string count = std::to_string(m_generated.size());
    m_status->setText(QString::fromStdString(
        ResourceStrings::Format(m_complete ? GeneratedFormat : PartialFormat, {count})));
    m_ok->setEnabled(true);
    if (!m_complete) {
        Tell(GenerateFailedText + core::RedactSecrets(error));
    } else if (!outcome.SharedNames.empty()) {
        std::string names;
        for (const std::string& name : outcome.SharedNames) {
            names += (names.empty() ? "" : ", ") + name;
        }
        Tell(ResourceStrings::Format(SharedNamesFormat, {names}));
    }
}

void StarBaseViewMappingPage::Accept() {
    if (!m_complete && detail::Ask(this, tr(Title).toStdString(), PartialListQuestion,
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
        return;
    }
    if (m_mappingsPage) {
        m_mappingsPage->Mappings = MergeViewMappings(std::move(m_mappingsPage->Mappings), m_generated);
    }
    accept();
}

void StarBaseViewMappingPage::reject() {
    if (m_worker->IsBusy()) {
        m_worker->CancelAsync();
        m_sourceBrowser->Cancel();
    }
    m_generated.clear();
    m_complete = true;
    QDialog::reject();
}

} // namespace vantrel::setwright
