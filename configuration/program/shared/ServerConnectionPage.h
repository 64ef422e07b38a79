#pragma once

#include "configuration/program/shared/FolderConnectionPage.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::configuration {
class RepositoryBrowser;
}

namespace vantrel::setwright {

class PortFilter;
class TopLevelChooser;

// The source page of a product on a server: server, port (kept to a port number), a top-level
// name (a project, a depot) with its chooser, user, password (masked), any boxes of the product's
// own below it, and the two local folders. A page says what it differs in through its Shape, and
// how it stores the password through the two password hooks. The getters are safe from a
// browser's loader thread (they read copies kept under a lock).
class ServerConnectionPage : public FolderConnectionPage {
    Q_OBJECT
public:
    void LoadPage(pugi::xml_document& document, const std::string& sessionId) override;
    void SavePage(pugi::xml_document& document, const std::string& sessionId) override;

    std::string Server() const;
    std::string PortText() const;
    std::string TopLevelName() const;
    std::string User() const;
    std::string Password() const; // as typed

    void SetBrowser(std::shared_ptr<configuration::RepositoryBrowser> browser);
    const std::shared_ptr<configuration::RepositoryBrowser>& Browser() const;

    QLineEdit* ServerBox() const { return m_server; }
    QLineEdit* PortBox() const { return m_port; }
    QLineEdit* UserBox() const { return m_user; }
    QLineEdit* PasswordBox() const { return m_password; }
    TopLevelChooser* Chooser() const { return m_chooser; }

    static constexpr const char* ServerElement = "Server";
    static constexpr const char* PortElement = "Port";
    static constexpr const char* UserElement = "User";
    static constexpr const char* PasswordElement = "Password";

protected:
    struct Shape {
        const char* TopLevelLabel; // "Project:"
        const char* TopLevelElement;
        const char* ChooseButtonName;
        const char* ChooserTitle;
        // What a new session and a file without a port show.
        const char* DefaultPort;
        // Rows below the password: label and element each.
        std::vector<std::pair<const char*, const char*>> MoreBoxes;
        // Every child the page writes, folders included, in the order the converter's endpoint
        // is written.
        std::vector<const char*> SaveOrder;
    };
    explicit ServerConnectionPage(Shape shape);

    // The box of one of the page's elements (the folders' included).
    QLineEdit* Box(const std::string& element) const;
    // The last text of an element's box, trimmed (the password's as typed).
    std::string Text(const std::string& element) const;
    QPushButton* ChooseButton() const { return m_chooseButton; }

    // What the password box shows for the stored value; by default the value as stored.
    virtual QString ShownPassword(const std::string& stored, const std::string& sessionId);
    // What is stored for the password box; by default the password as typed. Asked before
    // anything is written, so a password that cannot be stored leaves the document unchanged.
    virtual std::string StoredPassword(const std::string& sessionId);

private:
    void Remember();

    Shape m_shape;
    QLineEdit* m_server;
    QLineEdit* m_port;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QPushButton* m_chooseButton;
    TopLevelChooser* m_chooser;
    PortFilter* m_portFilter;
    // The page's own rows from the top, element and box each.
    std::vector<std::pair<std::string, QLineEdit*>> m_rows;
    mutable std::mutex m_fieldsLock;
    std::vector<std::string> m_texts; // one a row
};

} // namespace vantrel::setwright
