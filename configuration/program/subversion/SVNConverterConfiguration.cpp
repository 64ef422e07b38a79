/*
 * Wires the Subversion parts into the shared converter configuration. The page built by
 * MakeConnectionPage is remembered in m_source, and the browser and settings made later are both
 * joined to it. The order therefore matters: page first, then browser, then settings, since each
 * step takes something from the one before.
 */
#include "configuration/program/subversion/SVNConverterConfiguration.h"

#include "configuration/program/subversion/SVNBranchMappingPage.h"
#include "configuration/program/subversion/SVNBrowserHistory.h"
#include "configuration/program/subversion/SVNConnectionPage.h"
#include "configuration/program/subversion/SVNRepositoryBrowser.h"
#include "configuration/program/subversion/SVNSessionSettings.h"

namespace vantrel::setwright {

using namespace configuration;

SVNConverterConfiguration::SVNConverterConfiguration(std::vector<std::string> converterFolders)
    : PatternConverterConfiguration({"libvantrel_converter_subversion.so", "Subversion", "SVNProviderFactory",
                                     "vantrel_converter_subversion", "SubversionProvider"},
                                    std::move(converterFolders)) {}

std::unique_ptr<ConverterConfiguration> SVNConverterConfiguration::CreateFreshCopy() const {
    auto copy = std::make_unique<SVNConverterConfiguration>(ConverterFolders());
    CopyStateTo(*copy);
    return copy;
}

SVNConnectionPage* SVNConverterConfiguration::SourcePage() const {
    // Null when there is no connection page or it is of another type.
    return qobject_cast<SVNConnectionPage*>(ConnectionPage());
}

ConfigurationPage* SVNConverterConfiguration::MakeConnectionPage() {
    m_source = new SVNConnectionPage;
    return m_source;
}

std::shared_ptr<RepositoryBrowser> SVNConverterConfiguration::MakeSourceBrowser() {
    // Dereferences m_source unchecked, so MakeConnectionPage must have run. Browser and page share
    // one Fields object, through which edits in the boxes reach the browser.
    auto browser = std::make_shared<SVNRepositoryBrowser>(m_source->Fields());
    m_source->SetBrowser(browser);
    return browser;
}

std::shared_ptr<SessionSettings> SVNConverterConfiguration::MakeSettings() {
    // Works without a page too; the settings then get a null browser. They also get null if
    // MakeSourceBrowser has not run yet.
    auto settings = std::make_shared<SVNSessionSettings>(m_source ? m_source->Browser() : nullptr);
    if (m_source) {
        m_source->SetSettings(settings);
    }
    return settings;
}

void SVNConverterConfiguration::AttachBranchPage(std::shared_ptr<RepositoryBrowser> source,
                                                 std::shared_ptr<RepositoryBrowser> destination,
                                                 FolderMappingsPage* mappings,
                                                 std::shared_ptr<SessionSettings> settings) {
    // The page scans with the source browser's history walk.
    std::shared_ptr<SVNHistoricalFolderSource> history;
    if (auto browser = std::dynamic_pointer_cast<SVNRepositoryBrowser>(source)) {
        // The history keeps its own shared pointer to the browser, so source itself stays usable
        // for the page below.
        history = std::make_shared<SVNBrowserHistory>(std::move(browser));
    } else {
        history = std::dynamic_pointer_cast<SVNHistoricalFolderSource>(source);
    }
    // A source that offers no history walk, or a missing mappings page, simply leaves the dialog
    // without a branch page.
    if (!history || !mappings) {
        return;
    }
    auto* page = new SVNBranchMappingPage(std::move(source), std::move(history), std::move(destination),
                                          mappings, std::dynamic_pointer_cast<SVNSessionSettings>(settings));
    HostBranchDialog(page, mappings);
}

} // namespace vantrel::setwright
