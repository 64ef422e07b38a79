#pragma once

#include "configuration/program/shared/PatternConverterConfiguration.h"

namespace vantrel::setwright {

class SVNConnectionPage;

// The plug-in for sessions of the Subversion converter: the repository URL, user and protected
// password, the Subversion settings, and the folder mappings without branch or line-endings column.
class SVNConverterConfiguration : public PatternConverterConfiguration {
public:
    explicit SVNConverterConfiguration(std::vector<std::string> converterFolders = {});

    std::unique_ptr<configuration::ConverterConfiguration> CreateFreshCopy() const override;
    SVNConnectionPage* SourcePage() const;

protected:
    configuration::ConfigurationPage* MakeConnectionPage() override;
    std::shared_ptr<configuration::SessionSettings> MakeSettings() override;
    std::shared_ptr<configuration::RepositoryBrowser> MakeSourceBrowser() override;
    void AttachBranchPage(std::shared_ptr<configuration::RepositoryBrowser> source,
                          std::shared_ptr<configuration::RepositoryBrowser> destination,
                          configuration::FolderMappingsPage* mappings,
                          std::shared_ptr<configuration::SessionSettings> settings) override;

private:
    SVNConnectionPage* m_source = nullptr;
};

} // namespace vantrel::setwright
