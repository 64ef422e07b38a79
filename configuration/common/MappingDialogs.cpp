/*
 * Two dialogs edit one folder mapping: the base has source, destination and cloak, and the derived
 * one adds a branch and line endings around them. SetMapping copies a mapping into the widgets,
 * which hold the edits until Mapping reads them back. The derived dialog rewires the base's OK and
 * source browse buttons, so that the branch can be checked before the dialog closes or the source
 * tree opens. Choosing a branch loads its tree on a background worker while the branch dialog is
 * open; the result reaches the completion handler through a shared pointer.
 */
#include "configuration/common/MappingDialogs.h"

#include "configuration/common/BackgroundWorker.h"
#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/ControlLayout.h"
#include "configuration/common/FormHelpers.h"
#include "configuration/common/RepositoryTreeDialog.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "configuration/common/detail/ToolkitSignal.h"

#include "framework/CommonVersionControlSession.h"
#include "platform/core/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>

namespace vantrel::configuration {

using framework::CommonVersionControlSession;

namespace {

QLineEdit* Box(QWidget* parent, const char* name, int y) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(130, y, 300, 24);
    return box;
}

QPushButton* Button(QWidget* parent, const QString& text, const char* name, int x, int y) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(x, y, 88, 26);
    return button;
}

} // namespace

PathPairDialog::PathPairDialog(std::shared_ptr<RepositoryBrowser> source,
                               std::shared_ptr<RepositoryBrowser> destination, QWidget* parent)
    : QDialog(parent) {
    setObjectName("PathPairDialog");
    setWindowTitle(tr("Folder mapping"));
    resize(540, 150);
    auto label = [this](const char* text, int y) {
        auto* l = new QLabel(tr(text), this);
        l->setGeometry(12, y, 116, 24);
    };
    label("Source:", 12);
    label("Destination:", 48);
    m_source = Box(this, "Source", 12);
    m_destination = Box(this, "Destination", 48);
    m_cloak = new QCheckBox(tr("Cloak"), this);
    m_cloak->setObjectName("Cloak");
    m_cloak->setLayoutDirection(Qt::RightToLeft);
    m_cloak->setGeometry(12, 84, 134, 24);
    m_browseSource = Button(this, tr("Browse..."), "BrowseSource", 440, 12);
    m_browseDestination = Button(this, tr("Browse..."), "BrowseDestination", 440, 48);
    m_ok = Button(this, tr("OK"), "Ok", 346, 114);
    m_ok->setDefault(true);
    m_cancel = Button(this, tr("Cancel"), "Cancel", 440, 114);
    setMinimumSize(size());

    m_sourceTree = new RepositoryTreeDialog(this);
    m_sourceTree->SetBrowser(source);
    m_destinationTree = new RepositoryTreeDialog(this);
    m_destinationTree->SetBrowser(destination);
    m_browseSource->setEnabled(source != nullptr);
    m_browseDestination->setEnabled(destination != nullptr);

    auto* layout = new RowLayout(this, -8);
    layout->AddRow({m_source, m_destination});
    layout->AddColumn({m_cancel, m_ok, m_browseSource, m_browseDestination});
    layout->Arrange();

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_browseSource, &QPushButton::clicked, this,
            [this] { detail::GuardSlot(this, [this] { Browse(m_sourceTree, m_source); }); });
    connect(m_browseDestination, &QPushButton::clicked, this,
            [this] { detail::GuardSlot(this, [this] { Browse(m_destinationTree, m_destination); }); });
}

void PathPairDialog::Browse(RepositoryTreeDialog* tree, QLineEdit* box) {
    std::string path;
    if (tree->SelectPath(box->text().toStdString(), path)) {
        box->setText(QString::fromStdString(path));
    }
}

void PathPairDialog::SetMapping(const FolderMapping& mapping) {
    m_source->setText(QString::fromStdString(mapping.Source));
    m_destination->setText(QString::fromStdString(mapping.Destination));
    m_cloak->setChecked(mapping.Cloak);
}

FolderMapping PathPairDialog::Mapping() const {
    // Starts from a fresh mapping, so members without a widget here keep their default values and
    // a caller that needs the old ones must carry them over.
    FolderMapping mapping;
    mapping.Source = m_source->text().toStdString();
    mapping.Destination = m_destination->text().toStdString();
    mapping.Cloak = m_cloak->isChecked();
    return mapping;
}

