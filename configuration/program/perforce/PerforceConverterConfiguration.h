#pragma once

#include "configuration/program/shared/PatternConverterConfiguration.h"

namespace vantrel::setwright {

class PerforceConnectionFactory;
class PerforceConnectionPage;

// The plug-in for sessions of the Perforce converter (not part of this system): server, port,
// depot (chosen from the server's list), credentials, client and the two folders, the Perforce
// settings, and folder mappings without branch or line endings, browsed through the connections
// of the factory it is given (the program's has no client: browsing says "not installed").
class PerforceConverterConfiguration : public PatternConverterConfiguration {
public:
    PerforceConverterConfiguration(std::vector<std::string> converterFolders,
                                   std::shared_ptr<const PerforceConnectionFactory> factory);

    std::unique_ptr<configuration::ConverterConfiguration> CreateFreshCopy() const override;
    PerforceConnectionPage* SourcePage() const;

    static constexpr const char* BranchColumnText = "Branch";

protected:
    configuration::ConfigurationPage* MakeConnectionPage() override;
    std::shared_ptr<configuration::SessionSettings> MakeSettings() override;
    std::shared_ptr<configuration::RepositoryBrowser> MakeSourceBrowser() override;
    bool ShowBranchColumn() const override { return false; }
    std::string BranchColumnTitle() const override { return BranchColumnText; }
    bool ShowLineEndings() const override { return false; }

private:
    std::shared_ptr<const PerforceConnectionFactory> m_factory;
    PerforceConnectionPage* m_source = nullptr;
};

} // namespace vantrel::setwright
