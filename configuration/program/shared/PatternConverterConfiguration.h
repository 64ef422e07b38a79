#pragma once

#include "configuration/common/ConverterConfiguration.h"
#include "configuration/common/DatabasePage.h"
#include "configuration/common/FolderMappingsPage.h"
#include "configuration/common/MigrationRunPage.h"
#include "configuration/common/SessionSettingsPage.h"
#include "configuration/common/TfsServerPage.h"
#include "configuration/program/shared/PluginTexts.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

namespace vantrel::setwright {

// The page building, loading and saving every plug-in shares: its connection page, the
// destination, database, settings and folder mappings pages, and the run page when the
// converter's client software is present. A plug-in gives its texts and its own pieces.
class PatternConverterConfiguration : public configuration::ConverterConfiguration {
public:
    PatternConverterConfiguration(PluginTexts texts, std::vector<std::string> converterFolders);

    std::string ConverterLibraryPath() const override;
    bool IsSessionOfThisType(const pugi::xml_document& document, const std::string& sessionId) const override;
    void CreateSession(pugi::xml_document& document, const std::string& sessionId, QTabWidget* tabs) override;
    void LoadSession(pugi::xml_document& document, const std::string& sessionId, QTabWidget* tabs) override;
    void SaveSession(pugi::xml_document& document, const std::string& sessionId) override;
    std::string DisplayName() const override { return m_texts.DisplayName; }

    const std::string& ProviderClassName() const { return m_texts.ProviderClassName; }
    const std::string& ProviderModuleName() const { return m_texts.ProviderModuleName; }
    const std::string& ProviderId() const { return m_texts.ProviderId; }

    configuration::ConfigurationPage* ConnectionPage() const { return m_connection; }
    configuration::TfsServerPage* ServerPage() const { return m_server; }
    configuration::DatabasePage* Database() const { return m_database; }
    configuration::SessionSettingsPage* SettingsPage() const { return m_settings; }
    configuration::FolderMappingsPage* MappingsPage() const { return m_mappings; }
    configuration::MigrationRunPage* RunPage() const { return m_run; }

protected:
    const std::vector<std::string>& ConverterFolders() const { return m_folders; }

    // The plug-in's own pieces.
    virtual configuration::ConfigurationPage* MakeConnectionPage() = 0;
    virtual std::shared_ptr<configuration::SessionSettings> MakeSettings() = 0;
    // The source browser over the connection page, or none.
    virtual std::shared_ptr<configuration::RepositoryBrowser> MakeSourceBrowser() { return nullptr; }
    // The server list the destination page works on (none: the page keeps its own).
    virtual std::shared_ptr<configuration::TfsServerList> ServerList() const { return nullptr; }
    virtual bool ShowBranchColumn() const { return false; }
    virtual std::string BranchColumnTitle() const { return {}; }
    virtual bool ShowLineEndings() const { return false; }
    // Builds the branch page and hands it to the mappings page (SetExtraForm); called only when
    // both browsers exist.
    virtual void AttachBranchPage(std::shared_ptr<configuration::RepositoryBrowser> /*source*/,
                                  std::shared_ptr<configuration::RepositoryBrowser> /*destination*/,
                                  configuration::FolderMappingsPage* /*mappings*/,
                                  std::shared_ptr<configuration::SessionSettings> /*settings*/) {}
    // Hands the branch dialog to the mappings page, which owns it (so it goes with the session's
    // pages) and opens it with its extra button (captioned with the text, when given); the
    // settings grid shows again what the dialog's OK changed.
    void HostBranchDialog(QDialog* dialog, configuration::FolderMappingsPage* mappings,
                          const char* buttonText = nullptr);

private:
    void BuildPages(QTabWidget* tabs, const std::string& sessionId);

    PluginTexts m_texts;
    std::vector<std::string> m_folders;
    QPointer<configuration::ConfigurationPage> m_connection;
    QPointer<configuration::TfsServerPage> m_server;
    QPointer<configuration::DatabasePage> m_database;
    QPointer<configuration::SessionSettingsPage> m_settings;
    QPointer<configuration::FolderMappingsPage> m_mappings;
    QPointer<configuration::MigrationRunPage> m_run;
};

} // namespace vantrel::setwright
