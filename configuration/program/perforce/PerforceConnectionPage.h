#pragma once

#include "configuration/program/shared/FolderConnectionPage.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace vantrel::configuration {
class RepositoryBrowser;
}

namespace vantrel::setwright {

class PortFilter;
class TopLevelChooser;

// The source of a Perforce session: server, port (kept to a port number), depot (with its
// chooser), user, password (masked), client (workspace) and the two local folders, saved as the
// endpoint the Perforce converter reads. The password is stored as typed, since that converter
// reads it so; the file is written 0600 and nothing traces or shows it. The getters are safe
// from a browser's loader thread (they read copies kept under a lock).
class PerforceConnectionPage : public FolderConnectionPage {
    Q_OBJECT
public:
    PerforceConnectionPage();

    void LoadPage(pugi::xml_document& document, const std::string& sessionId) override;
    void SavePage(pugi::xml_document& document, const std::string& sessionId) override;

    std::string Server() const;
    // The port box as a number; 0 when it holds none in 0..65535.
    std::uint16_t Port() const;
    std::string Depot() const;
    std::string User() const;
    // As typed: the browser logs on with what the converter will read.
    std::string Password() const;
    std::string Client() const;

    void SetBrowser(std::shared_ptr<configuration::RepositoryBrowser> browser);
    const std::shared_ptr<configuration::RepositoryBrowser>& Browser() const;

    QLineEdit* ServerBox() const { return m_server; }
    QLineEdit* PortBox() const { return m_port; }
    QLineEdit* DepotBox() const { return m_depot; }
    QLineEdit* UserBox() const { return m_user; }
    QLineEdit* PasswordBox() const { return m_password; }
    QLineEdit* ClientBox() const { return m_client; }
    QPushButton* ChooseDepotButton() const { return m_chooseDepot; }
    TopLevelChooser* Chooser() const { return m_chooser; }

    static constexpr const char* ServerElement = "Server";
    static constexpr const char* PortElement = "Port";
    static constexpr const char* ClientElement = "Client";
    static constexpr const char* DepotElement = "Depot";
    static constexpr const char* UserElement = "User";
    static constexpr const char* PasswordElement = "Password";
    // The port a Perforce server listens on unless told otherwise.
    static constexpr const char* DefaultPort = "1666";
    static constexpr const char* ChooserTitle = "Choose a Perforce depot";

    // The trimmed text as a port number, 0 when it is none in 0..65535.
    static std::uint16_t ParsePort(const std::string& text);

private:
    void Remember();

    QLineEdit* m_server;
    QLineEdit* m_port;
    QLineEdit* m_depot;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLineEdit* m_client;
    QPushButton* m_chooseDepot;
    TopLevelChooser* m_chooser;
    PortFilter* m_portFilter;
    mutable std::mutex m_fieldsLock;
    std::string m_serverText, m_portText, m_depotText, m_userText, m_passwordText, m_clientText;
};

} // namespace vantrel::setwright
