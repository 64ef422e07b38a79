#include "configuration/program/starbase/StarBaseConnectionPage.h"

#include "configuration/common/ConverterConfiguration.h"
#include "configuration/program/shared/PortFilter.h"
#include "configuration/program/shared/TopLevelChooser.h"
#include "platform/core/Secrets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vantrel::setwright {

using configuration::ConverterConfiguration;

StarBaseConnectionPage::StarBaseConnectionPage() : FolderConnectionPage("Source", 192) {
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
    label("Project:", 84);
    label("User:", 120);
    label("Password:", 156);
    m_server = box(ServerElement, 12, 432);
    m_port = box(PortElement, 48, 96);
    m_project = box(ProjectElement, 84, 336);
    m_user = box(UserElement, 120, 432);
    m_password = box(PasswordElement, 156, 432);
    m_password->setEchoMode(QLineEdit::Password);
    m_chooseProject = new QPushButton(tr("Choose..."), this);
    m_chooseProject->setObjectName("ChooseProject");
    m_chooseProject->setGeometry(504, 84, 88, 24);
    m_chooser = new TopLevelChooser(this, m_project, m_chooseProject, tr(ChooserTitle));
    m_portFilter = new PortFilter(m_port);
    {
        // A new session starts at the port the converter assumes.
        const QSignalBlocker blocker(m_port);
        m_port->setText(DefaultPort);
    }
    m_portFilter->TakeBoxText();
    Arrange({m_server, m_port, m_project, m_user, m_password}, {m_chooseProject});
    for (QLineEdit* b : {m_server, m_port, m_project, m_user, m_password}) {
        connect(b, &QLineEdit::textChanged, this, [this] { Remember(); });
    }
    // The port filter marks its own accepted changes.
    for (QLineEdit* b : {m_server, m_project, m_user, m_password}) {
        connect(b, &QLineEdit::textChanged, this, [] { MarkModified(); });
    }
}

void StarBaseConnectionPage::Remember() {
    std::lock_guard guard(m_fieldsLock);
    m_serverText = m_server->text().trimmed().toStdString();
    m_portText = m_port->text().trimmed().toStdString();
    m_projectText = m_project->text().trimmed().toStdString();
    m_userText = m_user->text().trimmed().toStdString();
    m_passwordText = m_password->text().toStdString();
}

std::string StarBaseConnectionPage::Server() const {
    std::lock_guard guard(m_fieldsLock);
    return m_serverText;
}

std::string StarBaseConnectionPage::Port() const {
    std::lock_guard guard(m_fieldsLock);
    return m_portText;
}

std::string StarBaseConnectionPage::Project() const {
    std::lock_guard guard(m_fieldsLock);
    return m_projectText;
}

std::string StarBaseConnectionPage::User() const {
    std::lock_guard guard(m_fieldsLock);
    return m_userText;
}

std::string StarBaseConnectionPage::Password() const {
    std::lock_guard guard(m_fieldsLock);
    return m_passwordText;
}

void StarBaseConnectionPage::SetBrowser(std::shared_ptr<configuration::RepositoryBrowser> browser) {
    m_chooser->SetBrowser(std::move(browser));
}

const std::shared_ptr<configuration::RepositoryBrowser>& StarBaseConnectionPage::Browser() const {
    return m_chooser->Browser();
}

void StarBaseConnectionPage::LoadPage(pugi::xml_document& document, const std::string& sessionId) {
    const pugi::xml_node endpoint = Endpoint(document, sessionId);
    {
        const QSignalBlocker server(m_server);
        const QSignalBlocker port(m_port);
        const QSignalBlocker project(m_project);
        const QSignalBlocker user(m_user);
        const QSignalBlocker password(m_password);
        auto read = [&](const char* element) {
            return QString::fromStdString(ConverterConfiguration::ReadChildText(endpoint, element));
        };
        m_server->setText(read(ServerElement));
        m_port->setText(QString::fromStdString(
            ConverterConfiguration::ReadChildText(endpoint, PortElement, DefaultPort)));
        m_project->setText(read(ProjectElement));
        m_user->setText(read(UserElement));
        // A value this system protected reads as the password; any other stands as it is, and is
        // saved back unchanged.
        const std::string stored = ConverterConfiguration::ReadChildText(endpoint, PasswordElement);
        std::string shown = stored;
        try {
            shown = core::UnprotectSecret(stored);
        } catch (const std::exception&) {
        }
        m_password->setText(QString::fromStdString(shown));
    }
    m_portFilter->TakeBoxText();
    LoadFolders(endpoint);
    Remember();
}

void StarBaseConnectionPage::SavePage(pugi::xml_document& document, const std::string& sessionId) {
    pugi::xml_node endpoint =
        EnsureEndpoint(document, sessionId, ServerAttribute, m_server->text().toStdString());
    ConverterConfiguration::ValidatePathBox(WorkingDirectoryLabel, m_workingDirectory);
    ConverterConfiguration::ValidatePathBox(DownloadCacheLabel, m_downloadCache);
    auto trimmed = [](const QLineEdit* b) { return b->text().trimmed().toStdString(); };
    ConverterConfiguration::SetChildText(endpoint, ServerElement, trimmed(m_server));
    ConverterConfiguration::SetChildText(endpoint, PortElement, trimmed(m_port));
    ConverterConfiguration::SetChildText(endpoint, ProjectElement, trimmed(m_project));
    ConverterConfiguration::SetChildText(endpoint, WorkingDirectoryElement, trimmed(m_workingDirectory));
    ConverterConfiguration::SetChildText(endpoint, DownloadCacheElement, trimmed(m_downloadCache));
    ConverterConfiguration::SetChildText(endpoint, UserElement, trimmed(m_user));
    // As typed: the StarBase converter reads it so. The window writes the file for its owner only.
    ConverterConfiguration::SetChildText(endpoint, PasswordElement, m_password->text().toStdString());
}

} // namespace vantrel::setwright
