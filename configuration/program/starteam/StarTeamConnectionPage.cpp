#include "configuration/program/starteam/StarTeamConnectionPage.h"

#include "configuration/common/ConverterConfiguration.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "configuration/program/shared/PortFilter.h"
#include "configuration/program/shared/TopLevelChooser.h"
#include "platform/core/Secrets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <stdexcept>

namespace vantrel::setwright {

using configuration::ConverterConfiguration;

StarTeamConnectionPage::StarTeamConnectionPage() : FolderConnectionPage("Source", 192) {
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
    connect(m_password, &QLineEdit::textEdited, this, [this] { m_unreadablePassword.reset(); });
}

void StarTeamConnectionPage::Remember() {
    std::lock_guard guard(m_fieldsLock);
    m_serverText = m_server->text().trimmed().toStdString();
    m_portText = m_port->text().trimmed().toStdString();
    m_projectText = m_project->text().trimmed().toStdString();
    m_userText = m_user->text().trimmed().toStdString();
    m_passwordText = m_password->text().toStdString();
}

std::string StarTeamConnectionPage::Server() const {
    std::lock_guard guard(m_fieldsLock);
    return m_serverText;
}

std::string StarTeamConnectionPage::Port() const {
    std::lock_guard guard(m_fieldsLock);
    return m_portText;
}

std::string StarTeamConnectionPage::Project() const {
    std::lock_guard guard(m_fieldsLock);
    return m_projectText;
}

std::string StarTeamConnectionPage::User() const {
    std::lock_guard guard(m_fieldsLock);
    return m_userText;
}

std::string StarTeamConnectionPage::Password() const {
    std::lock_guard guard(m_fieldsLock);
    return m_passwordText;
}

void StarTeamConnectionPage::SetBrowser(std::shared_ptr<configuration::RepositoryBrowser> browser) {
    m_chooser->SetBrowser(std::move(browser));
}

const std::shared_ptr<configuration::RepositoryBrowser>& StarTeamConnectionPage::Browser() const {
    return m_chooser->Browser();
}

void StarTeamConnectionPage::LoadPage(pugi::xml_document& document, const std::string& sessionId) {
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
        const std::string stored = ConverterConfiguration::ReadChildText(endpoint, PasswordElement);
        m_unreadablePassword.reset();
        try {
            m_password->setText(QString::fromStdString(core::UnprotectSecret(stored)));
        } catch (const std::exception& error) {
            // Shown as it stands, it would be saved as a plain password and the stored one lost.
            m_password->clear();
            m_unreadablePassword = stored;
            configuration::detail::ShowMessage(this, configuration::ResourceStrings::ProgramName(),
                                               "The stored password of session " + sessionId +
                                                   " cannot be read (" + error.what() +
                                                   "); it is kept as stored unless you type a new one.",
                                               core::PromptLevel::Warning);
        }
    }
    m_portFilter->TakeBoxText();
    LoadFolders(endpoint);
    Remember();
}

void StarTeamConnectionPage::SavePage(pugi::xml_document& document, const std::string& sessionId) {
    std::string password;
    if (m_unreadablePassword) {
        password = *m_unreadablePassword;
    } else if (!m_password->text().isEmpty()) {
        try {
            password = core::ProtectSecret(m_password->text().toStdString());
        } catch (const std::exception& error) {
            std::string keyPath;
            try {
                keyPath = core::SecretKeyPath();
            } catch (const std::exception&) {
                keyPath = "(no key folder)";
            }
            throw std::runtime_error("The password of session " + sessionId +
                                     " cannot be protected with the key " + keyPath + ": " + error.what());
        }
    }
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
    ConverterConfiguration::SetChildText(endpoint, PasswordElement, password);
}

} // namespace vantrel::setwright
