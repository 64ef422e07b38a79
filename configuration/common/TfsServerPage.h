#pragma once

#include "configuration/common/ConfigurationPage.h"
#include "configuration/common/ITfsServerNameSource.h"
#include "configuration/common/TfsServerChooser.h"
#include "configuration/common/TfsServerList.h"

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace vantrel::configuration {

// The destination of a session: the target collection (a server of the file's list, picked or
// added with CollectionPickerDialog) and the workspace name and root folder. Writes the session's
// Target element (Server attribute, Workspace, WorkspaceRoot) and, when it owns its list, the
// file's TfsServers.
class TfsServerPage : public ConfigurationPage {
    Q_OBJECT
public:
    // Creates and owns its list: loads and saves it with the session.
    TfsServerPage();
    // Uses the caller's list; the caller loads and saves it.
    explicit TfsServerPage(std::shared_ptr<TfsServerList> list);
    ~TfsServerPage() override;

    void LoadPage(pugi::xml_document& document, const std::string& sessionId) override;
    void SavePage(pugi::xml_document& document, const std::string& sessionId) override;

    const std::shared_ptr<TfsServerList>& ServerList() const { return m_list; }
    std::string SelectedServerName() const { return m_servers->SelectedServerName(); }
    const std::shared_ptr<SelectedServerCell>& SelectedServerState() const {
        return m_servers->SelectedServerState();
    }

    // Add Server's work once a collection was chosen: the listed entry of that URI, or a new one
    // named after the collection (made unique); it becomes the selected server.
    void AddCollection(const std::string& uri, const std::string& displayName) {
        m_servers->AddCollection(uri, displayName);
    }
    // The two substitutions a collection's display name gets before it becomes a server name.
    static std::string ServerNameOf(const std::string& displayName) {
        return TfsServerChooser::ServerNameOf(displayName);
    }

    QLineEdit* WorkspaceRootBox() const { return m_workspaceRoot; }
    QLineEdit* WorkspaceNameBox() const { return m_workspaceName; }
    QComboBox* ServerChooser() const { return m_chooser; }
    QPushButton* AddServerButton() const { return m_addServer; }
    QPushButton* BrowseButton() const { return m_browse; }
    QCheckBox* DefaultCredentialsBox() const { return m_defaultCredentials; }
    QPushButton* ForgetCredentialsButton() const { return m_forget; }

    static constexpr const char* TargetElement = "Target";
    static constexpr const char* ServerAttribute = "Server";
    static constexpr const char* WorkspaceElement = "Workspace";
    static constexpr const char* WorkspaceRootElement = "WorkspaceRoot";
    static constexpr const char* WorkspaceRootLabel = "Workspace root folder";
    static constexpr const char* NothingStoredMessage = TfsServerChooser::NothingStoredMessage;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Build();

    std::shared_ptr<TfsServerList> m_list;
    bool m_ownsList;

    QLineEdit* m_workspaceRoot = nullptr;
    QPushButton* m_browse = nullptr;
    QLineEdit* m_workspaceName = nullptr;
    QComboBox* m_chooser = nullptr;
    QPushButton* m_addServer = nullptr;
    QCheckBox* m_defaultCredentials = nullptr;
    QPushButton* m_forget = nullptr;
    std::unique_ptr<TfsServerChooser> m_servers;
};

} // namespace vantrel::configuration