// The base is initialised first and gets a copy of source before the member initialiser moves it
// out. From then on source is empty, so the body has to use m_sourceBrowser.
FolderMappingDialog::FolderMappingDialog(std::shared_ptr<RepositoryBrowser> source,
                                         std::shared_ptr<RepositoryBrowser> destination,
                                         const std::string& branchTitle, bool showLineEndings,
                                         QWidget* parent)
    : PathPairDialog(source, destination, parent), m_sourceBrowser(std::move(source)),
      m_branchTitle(branchTitle) {
    setObjectName("FolderMappingDialog");
    // Room for the branch row above and the line endings below.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // This has to run before the new widgets exist, or they would be shifted too. The source
        // row goes from 12 to 48 and the destination from 48 to 84, while OK goes from 114 to 186,
        // which matches the height growing from 150 to 222.
        if (child != m_ok && child != m_cancel) {
            child->move(child->x(), child->y() + 36);
        } else {
            child->move(child->x(), child->y() + 72);
        }
    }
    resize(540, 222);
    m_branchLabel = new QLabel(QString::fromStdString(branchTitle) + ":", this);
    m_branchLabel->setGeometry(12, 12, 116, 24);
    m_branch = Box(this, "Branch", 12);
    m_browseBranch = Button(this, tr("Browse..."), "BrowseBranch", 440, 12);
    m_browseBranch->setEnabled(m_sourceBrowser && m_sourceBrowser->HasSecondLevel());
    auto* endingsLabel = new QLabel(tr("Line endings:"), this);
    endingsLabel->setGeometry(12, 156, 116, 24);
    m_lineEndings = new QComboBox(this);
    m_lineEndings->setObjectName("LineEndings");
    // The order must match the numeric values of LineEndingsType, because SetMapping and Mapping
    // cast between the index and the enum.
    m_lineEndings->addItems({"Default", "Windows", "Unix"});
    m_lineEndings->setGeometry(130, 156, 150, 24);
    // A hidden list still carries the value from SetMapping back through Mapping, so it survives
    // an edit.
    endingsLabel->setVisible(showLineEndings);
    m_lineEndings->setVisible(showLineEndings);
    setMinimumSize(size());
    auto* layout = new RowLayout(this, -8);
    layout->AddRow({m_branch});
    layout->AddColumn({m_browseBranch});
    layout->Arrange();

    m_branchDialog = new RepositoryBrowserDialog(QString(), this);
    m_worker = new BackgroundWorker(this);
    // Removes the base's handlers. If they stayed, OK would close the dialog past the checks in
    // Accept, and the source button would also open the tree without a branch. The destination
    // button keeps its base handler.
    disconnect(m_ok, &QPushButton::clicked, nullptr, nullptr);
    disconnect(m_browseSource, &QPushButton::clicked, nullptr, nullptr);
    connect(m_ok, &QPushButton::clicked, this, [this] { detail::GuardSlot(this, [this] { Accept(); }); });
    connect(m_browseSource, &QPushButton::clicked, this,
            [this] { detail::GuardSlot(this, [this] { BrowseSourceInBranch(); }); });
    connect(m_browseBranch, &QPushButton::clicked, this,
            [this] { detail::GuardSlot(this, [this] { BrowseBranch(); }); });
}

void FolderMappingDialog::SetMapping(const FolderMapping& mapping) {
    PathPairDialog::SetMapping(mapping);
    m_branch->setText(QString::fromStdString(mapping.Branch));
    m_lineEndings->setCurrentIndex(static_cast<int>(mapping.LineEndings));
}

FolderMapping FolderMappingDialog::Mapping() const {
    FolderMapping mapping = PathPairDialog::Mapping();
    mapping.Branch = m_branch->text().toStdString();
    mapping.LineEndings = static_cast<LineEndingsType>(std::max(0, m_lineEndings->currentIndex()));
    return mapping;
}

void FolderMappingDialog::Accept() {
    const std::string branch = m_branch->text().toStdString();
    const std::string key(CommonVersionControlSession::BranchTemplateKey);
    const std::string placeholder(CommonVersionControlSession::BranchPlaceholder);
    // The template key is allowed only as the whole branch: with a key K, "K" passes but "K-old"
    // is refused.
    if (branch.find(key) != std::string::npos && branch != key) {
        detail::ShowMessage(this, ResourceStrings::ProgramName(),
                            ResourceStrings::Format(TemplateOnlyMessage, {key}), core::PromptLevel::Warning);
        return;
    }
    // The check above leaves an exact match as the sole template form, so equality is enough here.
    // Branches without the key need no placeholder.
    if (branch == key && m_destination->text().toStdString().find(placeholder) == std::string::npos) {
        detail::ShowMessage(this, ResourceStrings::ProgramName(),
                            ResourceStrings::Format(PlaceholderMissingMessage, {placeholder}),
                            core::PromptLevel::Warning);
        return;
    }
    accept();
}

void FolderMappingDialog::BrowseSourceInBranch() {
    if (!m_sourceBrowser) {
        return;
    }
    const std::string branch = m_branch->text().toStdString();
    // A browser without a second level takes any branch text. Otherwise an unknown branch stops
    // here, because the tree below is opened in that branch's scope.
    if (m_sourceBrowser->HasSecondLevel() && !m_sourceBrowser->SecondLevelExists(branch)) {
        std::string message = m_sourceBrowser->ErrorMessage();
        // An empty error is taken to mean that the lookup worked and the branch is unknown;
        // otherwise the browser's own reason is shown. A title "Branch" appears in the text as
        // "branch".
        if (message.empty()) {
            message = ResourceStrings::Format(UnknownBranchMessage, {core::ToLowerAscii(m_branchTitle)});
        }
        detail::ShowMessage(this, ResourceStrings::ProgramName(), message, core::PromptLevel::Warning);
        return;
    }
    std::string path;
    if (m_sourceTree->SelectPathInScope(branch, m_source->text().toStdString(), path)) {
        m_source->setText(QString::fromStdString(path));
    }
}

