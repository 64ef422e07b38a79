/*
 * Supplies converter configurations for tests, each a set of texts and flags that decides which
 * tabs are built. CreateSession or LoadSession must come first, since BuildPages makes the pages
 * that SaveSession later reads. Loading runs from the XML document into the pages and saving runs
 * back, with each page handling its own part of the session. Optional pages are skipped where
 * their pointer is null. The free functions at the end return ready configurations and the paths
 * for fixtures and screenshots.
 */
#include "TestConverters.h"

#include "configuration/common/ControlLayout.h"
#include "configuration/common/FormHelpers.h"
#include "configuration/common/FormTabHost.h"
#include "configuration/common/TfsRepositoryBrowser.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace vantrel::configuration::testing {

TestConnectionPage::TestConnectionPage() {
    setObjectName("ConnectionPage");
    setWindowTitle("Source");
    resize(600, 150);
    auto label = [this](const char* text, int y) {
        auto* l = new QLabel(text, this);
        l->setGeometry(8, y, 150, 24);
    };
    label("Source server:", 12);
    label("Working directory:", 48);
    label("Download cache:", 84);
    // Rows are 36 pixels apart, so boxes 24 high leave gaps of 12. The boxes end at 160 + 336 =
    // 496 and the buttons run from 504 to 592, which leaves 8 pixels to the edge of the 600 wide
    // page, as on the left.
    Server = new QLineEdit(this);
    Server->setObjectName("Server");
    Server->setGeometry(160, 12, 336, 24);
    WorkingDirectory = new QLineEdit(this);
    WorkingDirectory->setObjectName("WorkingDirectory");
    WorkingDirectory->setGeometry(160, 48, 336, 24);
    DownloadCacheDirectory = new QLineEdit(this);
    DownloadCacheDirectory->setObjectName("DownloadCacheDirectory");
    DownloadCacheDirectory->setGeometry(160, 84, 336, 24);
    BrowseWorking = new QPushButton("Browse...", this);
    BrowseWorking->setGeometry(504, 48, 88, 24);
    BrowseCache = new QPushButton("Browse...", this);
    BrowseCache->setGeometry(504, 84, 88, 24);
    setMinimumSize(size());
    auto* layout = new RowLayout(this, 2);
    layout->AddRow({Server, WorkingDirectory, DownloadCacheDirectory});
    layout->AddColumn({BrowseWorking, BrowseCache});
    layout->Arrange();
    for (QLineEdit* box : {Server, WorkingDirectory, DownloadCacheDirectory}) {
        connect(box, &QLineEdit::textChanged, this, [] { MarkModified(); });
    }
    connect(BrowseWorking, &QPushButton::clicked, this,
            [this] { FormHelpers::BrowseFolderInto(WorkingDirectory); });
    connect(BrowseCache, &QPushButton::clicked, this,
            [this] { FormHelpers::BrowseFolderInto(DownloadCacheDirectory); });
}

void TestConnectionPage::LoadPage(pugi::xml_document& document, const std::string& sessionId) {
    const pugi::xml_node source = ConverterConfiguration::FindSession(document, sessionId).child("Source");
    // The path with @ is an attribute and the other two are child elements, the same split
    // SavePage writes.
    for (auto [box, path] : {std::pair{Server, "@Server"}, std::pair{WorkingDirectory, "WorkingDirectory"},
                             std::pair{DownloadCacheDirectory, "DownloadCacheDirectory"}}) {
        // setText fires textChanged too, so without the blocker loading would mark the
        // configuration as modified. It lasts for one pass of the loop.
        const QSignalBlocker blocker(box);
        box->setText(QString::fromStdString(ConverterConfiguration::ReadChildText(source, path)));
    }
}

void TestConnectionPage::SavePage(pugi::xml_document& document, const std::string& sessionId) {
    pugi::xml_node session = ConverterConfiguration::FindSession(document, sessionId);
    // Saving needs a session to write into; only the Source element below it is made on demand.
    if (!session) {
        throw std::runtime_error("no session " + sessionId);
    }
    pugi::xml_node source = session.child("Source");
    if (!source) {
        source = ConverterConfiguration::AppendElement(session, "Source");
    }
    // The server name is stored trimmed, so " srv1 " becomes "srv1", while the two paths are
    // stored as typed.
    ConverterConfiguration::AddAttribute(source, "Server", Server->text().trimmed().toStdString());
    ConverterConfiguration::ValidatePathBox("Working directory", WorkingDirectory);
    ConverterConfiguration::ValidatePathBox("Download cache directory", DownloadCacheDirectory);
    ConverterConfiguration::SetChildText(source, "WorkingDirectory", WorkingDirectory->text().toStdString());
    ConverterConfiguration::SetChildText(source, "DownloadCacheDirectory",
                                         DownloadCacheDirectory->text().toStdString());
}

bool TestConverterConfiguration::IsSessionOfThisType(const pugi::xml_document& document,
                                                     const std::string& sessionId) const {
    return SessionUsesProvider(document, sessionId, m_texts.ProviderModuleName);
}

