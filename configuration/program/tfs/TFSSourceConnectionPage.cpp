#include "configuration/program/tfs/TFSSourceConnectionPage.h"

#include "configuration/common/CollectionPickerDialog.h"
#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/ConverterConfiguration.h"
#include "configuration/common/FormHelpers.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/common/TfsServerPage.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "platform/tfs/TfsTeamProjectCollection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace vantrel::setwright {

using namespace configuration;

TFSSourceConnectionPage::TFSSourceConnectionPage(std::shared_ptr<TfsServerList> list)
    : FolderConnectionPage("Source", 84), m_list(list ? std::move(list) : std::make_shared<TfsServerList>()) {
    auto* label = new QLabel(tr("Source collection:"), this);
    label->setGeometry(8, 12, 150, 24);
    m_chooser = new QComboBox(this);
    m_chooser->setObjectName("ServerChooser");
    m_chooser->setGeometry(160, 12, 336, 24);
    m_addServer = new QPushButton(tr("Add..."), this);
    m_addServer->setObjectName("AddServer");
    m_addServer->setGeometry(504, 12, 88, 24);
    m_defaultCredentials = new QCheckBox(tr("Connect with the default credentials"), this);
    m_defaultCredentials->setObjectName("DefaultCredentials");
    m_defaultCredentials->setGeometry(160, 46, 280, 24);
    m_defaultCredentials->setChecked(true);
    m_forget = new QPushButton(tr("Forget Credentials"), this);
    m_forget->setObjectName("ForgetCredentials");
    m_forget->setGeometry(448, 46, 144, 26);
    m_forget->setEnabled(false);
    Arrange({m_chooser}, {m_addServer, m_forget});
    FillChooser();
    m_added = m_list->ServerAdded.Connect(
        [this](const TfsServerEntry& entry) { m_chooser->addItem(QString::fromStdString(entry.Uri)); });
    m_changed = m_list->ServerChanged.Connect([this](const TfsServerEntry& entry) {
        if (entry.Name == SelectedServerName()) {
            ShowCredentials(entry);
        }
    });
    connect(m_chooser, &QComboBox::activated, this,
            [this](int index) { detail::GuardSlot(this, [this, index] { OnChooserChanged(index); }); });
    connect(m_defaultCredentials, &QCheckBox::toggled, this, [this](bool checked) {
        detail::GuardSlot(this, [this, checked] { OnCredentialsToggled(checked); });
    });
    connect(m_addServer, &QPushButton::clicked, this,
            [this] { detail::GuardSlot(this, [this] { AddServer(); }); });
    connect(m_forget, &QPushButton::clicked, this, [this] {
        detail::ShowMessage(this, ResourceStrings::ProgramName(), TfsServerPage::NothingStoredMessage,
                            core::PromptLevel::Information);
    });
}

TFSSourceConnectionPage::~TFSSourceConnectionPage() {
    // Browsers that still hold the name see no page from now on.
    m_selected->Set({});
}

void TFSSourceConnectionPage::showEvent(QShowEvent* event) {
    // Another session's page may have added servers to the shared list meanwhile.
    FillChooser();
    ShowSelection();
    FolderConnectionPage::showEvent(event);
}

void TFSSourceConnectionPage::FillChooser() {
    const QSignalBlocker blocker(m_chooser);
    m_chooser->clear();
    for (const TfsServerEntry& entry : m_list->Servers()) {
        m_chooser->addItem(QString::fromStdString(entry.Uri));
    }
    m_chooser->setCurrentIndex(-1);
}

void TFSSourceConnectionPage::ShowCredentials(const TfsServerEntry& entry) {
    const QSignalBlocker blocker(m_defaultCredentials);
    m_defaultCredentials->setChecked(!entry.UseStoredCredentials);
    m_forget->setEnabled(!m_defaultCredentials->isChecked());
}

void TFSSourceConnectionPage::ShowSelection() {
    const QSignalBlocker blocker(m_chooser);
    const int index = m_list->IndexOfName(SelectedServerName());
    m_chooser->setCurrentIndex(index);
    TfsServerEntry entry;
    if (index >= 0 && m_list->FindByName(SelectedServerName(), entry)) {
        ShowCredentials(entry);
    }
}

void TFSSourceConnectionPage::LoadPage(pugi::xml_document& document, const std::string& sessionId) {
    const pugi::xml_node endpoint = Endpoint(document, sessionId);
    m_attributeName = ServerAttribute;
    std::string name;
    if (pugi::xml_attribute attribute = endpoint.attribute(ServerAttribute)) {
        name = attribute.value();
    } else if (pugi::xml_attribute other = endpoint.attribute(OtherServerAttribute)) {
        m_attributeName = OtherServerAttribute;
        name = other.value();
    }
    m_selected->Set(name);
    LoadFolders(endpoint);
    FillChooser();
    ShowSelection();
}

void TFSSourceConnectionPage::SavePage(pugi::xml_document& document, const std::string& sessionId) {
    pugi::xml_node endpoint = EnsureEndpoint(document, sessionId, m_attributeName, SelectedServerName());
    // The name follows the page on every save, in the spelling the file had.
    ConverterConfiguration::AddAttribute(endpoint, m_attributeName, SelectedServerName());
    SaveFolders(endpoint);
}

void TFSSourceConnectionPage::OnChooserChanged(int index) {
    const auto servers = m_list->Servers();
    if (index < 0 || index >= static_cast<int>(servers.size())) {
        return;
    }
    m_selected->Set(servers[index].Name);
    ShowCredentials(servers[index]);
    MarkModified();
}

void TFSSourceConnectionPage::OnCredentialsToggled(bool checked) {
    m_list->SetUseStoredCredentials(SelectedServerName(), !checked);
    m_forget->setEnabled(!checked);
    MarkModified();
}

void TFSSourceConnectionPage::AddCollection(const std::string& uri, const std::string& displayName) {
    int index = m_list->IndexOfUri(uri);
    if (index < 0) {
        m_list->Add(m_list->UniqueName(TfsServerPage::ServerNameOf(displayName)), uri,
                    !m_defaultCredentials->isChecked());
        index = m_list->IndexOfUri(uri);
    }
    const auto servers = m_list->Servers();
    if (index < 0 || index >= static_cast<int>(servers.size())) {
        return;
    }
    m_selected->Set(servers[index].Name);
    if (m_chooser->count() != static_cast<int>(servers.size())) {
        FillChooser();
    }
    ShowSelection();
    MarkModified();
}

void TFSSourceConnectionPage::AddServer() {
    CollectionPickerDialog picker(this);
    if (auto* window = ConfigurationMainForm::Current()) {
        FormHelpers::CenterOver(window, &picker);
    }
    if (picker.exec() != QDialog::Accepted || !picker.Collection()) {
        return;
    }
    AddCollection(picker.Collection()->Uri(), picker.Collection()->Name());
}

} // namespace vantrel::setwright