void FolderMappingDialog::BrowseBranch() {
    if (!m_sourceBrowser) {
        return;
    }
    // The worker loads through this same browser, so a second load must wait until both are idle.
    if (m_worker->IsBusy() || m_sourceBrowser->IsBusy()) {
        detail::ShowMessage(this, ResourceStrings::ProgramName(), BusyMessage, core::PromptLevel::Warning);
        return;
    }
    if (!m_sourceBrowser->Connect() || !m_sourceBrowser->SelectScope()) {
        const std::string error = m_sourceBrowser->ErrorMessage();
        detail::ShowMessage(this, ResourceStrings::ProgramName(),
                            error.empty() ? RepositoryTreeDialog::NoConnectionMessage : error,
                            core::PromptLevel::Warning);
        return;
    }
    m_branchDialog->setWindowTitle(
        tr("Choose a %1").arg(QString::fromStdString(core::ToLowerAscii(m_branchTitle))));
    m_branchDialog->ClearTree();
    // With no root at hand a placeholder row shows that loading goes on, and OK is off because
    // that row is no branch.
    if (!m_sourceBrowser->RootItem()) {
        m_branchDialog->Tree()->addTopLevelItem(
            new QTreeWidgetItem(QStringList{tr(RepositoryBrowserDialog::PlaceholderText)}));
        m_branchDialog->SetOkEnabled(false);
    }
    // Both are shared with the work function, which captures no part of the dialog, so browser and
    // result outlive it if the load is still running when the dialog goes.
    auto browser = m_sourceBrowser;
    auto root = std::make_shared<RepositoryItemPtr>();
    m_worker->SetWork([browser, root](const BackgroundWorker::Token&) {
        // The dialog gets a clone of the tree; a null result leaves *root null, which the
        // completion handler tests.
        if (auto loaded = browser->LoadRootItem()) {
            *root = loaded->Clone();
        }
    });
    m_worker->SetCompleted([this, root](BackgroundWorker::Completion& completion) {
        if (completion.Cancelled || !m_branchDialog->isVisible()) {
            completion.ErrorHandled = true;
            return;
        }
        if (completion.Failed) {
            completion.ErrorHandled = true;
            detail::ShowMessage(m_branchDialog, ResourceStrings::ProgramName(),
                                RepositoryTreeDialog::LoadFailedPrefix + completion.Error,
                                core::PromptLevel::Warning);
            // Ends the exec call below as rejected, so the cancel branch there runs too.
            m_branchDialog->reject();
            return;
        }
        if (!*root) {
            const std::string error = m_sourceBrowser->ErrorMessage();
            detail::ShowMessage(m_branchDialog, ResourceStrings::ProgramName(),
                                error.empty() ? NoBranchesMessage : error, core::PromptLevel::Warning);
            m_branchDialog->reject();
            return;
        }
        const std::string current = m_branch->text().toStdString();
        QTreeWidgetItem* selected = nullptr;
        // A std::function, because the lambda calls itself for the children. It captures locals by
        // reference, so it must not be kept beyond this handler.
        std::function<QTreeWidgetItem*(const RepositoryItemPtr&)> build = [&](const RepositoryItemPtr& item) {
            auto* node = new QTreeWidgetItem(QStringList{QString::fromStdString(item->Name)});
            m_branchDialog->Attach(node, item);
            if (item->Kind == 2) {
                node->setToolTip(0, tr(KindTwoTip));
                node->setBackground(0, QColor(0xe0, 0xe0, 0xe0));
            }
            // The first item in depth-first order with the current name wins, a parent before its
            // children.
            if (!selected && item->Name == current) {
                selected = node;
            }
            // The dummy child gives the node an expand arrow although its children are not loaded
            // yet.
            if (!item->ChildrenLoaded) {
                node->addChild(
                    new QTreeWidgetItem(QStringList{tr(RepositoryBrowserDialog::PlaceholderText)}));
            }
            for (const auto& child : item->Children) {
                node->addChild(build(child));
            }
            return node;
        };
        QTreeWidgetItem* top = build(*root);
        m_branchDialog->SetTree(top, selected);
    });
    // Must come before exec, which blocks until the dialog closes; its event loop keeps the window
    // responsive during the load.
    m_worker->RunWorkerAsync();
    if (auto* window = ConfigurationMainForm::Current()) {
        FormHelpers::CenterOver(window, m_branchDialog);
    }
    if (m_branchDialog->exec() == QDialog::Accepted) {
        // Accepting without a selected node leaves the branch text as it was.
        if (QTreeWidgetItem* node = m_branchDialog->SelectedNode()) {
            m_branch->setText(node->text(0));
        }
    } else {
        // Stops both the browser's request and the worker; the completion handler ignores a
        // cancelled run.
        m_sourceBrowser->Cancel();
        m_worker->CancelAsync();
    }
}

} // namespace vantrel::configuration
