#pragma once

#include "configuration/common/ITfsServerNameSource.h"
#include "configuration/common/TfsServerChooser.h"
#include "configuration/program/shared/FolderConnectionPage.h"

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace vantrel::setwright {

// The source of a TFS-to-TFS session: a server of the file's one server list (chosen, or added
// through the collection picker), how it is reached, and the two local folders. The endpoint
// element keeps the server name in its server attribute, in whichever spelling the file had.
class TFSSourceConnectionPage : public FolderConnectionPage {
    Q_OBJECT
public:
    explicit TFSSourceConnectionPage(std::shared_ptr<configuration::TfsServerList> list);
    ~TFSSourceConnectionPage() override;

    void LoadPage(pugi::xml_document& document, const std::string& sessionId) override;
    void SavePage(pugi::xml_document& document, const std::string& sessionId) override;

    std::string SelectedServerName() const { return m_servers->SelectedServerName(); }
    const std::shared_ptr<configuration::SelectedServerCell>& SelectedServerState() const {
        return m_servers->SelectedServerState();
    }
    // Add Server's work once a collection was chosen: the listed entry of that URI, or a new one
    // named after the collection; it becomes the selected server.
    void AddCollection(const std::string& uri, const std::string& displayName) {
        m_servers->AddCollection(uri, displayName);
    }

    QComboBox* ServerChooser() const { return m_chooser; }
    QPushButton* AddServerButton() const { return m_addServer; }
    QCheckBox* DefaultCredentialsBox() const { return m_defaultCredentials; }
    QPushButton* ForgetCredentialsButton() const { return m_forget; }

    // The converter reads either spelling; a new endpoint gets the capitalised one, as every other
    // converter's endpoint has.
    static constexpr const char* ServerAttribute = "Server";
    static constexpr const char* OtherServerAttribute = "server";

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The spelling of the server attribute the file had ("Server" when the page wrote it).
    std::string m_attributeName = ServerAttribute;
    QComboBox* m_chooser;
    QPushButton* m_addServer;
    QCheckBox* m_defaultCredentials;
    QPushButton* m_forget;
    std::unique_ptr<configuration::TfsServerChooser> m_servers;
};

// The source page's selected server, for the source browser; "" once the page is gone. Safe from
// any thread.
class TfsSourceServerNameSource : public configuration::ITfsServerNameSource {
public:
    explicit TfsSourceServerNameSource(TFSSourceConnectionPage* page = nullptr)
        : m_cell(page ? page->SelectedServerState() : nullptr) {}
    std::string ServerName() const override { return m_cell ? m_cell->Get() : std::string(); }

private:
    std::shared_ptr<configuration::SelectedServerCell> m_cell;
};

} // namespace vantrel::setwright
