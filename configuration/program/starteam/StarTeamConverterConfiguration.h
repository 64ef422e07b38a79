#pragma once

#include "configuration/program/shared/PatternConverterConfiguration.h"

namespace vantrel::setwright {

class StarTeamConnectionPage;

// The plug-in for sessions of the StarTeam converter: server, port, project (chosen from the
// server's list), credentials and the two folders, the StarTeam settings, and the folder
// mappings with the view as their branch, browsed through the StarTeam client and generated
// for every view by the view mapping dialog.
class StarTeamConverterConfiguration : public PatternConverterConfiguration {
public:
    explicit StarTeamConverterConfiguration(std::vector<std::string> converterFolders = {});

    std::unique_ptr<configuration::ConverterConfiguration> CreateFreshCopy() const override;
    StarTeamConnectionPage* SourcePage() const;

    static constexpr const char* BranchColumnText = "View";
    static constexpr const char* ViewsButtonText = "Views...";

protected:
    configuration::ConfigurationPage* MakeConnectionPage() override;
    std::shared_ptr<configuration::SessionSettings> MakeSettings() override;
    std::shared_ptr<configuration::RepositoryBrowser> MakeSourceBrowser() override;
    bool ShowBranchColumn() const override { return true; }
    std::string BranchColumnTitle() const override { return BranchColumnText; }
    bool ShowLineEndings() const override { return false; }
    void AttachBranchPage(std::shared_ptr<configuration::RepositoryBrowser> source,
                          std::shared_ptr<configuration::RepositoryBrowser> destination,
                          configuration::FolderMappingsPage* mappings,
                          std::shared_ptr<configuration::SessionSettings> settings) override;

private:
    StarTeamConnectionPage* m_source = nullptr;
};

} // namespace vantrel::setwright
