/*
 * Supplies the CVS parts that the shared plug-in base asks for: the connection page, the settings
 * and the repository browser. The page has to be made before the browser, because the browser is
 * built over it and is then handed back to it for the module chooser.
 */
#include "configuration/program/cvs/CVSConverterConfiguration.h"

#include "configuration/program/cvs/CVSConnectionPage.h"
#include "configuration/program/cvs/CVSRepositoryBrowser.h"
#include "configuration/program/cvs/CVSSessionSettings.h"

namespace vantrel::setwright {

using namespace configuration;

CVSConverterConfiguration::CVSConverterConfiguration(std::vector<std::string> converterFolders)
    : PatternConverterConfiguration({"libvantrel_converter_cvs.so", "CVS", "CVSProviderFactory",
                                     "vantrel_converter_cvs", "CvsProvider"},
                                    std::move(converterFolders)) {}

std::unique_ptr<ConverterConfiguration> CVSConverterConfiguration::CreateFreshCopy() const {
    auto copy = std::make_unique<CVSConverterConfiguration>(ConverterFolders());
    // The copy starts with no source page of its own, as m_source is not carried over.
    CopyStateTo(*copy);
    return copy;
}

bool CVSConverterConfiguration::IsSessionOfThisType(const pugi::xml_document& document,
                                                    const std::string& sessionId) const {
    // The older module name is tried first; otherwise the base class decides by the current
    // provider.
    return SessionUsesProvider(document, sessionId, OlderProviderName) ||
           PatternConverterConfiguration::IsSessionOfThisType(document, sessionId);
}

CVSConnectionPage* CVSConverterConfiguration::SourcePage() const {
    // Gives null when there is no connection page or it is of another type.
    return qobject_cast<CVSConnectionPage*>(ConnectionPage());
}

ConfigurationPage* CVSConverterConfiguration::MakeConnectionPage() {
    m_source = new CVSConnectionPage;
    return m_source;
}

std::shared_ptr<SessionSettings> CVSConverterConfiguration::MakeSettings() {
    return std::make_shared<CVSSessionSettings>();
}

std::shared_ptr<RepositoryBrowser> CVSConverterConfiguration::MakeSourceBrowser() {
    // Without a page there is nothing to read the root and module from, so there is no browser
    // either.
    if (!m_source) {
        return nullptr;
    }
    auto browser = std::make_shared<CVSRepositoryBrowser>(m_source);
    // The page shares ownership of the browser, while the browser is given only a plain pointer to
    // the page.
    m_source->SetBrowser(browser);
    return browser;
}

} // namespace vantrel::setwright
