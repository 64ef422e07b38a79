#include "configuration/program/starbase/StarBaseConverterConfiguration.h"

#include "configuration/program/starbase/StarBaseConnectionPage.h"
#include "configuration/program/starbase/StarBaseRepositoryBrowser.h"
#include "configuration/program/starbase/StarBaseSessionSettings.h"
#include "configuration/program/starbase/StarBaseViewMappingPage.h"

namespace vantrel::setwright {

using namespace configuration;

StarBaseConverterConfiguration::StarBaseConverterConfiguration(
    std::shared_ptr<starbase::StServerFactory> factory, std::vector<std::string> converterFolders)
    : ProjectViewConverterConfiguration({"libvantrel_converter_starbase.so", "StarBase",
                                         "StarBaseProviderFactory", "vantrel_converter_starbase",
                                         "StarBaseProvider"},
                                        std::move(converterFolders)),
      m_factory(std::move(factory)) {}

std::unique_ptr<ConverterConfiguration> StarBaseConverterConfiguration::CreateFreshCopy() const {
    auto copy = std::make_unique<StarBaseConverterConfiguration>(m_factory, ConverterFolders());
    CopyStateTo(*copy);
    return copy;
}

StarBaseConnectionPage* StarBaseConverterConfiguration::SourcePage() const {
    return qobject_cast<StarBaseConnectionPage*>(ConnectionPage());
}

ConfigurationPage* StarBaseConverterConfiguration::MakeConnectionPage() {
    m_source = new StarBaseConnectionPage;
    return m_source;
}

std::shared_ptr<SessionSettings> StarBaseConverterConfiguration::MakeSettings() {
    return std::make_shared<StarBaseSessionSettings>();
}

std::shared_ptr<RepositoryBrowser> StarBaseConverterConfiguration::MakeSourceBrowser() {
    if (!m_source || !m_factory) {
        return nullptr;
    }
    m_browser = std::make_shared<StarBaseRepositoryBrowser>(m_source, m_factory);
    m_source->SetBrowser(m_browser);
    return m_browser;
}

void StarBaseConverterConfiguration::AttachBranchPage(std::shared_ptr<RepositoryBrowser>,
                                                      std::shared_ptr<RepositoryBrowser> destination,
                                                      FolderMappingsPage* mappings,
                                                      std::shared_ptr<SessionSettings> settings) {
    if (!m_browser || !mappings) {
        return;
    }
    HostViewsDialog(
        new StarBaseViewMappingPage(m_browser, std::move(destination), mappings, std::move(settings)),
        mappings);
}

} // namespace vantrel::setwright