void TestConverterConfiguration::BuildPages(QTabWidget* tabs, const std::string& sessionId) {
    m_connection = new TestConnectionPage;
    // Made before the server and database pages but given its tab after them; the mappings and run
    // pages below take their settings from it.
    m_settings = new SessionSettingsPage(std::make_shared<SessionSettings>());
    TabPages.push_back(FormTabHost::HostForm(tabs, m_connection));
    if (m_texts.AllPages) {
        m_server = new TfsServerPage;
        m_database = new DatabasePage;
        TabPages.push_back(FormTabHost::HostForm(tabs, m_server));
        TabPages.push_back(FormTabHost::HostForm(tabs, m_database));
    }
    TabPages.push_back(FormTabHost::HostForm(tabs, m_settings));
    // The mappings page needs m_server, which is made only with AllPages, so its own flag is not
    // enough.
    if (m_texts.AllPages && m_texts.MappingsPage) {
        auto destination = std::make_shared<TfsRepositoryBrowser>(
            m_server->ServerList(), std::make_shared<TfsPageServerNameSource>(m_server));
        m_mappings = new FolderMappingsPage(nullptr, destination, false, "Branch", true);
        m_mappings->SetSettings(m_settings->Settings());
        TabPages.push_back(FormTabHost::HostForm(tabs, m_mappings));
    }
    if (m_texts.AllPages && DependenciesAvailable) {
        m_run = new MigrationRunPage;
        m_run->SetSettings(m_settings->Settings());
        m_run->SetSessionId(sessionId);
        TabPages.push_back(FormTabHost::HostForm(tabs, m_run));
    }
}

void TestConverterConfiguration::CreateSession(pugi::xml_document& document, const std::string& sessionId,
                                               QTabWidget* tabs) {
    // The new pages keep their initial values; only the provider nodes go into the document here,
    // and page contents follow with SaveSession.
    BuildPages(tabs, sessionId);
    WriteProviderNodes(document, sessionId, m_texts.ProviderClassName, m_texts.ProviderModuleName,
                       m_texts.ProviderId);
}

void TestConverterConfiguration::LoadSession(pugi::xml_document& document, const std::string& sessionId,
                                             QTabWidget* tabs) {
    // Has to run first, as it creates the pages loaded below. The server page is loaded before the
    // mappings page, whose destination browser takes the server name from it. The run page got its
    // session id and settings when it was built, so it has no load step.
    BuildPages(tabs, sessionId);
    if (m_server) {
        m_server->LoadPage(document, sessionId);
    }
    m_connection->LoadPage(document, sessionId);
    if (m_database) {
        m_database->LoadPage(document, sessionId);
    }
    m_settings->LoadPage(document, sessionId);
    if (m_mappings) {
        m_mappings->LoadPage(document, sessionId);
    }
}

// m_connection and m_settings are used without a test, so the pages must have been built. An
// exception from one page ends the save: the pages before it have been written by then, those
// after it have not.
void TestConverterConfiguration::SaveSession(pugi::xml_document& document, const std::string& sessionId) {
    if (m_server) {
        m_server->SavePage(document, sessionId);
    }
    m_connection->SavePage(document, sessionId);
    if (m_database) {
        m_database->SavePage(document, sessionId);
    }
    m_settings->SavePage(document, sessionId);
    if (m_mappings) {
        m_mappings->SavePage(document, sessionId);
    }
}

std::unique_ptr<ConverterConfiguration> TestConverterConfiguration::CreateFreshCopy() const {
    auto copy = std::make_unique<TestConverterConfiguration>(m_texts);
    CopyStateTo(*copy);
    return copy;
}

std::unique_ptr<TestConverterConfiguration> TfsPlugin() {
    return std::make_unique<TestConverterConfiguration>(TestConverterTexts{
        "libvantrel_tfs_converter.so", "TFS", "TFSProviderFactory", "vantrel_tfs_converter", "TfsProvider"});
}

// Has the same five texts as TfsPlugin, so IsSessionOfThisType gives the same result for both.
std::unique_ptr<TestConverterConfiguration> FullTfsPlugin() {
    return std::make_unique<TestConverterConfiguration>(
        TestConverterTexts{"libvantrel_tfs_converter.so", "TFS", "TFSProviderFactory",
                           "vantrel_tfs_converter", "TfsProvider", true});
}

std::unique_ptr<TestConverterConfiguration> DemoPlugin() {
    return std::make_unique<TestConverterConfiguration>(
        TestConverterTexts{"libvantrel_demo_converter.so", "Demo", "DemoProviderFactory",
                           "vantrel_demo_converter", "DemoProvider", true, true});
}

// Shares only the factory name and the flags with DemoPlugin; the module name differs, so sessions
// of the two can be told apart.
std::unique_ptr<TestConverterConfiguration> DemoCvsPlugin() {
    return std::make_unique<TestConverterConfiguration>(
        TestConverterTexts{"libvantrel_demo_cvs_converter.so", "Demo CVS", "DemoProviderFactory",
                           "vantrel_demo_cvs_converter", "DemoCvsProvider", true, true});
}

std::unique_ptr<TestConverterConfiguration> MissingPlugin() {
    return std::make_unique<TestConverterConfiguration>(
        TestConverterTexts{"libvantrel_missing_converter.so", "Missing", "MissingProviderFactory",
                           "vantrel_missing_converter", "MissingProvider"});
}

std::unique_ptr<TestConverterConfiguration> CvsPlugin() {
    return std::make_unique<TestConverterConfiguration>(
        TestConverterTexts{"libvantrel_runner_test_converter.so", "CVS", "CVSProviderFactory",
                           "vantrel_runner_test_converter", "CvsProvider"});
}

std::string Fixture(const std::string& name) {
    return std::string(VANTREL_TEST_DIR) + "/fixtures/" + name;
}

std::string ScreenshotFolder() {
    const std::string folder = std::string(VANTREL_BINARY_DIR) + "/screenshots";
    // mkpath also creates missing parents and succeeds when the folder is there, so repeated calls
    // are fine.
    QDir().mkpath(QString::fromStdString(folder));
    return folder;
}

} // namespace vantrel::configuration::testing
