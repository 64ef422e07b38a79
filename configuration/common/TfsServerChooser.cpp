/*
 * Keeps a page's server chooser, its credentials box and the file's server list in step. User
 * actions arrive through Qt signals, changes of the list through its own signals, and the result
 * is the server name in a shared cell that browsers read. Chooser rows are matched to list entries
 * by position, so both must stay in the same order. Updates made by the code block the widgets'
 * signals, so that only user actions reach the handlers that mark the file modified.
 */
#include "configuration/common/TfsServerChooser.h"

#include "configuration/common/CollectionPickerDialog.h"
#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/ConfigurationPage.h"
#include "configuration/common/FormHelpers.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"

#include "platform/tfs/TfsTeamProjectCollection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace vantrel::configuration {

TfsServerChooser::TfsServerChooser(QWidget* page, std::shared_ptr<TfsServerList> list, QComboBox* chooser,
                                   QPushButton* addServer, QCheckBox* defaultCredentials, QPushButton* forget)
    : m_page(page), m_list(std::move(list)), m_chooser(chooser), m_defaultCredentials(defaultCredentials),
      m_forget(forget) {
    FillChooser();
    m_added = m_list->ServerAdded.Connect(
        [this](const TfsServerEntry& entry) { m_chooser->addItem(QString::fromStdString(entry.Uri)); });
    m_changed = m_list->ServerChanged.Connect([this](const TfsServerEntry& entry) {
        if (entry.Name == SelectedServerName()) {
            ShowCredentials(entry);
        }
    });
    // activated is emitted for a user's choice only, whereas toggled below also follows
    // setChecked, which is why ShowCredentials has to block it.
    connect(m_chooser, &QComboBox::activated, this,
            [this](int index) { detail::GuardSlot(m_page, [this, index] { OnChooserChanged(index); }); });
    connect(m_defaultCredentials, &QCheckBox::toggled, this, [this](bool checked) {
        detail::GuardSlot(m_page, [this, checked] { OnCredentialsToggled(checked); });
    });
    connect(addServer, &QPushButton::clicked, this,
            [this] { detail::GuardSlot(m_page, [this] { AddServer(); }); });
    connect(m_forget, &QPushButton::clicked, this, [this] {
        detail::GuardSlot(m_page, [this] {
            detail::ShowMessage(m_page, ResourceStrings::ProgramName(), NothingStoredMessage,
                                core::PromptLevel::Information);
        });
    });
}

TfsServerChooser::~TfsServerChooser() {
    // Browsers that still hold the name see no page from now on.
    m_selected->Set({});
}

void TfsServerChooser::Refresh() {
    FillChooser();
    ShowSelection();
}

void TfsServerChooser::FillChooser() {
    const QSignalBlocker blocker(m_chooser);
    m_chooser->clear();
    for (const TfsServerEntry& entry : m_list->Servers()) {
        m_chooser->addItem(QString::fromStdString(entry.Uri));
    }
    // A combo box makes its first added item current, so the selection is cleared explicitly.
    m_chooser->setCurrentIndex(-1);
}

void TfsServerChooser::ShowCredentials(const TfsServerEntry& entry) {
    const QSignalBlocker blocker(m_defaultCredentials);
    // The box is the inverse of the stored flag: UseStoredCredentials true shows it unchecked and
    // enables the Forget button.
    m_defaultCredentials->setChecked(!entry.UseStoredCredentials);
    m_forget->setEnabled(!m_defaultCredentials->isChecked());
}

void TfsServerChooser::ShowSelection() {
    const QSignalBlocker blocker(m_chooser);
    const int index = m_list->IndexOfName(SelectedServerName());
    // A selected name that is not in the list gives a negative index, which leaves the chooser
    // without a choice and the credentials box as it was.
    m_chooser->setCurrentIndex(index);
    TfsServerEntry entry;
    if (index >= 0 && m_list->FindByName(SelectedServerName(), entry)) {
        ShowCredentials(entry);
    }
}

void TfsServerChooser::OnChooserChanged(int index) {
    // A copy of the list, so the bounds check and the accesses below see the same entries.
    const auto servers = m_list->Servers();
    if (index < 0 || index >= static_cast<int>(servers.size())) {
        return;
    }
    m_selected->Set(servers[index].Name);
    ShowCredentials(servers[index]);
    ConfigurationPage::MarkModified();
}

void TfsServerChooser::OnCredentialsToggled(bool checked) {
    m_list->SetUseStoredCredentials(SelectedServerName(), !checked);
    m_forget->setEnabled(!checked);
    ConfigurationPage::MarkModified();
}

// Replaces each backslash and slash by a hyphen, so "host\Default" becomes "host-Default". Two
// display names can end up equal, and AddCollection therefore passes the result through
// UniqueName.
std::string TfsServerChooser::ServerNameOf(const std::string& displayName) {
    std::string name = displayName;
    for (char& c : name) {
        if (c == '\\' || c == '/') {
            c = '-';
        }
    }
    return name;
}

void TfsServerChooser::AddCollection(const std::string& uri, const std::string& displayName) {
    // A URI already listed is reused with its name and credentials flag; only a new entry takes
    // its flag from the box.
    int index = m_list->IndexOfUri(uri);
    if (index < 0) {
        m_list->Add(m_list->UniqueName(ServerNameOf(displayName)), uri, !m_defaultCredentials->isChecked());
        index = m_list->IndexOfUri(uri);
    }
    const auto servers = m_list->Servers();
    if (index < 0 || index >= static_cast<int>(servers.size())) {
        return;
    }
    m_selected->Set(servers[index].Name);
    // The ServerAdded handler normally appends the row already, so a refill is needed only when
    // the counts differ.
    if (m_chooser->count() != static_cast<int>(servers.size())) {
        FillChooser();
    }
    ShowSelection();
    ConfigurationPage::MarkModified();
}

void TfsServerChooser::AddServer() {
    CollectionPickerDialog picker(m_page);
    if (auto* window = ConfigurationMainForm::Current()) {
        FormHelpers::CenterOver(window, &picker);
    }
    // A cancelled dialog or one without a collection changes nothing and does not mark the file
    // modified.
    if (picker.exec() != QDialog::Accepted || !picker.Collection()) {
        return;
    }
    AddCollection(picker.Collection()->Uri(), picker.Collection()->Name());
}

} // namespace vantrel::configuration
