#pragma once

#include "configuration/program/shared/FolderConnectionPage.h"
#include "configuration/program/subversion/SVNConnectionFields.h"

#include <memory>
#include <optional>
#include <string>

namespace vantrel::configuration {
class RepositoryBrowser;
}

namespace vantrel::setwright {

class SVNSessionSettings;

// The source of a Subversion session: the repository URL, user and password (stored protected),
// and the two local folders, as the children the converter's endpoint reads.
class SVNConnectionPage : public FolderConnectionPage {
    Q_OBJECT
public:
    SVNConnectionPage();
    ~SVNConnectionPage() override;

    void LoadPage(pugi::xml_document& document, const std::string& sessionId) override;
    void SavePage(pugi::xml_document& document, const std::string& sessionId) override;

    // The URL; one trailing separator is first removed from the box itself.
    std::string Repository();
    void SetRepository(const std::string& url);
    std::string User() const;
    std::string Password() const;
    void SetSettings(std::shared_ptr<SVNSessionSettings> settings) { m_settings = std::move(settings); }
    void SetBrowser(std::shared_ptr<configuration::RepositoryBrowser> browser) {
        m_browser = std::move(browser);
    }
    const std::shared_ptr<configuration::RepositoryBrowser>& Browser() const { return m_browser; }
    // The URL, user and password as the browser reads them off the window thread.
    const std::shared_ptr<SVNConnectionFields>& Fields() const { return m_fields; }

    QLineEdit* RepositoryBox() const { return m_repository; }
    QLineEdit* UserBox() const { return m_user; }
    QLineEdit* PasswordBox() const { return m_password; }

    // The server attribute of a new endpoint: the host after the URL's user info, or this.
    static constexpr const char* DefaultServer = "svn";
    static std::string ServerOf(const std::string& url);
    // The URL without a password in its user info; the password, when there was one, goes to
    // `password`.
    static std::string WithoutPassword(const std::string& url, std::string& password);

    static constexpr const char* RepositoryElement = "Server";
    static constexpr const char* UserElement = "User";
    static constexpr const char* PasswordElement = "Password";

private:
    void UpdateFields();

    QLineEdit* m_repository;
    QLineEdit* m_user;
    QLineEdit* m_password;
    std::shared_ptr<SVNSessionSettings> m_settings;
    std::shared_ptr<configuration::RepositoryBrowser> m_browser;
    std::shared_ptr<SVNConnectionFields> m_fields = std::make_shared<SVNConnectionFields>();
    // A stored password that could not be unprotected: kept as stored while the box is untouched,
    // since saving the shown text would destroy it.
    std::optional<std::string> m_unreadablePassword;
    // The password as last read or written, plain and as stored: an unchanged password is saved
    // as it was, so a save that changes nothing writes the same bytes.
    std::string m_storedPlain, m_storedForm;
};

} // namespace vantrel::setwright
