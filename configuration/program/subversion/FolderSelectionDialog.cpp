/*
 * Lets the user edit a list of repository folders, with the list widget as the only store of the
 * entries. The caller sets the browser for the tree, fills the list with SetSelection, runs the
 * dialog and reads GetSelection if it was accepted. Add and Remove change the widget at once, and
 * closing does not restore it, so SetSelection has to come before each new run.
 */
#include "configuration/program/subversion/FolderSelectionDialog.h"

#include "configuration/common/ControlLayout.h"
#include "configuration/common/RepositoryTreeDialog.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"

#include <QListWidget>
#include <QPushButton>

namespace vantrel::setwright {

using namespace configuration;

FolderSelectionDialog::FolderSelectionDialog(const QString& title, QWidget* parent) : QDialog(parent) {
    setWindowTitle(title);
    // The layout's adjustments (-8, -24) are part of the designed size.
    resize(428, 324);
    m_list = new QListWidget(this);
    m_list->setObjectName("Folders");
    m_list->setGeometry(12, 12, 309, 276);
    m_add = new QPushButton(tr("Add..."), this);
    m_add->setGeometry(333, 12, 75, 28);
    m_remove = new QPushButton(tr("Remove"), this);
    m_remove->setGeometry(333, 46, 75, 28);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setGeometry(333, 226, 75, 28);
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setGeometry(333, 260, 75, 28);
    // Makes Enter accept the dialog while no other button has the focus.
    m_ok->setDefault(true);
    m_tree = new RepositoryTreeDialog(this);
    setMinimumSize(size());

    auto* layout = new GridLayout(this, -8, -24);
    layout->AddRow({m_list});
    layout->AddColumn({m_add, m_remove, m_cancel, m_ok});
    layout->Arrange();

    // The inner lambda may capture by reference because it runs within the click; the outer one
    // keeps only this.
    connect(m_add, &QPushButton::clicked, this, [this] { detail::GuardSlot(this, [&] { AddFolder(); }); });
    connect(m_remove, &QPushButton::clicked, this,
            [this] { detail::GuardSlot(this, [&] { RemoveFolder(); }); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

void FolderSelectionDialog::SetBrowser(std::shared_ptr<RepositoryBrowser> browser) {
    m_tree->SetBrowser(std::move(browser));
}

void FolderSelectionDialog::SetSelection(const std::vector<std::string>& folders,
                                         const std::string& current) {
    m_list->clear();
    for (const auto& folder : folders) {
        m_list->addItem(QString::fromStdString(folder));
    }
    // Leaves no row chosen if current is empty or not in the list, so that Remove does not act on
    // a row the user did not pick.
    m_list->setCurrentRow(-1);
    m_list->clearSelection();
    for (int row = 0; row < m_list->count(); ++row) {
        if (!current.empty() && m_list->item(row)->text().toStdString() == current) {
            m_list->setCurrentRow(row);
            // With duplicate entries the first one is selected.
            break;
        }
    }
}

// Returns the whole list, not just the highlighted row, and does so whether the dialog was
// accepted or rejected.
std::vector<std::string> FolderSelectionDialog::GetSelection() const {
    std::vector<std::string> folders;
    for (int row = 0; row < m_list->count(); ++row) {
        folders.push_back(m_list->item(row)->text().toStdString());
    }
    return folders;
}

void FolderSelectionDialog::AddFolder() {
    std::string path;
    // False means that no folder was chosen; the list stays as it is.
    if (!m_tree->SelectPath("", path)) {
        return;
    }
    const QString text = QString::fromStdString(path);
    // The comparison respects letter case, so "/Trunk" can be added beside "/trunk".
    if (!m_list->findItems(text, Qt::MatchExactly).isEmpty()) {
        detail::ShowMessage(this, windowTitle().toStdString(),
                            ResourceStrings::Format(AlreadyListedMessage, {path}),
                            core::PromptLevel::Information);
        return;
    }
    m_list->addItem(text);
    // The new entry becomes the current one, so a Remove right after an Add takes it out again.
    m_list->setCurrentRow(m_list->count() - 1);
}

void FolderSelectionDialog::RemoveFolder() {
    const auto selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        detail::ShowMessage(this, windowTitle().toStdString(), NothingSelectedMessage,
                            core::PromptLevel::Information);
        return;
    }
    // Deleting a QListWidgetItem also takes it out of its list, so no separate removal is needed.
    delete selected.front();
}

} // namespace vantrel::setwright
