#include "configuration/program/perforce/PerforceConnectionPage.h"

#include "configuration/common/ConverterConfiguration.h"
#include "configuration/program/shared/PortFilter.h"
#include "configuration/program/shared/TopLevelChooser.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <charconv>

namespace vantrel::setwright {

using configuration::ConverterConfiguration;

PerforceConnectionPage::PerforceConnectionPage() : FolderConnectionPage("Source", 228) {
    auto label = [this](const char* text, int y) {
        auto* l = new QLabel(tr(text), this);
        l->setGeometry(8, y, 150, 24);
    };
    auto box = [this](const char* name, int y, int width) {
        auto* b = new QLineEdit(this);
        b->setObjectName(name);
        b->setGeometry(160, y, width, 24);
        return b;
    };
    label("Server:", 12);
    label("Port:", 48);
    label("Depot:", 84);
    label("User:", 120);
    label("Password:", 156);
    label("Client (workspace):", 192);
    m_server = box(ServerElement, 12, 432);
    m_port = box(PortElement, 48, 96);
    m_depot = box(DepotElement, 84, 336);
    m_user = box(UserElement, 120, 432);
    m_password = box(PasswordElement, 156, 432);
    m_password->setEchoMode(QLineEdit::Password);
    m_client = box(ClientElement, 192, 432);
    m_chooseDepot = new QPushButton(tr("Choose..."), this);
    m_chooseDepot->setObjectName("ChooseDepot");
    m_chooseDepot->setGeometry(504, 84, 88, 24);
    m_chooser = new TopLevelChooser(this, m_depot, m_chooseDepot, tr(ChooserTitle));
    m_portFilter = new PortFilter(m_port);
    {
        // A new session starts at the port servers listen on by default.
        const QSignalBlocker blocker(m_port);
        m_port->setText(DefaultPort);
    }
    m_portFilter->TakeBoxText();
    Arrange({m_server, m_port, m_depot, m_user, m_password, m_client}, {m_chooseDepot});
    for (QLineEdit* b : {m_server, m_port, m_depot, m_user, m_password, m_client}) {
        connect(b, &QLineEdit::textChanged, this, [this] { Remember(); });
    }
    // The port filter marks its own accepted changes.
    for (QLineEdit* b : {m_server, m_depot, m_user, m_password, m_client}) {
        connect(b, &QLineEdit::textChanged, this, [] { MarkModified(); });
    }
    Remember();
}

std::uint16_t PerforceConnectionPage::ParsePort(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return 0;
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    std::uint16_t port = 0;
    const auto [stop, error] = std::from_chars(begin, end, port);
    return error == std::errc() && stop == end ? port : 0;
}

void PerforceConnectionPage::Remember() {
    std::lock_guard guard(m_fieldsLock);
    m_serverText = m_server->text().trimmed().toStdString();
    m_portText = m_port->text().toStdString();
    m_depotText = m_depot->text().trimmed().toStdString();
    m_userText = m_user->text().trimmed().toStdString();
    m_passwordText = m_password->text().toStdString();
    m_clientText = m_client->text().trimmed().toStdString();
}

std::string PerforceConnectionPage::Server() const {
    std::lock_guard guard(m_fieldsLock);
    return m_serverText;
}

std::uint16_t PerforceConnectionPage::Port() const {
    std::lock_guard guard(m_fieldsLock);
    return ParsePort(m_portText);
}

std::string PerforceConnectionPage::Depot() const {
    std::lock_guard guard(m_fieldsLock);
    return m_depotText;
}

std::string PerforceConnectionPage::User() const {
    std::lock_guard guard(m_fieldsLock);
    return m_userText;
}

std::string PerforceConnectionPage::Password() const {
    std::lock_guard guard(m_fieldsLock);
    return m_passwordText;
}

std::string PerforceConnectionPage::Client() const {
    std::lock_guard guard(m_fieldsLock);
    return m_clientText;
}

void PerforceConnectionPage::SetBrowser(std::shared_ptr<configuration::RepositoryBrowser> browser) {
    m_chooser->SetBrowser(std::move(browser));
}

const std::shared_ptr<configuration::RepositoryBrowser>& PerforceConnectionPage::Browser() const {
    return m_chooser->Browser();
}

void PerforceConnectionPage::LoadPage(pugi::xml_document& document, const std::string& sessionId) {
    const pugi::xml_node endpoint = Endpoint(document, sessionId);
    {
        const QSignalBlocker server(m_server);
        const QSignalBlocker port(m_port);
        const QSignalBlocker depot(m_depot);
        const QSignalBlocker user(m_user);
        const QSignalBlocker password(m_password);
        const QSignalBlocker client(m_client);
        auto read = [&](const char* element) {
            return QString::fromStdString(ConverterConfiguration::ReadChildText(endpoint, element));
        };
        m_server->setText(read(ServerElement));
        m_port->setText(QString::fromStdString(
            ConverterConfiguration::ReadChildText(endpoint, PortElement, DefaultPort)));
        m_depot->setText(read(DepotElement));
        m_client->setText(read(ClientElement));
        m_user->setText(read(UserElement));
        m_password->setText(read(PasswordElement));
    }
    m_portFilter->TakeBoxText();
    LoadFolders(endpoint);
    Remember();
}

void PerforceConnectionPage::SavePage(pugi::xml_document& document, const std::string& sessionId) {
    pugi::xml_node endpoint =
        EnsureEndpoint(document, sessionId, ServerAttribute, m_server->text().toStdString());
    ConverterConfiguration::ValidatePathBox(WorkingDirectoryLabel, m_workingDirectory);
    ConverterConfiguration::ValidatePathBox(DownloadCacheLabel, m_downloadCache);
    auto trimmed = [](const QLineEdit* b) { return b->text().trimmed().toStdString(); };
    ConverterConfiguration::SetChildText(endpoint, ServerElement, trimmed(m_server));
    ConverterConfiguration::SetChildText(endpoint, PortElement, trimmed(m_port));
    ConverterConfiguration::SetChildText(endpoint, ClientElement, trimmed(m_client));
    ConverterConfiguration::SetChildText(endpoint, DepotElement, trimmed(m_depot));
    ConverterConfiguration::SetChildText(endpoint, WorkingDirectoryElement, trimmed(m_workingDirectory));
    ConverterConfiguration::SetChildText(endpoint, DownloadCacheElement, trimmed(m_downloadCache));
    ConverterConfiguration::SetChildText(endpoint, UserElement, trimmed(m_user));
    ConverterConfiguration::SetChildText(endpoint, PasswordElement, m_password->text().toStdString());
}

} // namespace vantrel::setwright
