#pragma once

#include "configuration/program/shared/ProjectViewConverterConfiguration.h"

namespace vantrel::setwright {

class StarTeamConnectionPage;

// The plug-in for sessions of the StarTeam converter: server, port, project (chosen from the
// server's list), credentials and the two folders, the StarTeam settings, and the folder
// mappings with the view as their branch, browsed through the StarTeam client and generated
// for every view by the view mapping dialog.
class StarTeamConverterConfiguration : public ProjectViewConverterConfiguration {
public:
    explicit StarTeamConverterConfiguration(std::vector<std::string> converterFolders = {});

    std::unique_ptr<configuration::ConverterConfiguration> CreateFreshCopy() const override;
    StarTeamConnectionPage* SourcePage() const;

protected:
    configuration::ConfigurationPage* MakeConnectionPage() override;
    std::shared_ptr<configuration::SessionSettings> MakeSettings() override;
    std::shared_ptr<configuration::RepositoryBrowser> MakeSourceBrowser() override;
    void AttachBranchPage(std::shared_ptr<configuration::RepositoryBrowser> source,
                          std::shared_ptr<configuration::RepositoryBrowser> destination,
                          configuration::FolderMappingsPage* mappings,
                          std::shared_ptr<configuration::SessionSettings> settings) override;

private:
    StarTeamConnectionPage* m_source = nullptr;
};

} // namespace vantrel::setwright
