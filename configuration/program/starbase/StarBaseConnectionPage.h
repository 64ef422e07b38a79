#pragma once

#include "configuration/program/shared/FolderConnectionPage.h"

#include <memory>
#include <mutex>
#include <string>

namespace vantrel::configuration {
class RepositoryBrowser;
}

namespace vantrel::setwright {

class PortFilter;
class TopLevelChooser;

// The source of a StarBase session: server, port (kept to a port number), project (with its
// chooser), user, password (masked; stored as typed, the form the StarBase converter reads) and
// the two local folders. The getters are safe from a browser's loader thread (they read copies
// kept under a lock).
class StarBaseConnectionPage : public FolderConnectionPage {
    Q_OBJECT
public:
    StarBaseConnectionPage();

    void LoadPage(pugi::xml_document& document, const std::string& sessionId) override;
    void SavePage(pugi::xml_document& document, const std::string& sessionId) override;

    std::string Server() const;
    std::string Port() const;
    std::string Project() const;
    std::string User() const;
    std::string Password() const; // as typed

    void SetBrowser(std::shared_ptr<configuration::RepositoryBrowser> browser);
    const std::shared_ptr<configuration::RepositoryBrowser>& Browser() const;

    QLineEdit* ServerBox() const { return m_server; }
    QLineEdit* PortBox() const { return m_port; }
    QLineEdit* ProjectBox() const { return m_project; }
    QLineEdit* UserBox() const { return m_user; }
    QLineEdit* PasswordBox() const { return m_password; }
    QPushButton* ChooseProjectButton() const { return m_chooseProject; }
    TopLevelChooser* Chooser() const { return m_chooser; }

    static constexpr const char* ServerElement = "Server";
    static constexpr const char* PortElement = "Port";
    static constexpr const char* ProjectElement = "Project";
    static constexpr const char* UserElement = "User";
    static constexpr const char* PasswordElement = "Password";
    // StarBase servers are StarTeam servers: the same port unless one is written.
    static constexpr const char* DefaultPort = "49201";
    static constexpr const char* ChooserTitle = "Choose a StarBase project";

private:
    void Remember();

    QLineEdit* m_server;
    QLineEdit* m_port;
    QLineEdit* m_project;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QPushButton* m_chooseProject;
    TopLevelChooser* m_chooser;
    PortFilter* m_portFilter;
    mutable std::mutex m_fieldsLock;
    std::string m_serverText, m_portText, m_projectText, m_userText, m_passwordText;
};

} // namespace vantrel::setwright
