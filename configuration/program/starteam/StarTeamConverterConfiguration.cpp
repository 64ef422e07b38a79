#include "configuration/program/starteam/StarTeamConverterConfiguration.h"

#include "configuration/program/starteam/StarTeamConnectionPage.h"
#include "configuration/program/starteam/StarTeamRepositoryBrowser.h"
#include "configuration/program/starteam/StarTeamSessionSettings.h"
#include "configuration/program/starteam/StarTeamViewMappingPage.h"

namespace vantrel::setwright {

using namespace configuration;

StarTeamConverterConfiguration::StarTeamConverterConfiguration(std::vector<std::string> converterFolders)
    : ProjectViewConverterConfiguration({"libvantrel_converter_starteam.so", "StarTeam",
                                         "StarTeamProviderFactory", "vantrel_converter_starteam",
                                         "StarTeamProvider"},
                                        std::move(converterFolders)) {}

std::unique_ptr<ConverterConfiguration> StarTeamConverterConfiguration::CreateFreshCopy() const {
    auto copy = std::make_unique<StarTeamConverterConfiguration>(ConverterFolders());
    CopyStateTo(*copy);
    return copy;
}

StarTeamConnectionPage* StarTeamConverterConfiguration::SourcePage() const {
    return qobject_cast<StarTeamConnectionPage*>(ConnectionPage());
}

ConfigurationPage* StarTeamConverterConfiguration::MakeConnectionPage() {
    m_source = new StarTeamConnectionPage;
    return m_source;
}

std::shared_ptr<SessionSettings> StarTeamConverterConfiguration::MakeSettings() {
    return std::make_shared<StarTeamSessionSettings>();
}

std::shared_ptr<RepositoryBrowser> StarTeamConverterConfiguration::MakeSourceBrowser() {
    if (!m_source) {
        return nullptr;
    }
    auto browser = std::make_shared<StarTeamRepositoryBrowser>(m_source);
    m_source->SetBrowser(browser);
    return browser;
}

void StarTeamConverterConfiguration::AttachBranchPage(std::shared_ptr<RepositoryBrowser> source,
                                                      std::shared_ptr<RepositoryBrowser> destination,
                                                      FolderMappingsPage* mappings,
                                                      std::shared_ptr<SessionSettings> settings) {
    auto browser = std::dynamic_pointer_cast<StarTeamRepositoryBrowser>(source);
    if (!browser || !mappings) {
        return;
    }
    auto* page = new StarTeamViewMappingPage(std::move(browser), std::move(destination), mappings,
                                             std::dynamic_pointer_cast<StarTeamSessionSettings>(settings));
    HostViewsDialog(page, mappings);
}

} // namespace vantrel::setwright
