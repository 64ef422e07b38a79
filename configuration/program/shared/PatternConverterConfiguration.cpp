/*
 * Assembles a plug-in's session tabs from shared pages and the pieces its overrides supply, then
 * loads and saves the session through them. CreateSession and LoadSession both go through
 * BuildPages, which fills the page pointers that SaveSession uses later, so one of them has to run
 * first. The mappings, branch and run pages are all given the settings page's settings object.
 */
#include "configuration/program/shared/PatternConverterConfiguration.h"

#include "configuration/common/FormTabHost.h"
#include "configuration/common/PropertyGrid.h"
#include "configuration/common/TfsRepositoryBrowser.h"

#include <QDialog>
#include <QPushButton>

namespace vantrel::setwright {

using namespace configuration;

PatternConverterConfiguration::PatternConverterConfiguration(PluginTexts texts,
                                                             std::vector<std::string> converterFolders)
    : m_texts(std::move(texts)), m_folders(std::move(converterFolders)) {}

std::string PatternConverterConfiguration::ConverterLibraryPath() const {
    return ResolveConverterFile(m_texts.ConverterFile, m_folders);
}

bool PatternConverterConfiguration::IsSessionOfThisType(const pugi::xml_document& document,
                                                        const std::string& sessionId) const {
    return SessionUsesProvider(document, sessionId, m_texts.ProviderModuleName);
}

void PatternConverterConfiguration::BuildPages(QTabWidget* tabs, const std::string& sessionId) {
    // The connection page comes first, so that an override of MakeSourceBrowser can already reach
    // it through ConnectionPage().
    m_connection = MakeConnectionPage();
    std::shared_ptr<RepositoryBrowser> source;
    // Without the dependencies source stays null, so the mappings page gets no source browser,
    // AttachBranchPage is not called, and no run page is made.
    if (DependenciesAvailable) {
        source = MakeSourceBrowser();
        m_run = new MigrationRunPage;
    }
    const auto list = ServerList();
    m_server = list ? new TfsServerPage(list) : new TfsServerPage;
    m_database = new DatabasePage;
    m_settings = new SessionSettingsPage(MakeSettings());
    auto destination = std::make_shared<TfsRepositoryBrowser>(
        m_server->ServerList(), std::make_shared<TfsPageServerNameSource>(m_server));
    m_mappings = new FolderMappingsPage(source, destination, ShowBranchColumn(), BranchColumnTitle(),
                                        ShowLineEndings());
    m_mappings->SetSettings(m_settings->Settings());
    if (source && destination) {
        AttachBranchPage(source, destination, m_mappings, m_settings->Settings());
    }
    // This order is the order in which the pages are hosted as tabs; the run page, when there is
    // one, follows as the last.
    for (ConfigurationPage* page : std::initializer_list<ConfigurationPage*>{
             m_connection, m_server, m_database, m_settings, m_mappings}) {
        TabPages.push_back(FormTabHost::HostForm(tabs, page));
    }
    if (m_run) {
        m_run->SetSettings(m_settings->Settings());
        m_run->SetSessionId(sessionId);
        TabPages.push_back(FormTabHost::HostForm(tabs, m_run));
    }
}

void PatternConverterConfiguration::CreateSession(pugi::xml_document& document, const std::string& sessionId,
                                                  QTabWidget* tabs) {
    BuildPages(tabs, sessionId);
    // A new session has nothing to load: the pages keep their initial values, and just the
    // provider nodes are written to the document here.
    WriteProviderNodes(document, sessionId, m_texts.ProviderClassName, m_texts.ProviderModuleName,
                       m_texts.ProviderId);
}

void PatternConverterConfiguration::LoadSession(pugi::xml_document& document, const std::string& sessionId,
                                                QTabWidget* tabs) {
    // The shared server list is filled before BuildPages, because the server page is constructed
    // on that list.
    if (const auto list = ServerList()) {
        list->Load(document, sessionId);
    }
    BuildPages(tabs, sessionId);
    m_server->LoadPage(document, sessionId);
    m_connection->LoadPage(document, sessionId);
    m_database->LoadPage(document, sessionId);
    m_settings->LoadPage(document, sessionId);
    m_mappings->LoadPage(document, sessionId);
}

void PatternConverterConfiguration::SaveSession(pugi::xml_document& document, const std::string& sessionId) {
    if (const auto list = ServerList()) {
        list->Save(document, sessionId);
    }
    // The page pointers are QPointers, which become null when their pages are destroyed, so the
    // tabs must still exist when a session is saved.
    m_server->SavePage(document, sessionId);
    m_connection->SavePage(document, sessionId);
    m_database->SavePage(document, sessionId);
    m_settings->SavePage(document, sessionId);
    m_mappings->SavePage(document, sessionId);
}

void PatternConverterConfiguration::HostBranchDialog(QDialog* dialog, FolderMappingsPage* mappings,
                                                     const char* buttonText) {
    // setParent without flags would reset the window flags and turn the dialog into a child widget
    // drawn inside the mappings page; passing them with Qt::Dialog keeps it a window.
    dialog->setParent(mappings, dialog->windowFlags() | Qt::Dialog);
    mappings->SetExtraForm(dialog);
    if (buttonText) {
        mappings->ExtraButton()->setText(QObject::tr(buttonText));
    }
    if (SessionSettingsPage* settingsPage = SettingsPage()) {
        // The settings page is the connection's context, so the connection ends with that page and
        // the captured grid pointer is not used afterwards.
        QObject::connect(dialog, &QDialog::accepted, settingsPage,
                         [grid = settingsPage->Grid()] { grid->RefreshValues(); });
    }
}

} // namespace vantrel::setwright
