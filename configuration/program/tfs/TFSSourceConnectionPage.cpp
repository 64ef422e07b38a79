/*
 * Lays out the source page and connects its controls to a TfsServerChooser, which handles the
 * server selection on the shared list. Loading reads the server name from the session's endpoint
 * element and remembers which spelling of the attribute held it; saving writes the current
 * selection back under that spelling. The folder fields are left to the base class.
 */
#include "configuration/program/tfs/TFSSourceConnectionPage.h"

#include "configuration/common/ConverterConfiguration.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace vantrel::setwright {

using namespace configuration;

TFSSourceConnectionPage::TFSSourceConnectionPage(std::shared_ptr<TfsServerList> list)
    : FolderConnectionPage("Source", 84) {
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
    // Made last because it works on the widgets created above. A null list is replaced by a new
    // empty one, which then belongs to this page alone.
    m_servers =
        std::make_unique<TfsServerChooser>(this, list ? std::move(list) : std::make_shared<TfsServerList>(),
                                           m_chooser, m_addServer, m_defaultCredentials, m_forget);
}

TFSSourceConnectionPage::~TFSSourceConnectionPage() = default;

void TFSSourceConnectionPage::showEvent(QShowEvent* event) {
    // Another session's page may have added servers to the shared list meanwhile.
    m_servers->Refresh();
    FolderConnectionPage::showEvent(event);
}

void TFSSourceConnectionPage::LoadPage(pugi::xml_document& document, const std::string& sessionId) {
    const pugi::xml_node endpoint = Endpoint(document, sessionId);
    // Reset on every load, so a spelling found in an earlier session does not carry over to one
    // without the attribute.
    m_attributeName = ServerAttribute;
    std::string name;
    // "Server" wins when both spellings are present, even with an empty value, since the test asks
    // whether the attribute exists. With neither, the empty name is passed on to the chooser.
    if (pugi::xml_attribute attribute = endpoint.attribute(ServerAttribute)) {
        name = attribute.value();
    } else if (pugi::xml_attribute other = endpoint.attribute(OtherServerAttribute)) {
        m_attributeName = OtherServerAttribute;
        name = other.value();
    }
    m_servers->SelectServer(name);
    LoadFolders(endpoint);
    m_servers->Refresh();
}

void TFSSourceConnectionPage::SavePage(pugi::xml_document& document, const std::string& sessionId) {
    // An endpoint loaded with server="A" is saved under "server" again, so it does not end up with
    // both spellings.
    pugi::xml_node endpoint = EnsureEndpoint(document, sessionId, m_attributeName, SelectedServerName());
    // The name follows the page on every save, in the spelling the file had.
    ConverterConfiguration::AddAttribute(endpoint, m_attributeName, SelectedServerName());
    SaveFolders(endpoint);
}

} // namespace vantrel::setwright
