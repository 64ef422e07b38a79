#pragma once

#include "configuration/program/shared/FolderConnectionPage.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vantrel::configuration {
class RepositoryBrowser;
}

namespace vantrel::setwright {

class PortFilter;
class TopLevelChooser;

// The source of a StarTeam session: server, port (kept to a port number), project (with its
// chooser), user, password (masked; stored protected) and the two local folders, as the
// children the converter's endpoint reads. The getters are safe from a browser's loader thread
// (they read copies kept under a lock).
class StarTeamConnectionPage : public FolderConnectionPage {
    Q_OBJECT
public:
    StarTeamConnectionPage();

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
    // The port the converter's endpoint assumes when none is written.
    static constexpr const char* DefaultPort = "49201";
    static constexpr const char* ChooserTitle = "Choose a StarTeam project";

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
    // A stored password that cannot be decrypted here: saved back as stored unless replaced.
    std::optional<std::string> m_unreadablePassword;
    mutable std::mutex m_fieldsLock;
    std::string m_serverText, m_portText, m_projectText, m_userText, m_passwordText;
};

} // namespace vantrel::setwright
