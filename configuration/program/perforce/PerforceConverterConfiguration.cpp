/*
 * Supplies the Perforce parts of the shared converter configuration: the page, the settings and
 * the browser. The page has to be made before the browser, because the browser reads the page's
 * fields and the page in turn is given the browser.
 */
#include "configuration/program/perforce/PerforceConverterConfiguration.h"

#include "configuration/program/perforce/PerforceConnectionPage.h"
#include "configuration/program/perforce/PerforceRepositoryBrowser.h"
#include "configuration/program/perforce/PerforceSessionSettings.h"

namespace vantrel::setwright {

using namespace configuration;

PerforceConverterConfiguration::PerforceConverterConfiguration(
    std::vector<std::string> converterFolders, std::shared_ptr<const PerforceConnectionFactory> factory)
    : PatternConverterConfiguration({"libvantrel_converter_perforce.so", "Perforce",
                                     "PerforceProviderFactory", "vantrel_converter_perforce",
                                     "PerforceProvider"},
                                    std::move(converterFolders)),
      m_factory(std::move(factory)) {}

std::unique_ptr<ConverterConfiguration> PerforceConverterConfiguration::CreateFreshCopy() const {
    auto copy = std::make_unique<PerforceConverterConfiguration>(ConverterFolders(), m_factory);
    // The factory is shared with the copy, while the page pointer is not passed on by the
    // constructor: the copy's m_source starts as null.
    CopyStateTo(*copy);
    return copy;
}

PerforceConnectionPage* PerforceConverterConfiguration::SourcePage() const {
    return qobject_cast<PerforceConnectionPage*>(ConnectionPage());
}

ConfigurationPage* PerforceConverterConfiguration::MakeConnectionPage() {
    m_source = new PerforceConnectionPage;
    return m_source;
}

std::shared_ptr<SessionSettings> PerforceConverterConfiguration::MakeSettings() {
    return std::make_shared<PerforceSessionSettings>();
}

std::shared_ptr<RepositoryBrowser> PerforceConverterConfiguration::MakeSourceBrowser() {
    // Null until MakeConnectionPage has run: without a page there is nothing to read the server or
    // user from.
    if (!m_source) {
        return nullptr;
    }
    auto browser = std::make_shared<PerforceRepositoryBrowser>(m_source, m_factory);
    m_source->SetBrowser(browser);
    return browser;
}

} // namespace vantrel::setwright
