#pragma once

#include "configuration/common/ConfigurationPage.h"
#include "configuration/common/DatabaseModel.h"

#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel::configuration {

// The migration database of the file: server, database name, integrated security or user and
// password, connect timeout, the database file that resolves from them (read-only), and Create
// Database. Every session's page shows the one model of the file (DatabaseModel) and writes the
// one Database element.
class DatabasePage : public ConfigurationPage {
    Q_OBJECT
public:
    DatabasePage();

    void LoadPage(pugi::xml_document& document, const std::string& sessionId) override;
    void SavePage(pugi::xml_document& document, const std::string& sessionId) override;

    // The model shown (the page's own defaults until a document is loaded).
    const std::shared_ptr<DatabaseModel>& Model() const { return m_model; }
    // Create Database's work.
    void CreateDatabase();
    // The database file the fields resolve to, as shown.
    std::string ResolvedFile() const;

    QLineEdit* NameBox() const { return m_name; }
    QLineEdit* ServerBox() const { return m_server; }
    QCheckBox* IntegratedSecurityBox() const { return m_integrated; }
    QLineEdit* UserBox() const { return m_user; }
    QLineEdit* PasswordBox() const { return m_password; }
    QLineEdit* TimeoutBox() const { return m_timeout; }
    QLineEdit* FileBox() const { return m_file; }
    QPushButton* CreateButton() const { return m_create; }

    static constexpr int CreateTimeoutSeconds = 5;
    static constexpr const char* ExistedMessage = "The database exists; its schema is up to date.";
    static constexpr const char* CreatedMessage = "The database was created.";
    // Looked for in the inner failure: the file cannot be made where the settings put it.
    static constexpr const char* CannotOpenMarker = "unable to open";
    // {0} = the file.
    static constexpr const char* CannotOpenMessage = "The database file \"{0}\" cannot be created: check "
                                                     "that its folder exists and that you may write there.";
    static constexpr const char* SchemaFailedMessage = "The database schema could not be created: ";
    static constexpr const char* ConnectFailedMessage = "The database could not be reached: ";
    static constexpr const char* SaveFirstQuestion =
        "The database lies in the configuration's folder, and this file has not been saved yet. Save it now?";

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowModel();
    void TakeFields();
    void Edited();
    std::string ConfigurationFolder() const;

    std::shared_ptr<DatabaseModel> m_model;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_server = nullptr;
    QCheckBox* m_integrated = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_timeout = nullptr;
    QLineEdit* m_file = nullptr;
    QPushButton* m_create = nullptr;
};

} // namespace vantrel::configuration
