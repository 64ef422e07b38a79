#pragma once

#include "configuration/common/ConfigurationPage.h"
#include "configuration/common/ConverterConfiguration.h"
#include "configuration/common/DatabasePage.h"
#include "configuration/common/FolderMappingsPage.h"
#include "configuration/common/MigrationRunPage.h"
#include "configuration/common/SessionSettingsPage.h"
#include "configuration/common/TfsServerPage.h"

#include <QPointer>

#include <memory>
#include <string>

class QLineEdit;
class QPushButton;

namespace vantrel::configuration::testing {

// A connection page as the plug-ins build them: the source server and the two local folders of
// the endpoint element, each folder with a browse button, laid out in a row layout.
class TestConnectionPage : public ConfigurationPage {
    Q_OBJECT
public:
    TestConnectionPage();
    void LoadPage(pugi::xml_document& document, const std::string& sessionId) override;
    void SavePage(pugi::xml_document& document, const std::string& sessionId) override;

    QLineEdit* Server;
    QLineEdit* WorkingDirectory;
    QLineEdit* DownloadCacheDirectory;
    QPushButton* BrowseWorking;
    QPushButton* BrowseCache;
};

// The fixed texts of one test plug-in.
struct TestConverterTexts {
    std::string LibraryPath;
    std::string DisplayName;
    std::string ProviderClassName;
    std::string ProviderModuleName;
    std::string ProviderId;
    // Also builds the session pages every real plug-in has (destination, database, and those that
    // follow), in their order.
    bool AllPages = false;
    // With AllPages, also the folder mappings page (over a TFS browser of the destination page).
    bool MappingsPage = false;
};

// A plug-in of the window over one converter: the connection page and the settings page, and with
// AllPages the pages every plug-in builds, in their order: connection, destination, database,
// settings.
class TestConverterConfiguration : public ConverterConfiguration {
public:
    explicit TestConverterConfiguration(TestConverterTexts texts) : m_texts(std::move(texts)) {}

    std::string ConverterLibraryPath() const override { return m_texts.LibraryPath; }
    bool IsSessionOfThisType(const pugi::xml_document& document, const std::string& sessionId) const override;
    void CreateSession(pugi::xml_document& document, const std::string& sessionId, QTabWidget* tabs) override;
    void LoadSession(pugi::xml_document& document, const std::string& sessionId, QTabWidget* tabs) override;
    void SaveSession(pugi::xml_document& document, const std::string& sessionId) override;
    std::unique_ptr<ConverterConfiguration> CreateFreshCopy() const override;
    std::string DisplayName() const override { return m_texts.DisplayName; }

    TestConnectionPage* Connection() const { return m_connection; }
    SessionSettingsPage* SettingsPage() const { return m_settings; }
    TfsServerPage* ServerPage() const { return m_server; }
    DatabasePage* Database() const { return m_database; }
    MigrationRunPage* RunPage() const { return m_run; }
    FolderMappingsPage* MappingsPage() const { return m_mappings; }

private:
    void BuildPages(QTabWidget* tabs, const std::string& sessionId);

    TestConverterTexts m_texts;
    QPointer<TestConnectionPage> m_connection;
    QPointer<SessionSettingsPage> m_settings;
    QPointer<TfsServerPage> m_server;
    QPointer<DatabasePage> m_database;
    QPointer<MigrationRunPage> m_run;
    QPointer<FolderMappingsPage> m_mappings;
};

// The TFS-to-TFS converter (vantrel_tfs_converter:TFSProviderFactory), installed in build/lib.
std::unique_ptr<TestConverterConfiguration> TfsPlugin();
// The TFS-to-TFS converter with every session page.
std::unique_ptr<TestConverterConfiguration> FullTfsPlugin();
// The runner's demo converter (vantrel_demo_converter:DemoProviderFactory) with every session page;
// its connection page's server box names the source collection.
std::unique_ptr<TestConverterConfiguration> DemoPlugin();
// The demo converter built again claiming the CVS converter's id (its check needs cvs on PATH).
std::unique_ptr<TestConverterConfiguration> DemoCvsPlugin();
// A converter whose file exists nowhere.
std::unique_ptr<TestConverterConfiguration> MissingPlugin();
// The runner's test plug-in, which says it is the CVS converter (its check needs cvs on PATH).
std::unique_ptr<TestConverterConfiguration> CvsPlugin();

// A file beside the tests (tests/fixtures/...).
std::string Fixture(const std::string& name);
// Where the screenshots go: build/screenshots/.
std::string ScreenshotFolder();

} // namespace vantrel::configuration::testing
