#pragma once

#include "configuration/program/shared/ProjectViewConverterConfiguration.h"

namespace vantrel::setwright {

namespace starbase {
class StServerFactory;
}

class StarBaseConnectionPage;
class StarBaseRepositoryBrowser;

// The plug-in for sessions of the StarBase converter: server, port, project (chosen from the
// server's list), credentials and the two folders, the StarBase settings, and the folder
// mappings with the view as their branch, browsed through the StarBase client the factory makes,
// with the view mapping dialog. The converter is not part of this system; the program gives the
// factory that reports the client as not installed.
class StarBaseConverterConfiguration : public ProjectViewConverterConfiguration {
public:
    explicit StarBaseConverterConfiguration(std::shared_ptr<starbase::StServerFactory> factory,
                                            std::vector<std::string> converterFolders = {});

    std::unique_ptr<configuration::ConverterConfiguration> CreateFreshCopy() const override;
    StarBaseConnectionPage* SourcePage() const;

protected:
    configuration::ConfigurationPage* MakeConnectionPage() override;
    std::shared_ptr<configuration::SessionSettings> MakeSettings() override;
    std::shared_ptr<configuration::RepositoryBrowser> MakeSourceBrowser() override;
    void AttachBranchPage(std::shared_ptr<configuration::RepositoryBrowser> source,
                          std::shared_ptr<configuration::RepositoryBrowser> destination,
                          configuration::FolderMappingsPage* mappings,
                          std::shared_ptr<configuration::SessionSettings> settings) override;

private:
    std::shared_ptr<starbase::StServerFactory> m_factory;
    StarBaseConnectionPage* m_source = nullptr;
    std::shared_ptr<StarBaseRepositoryBrowser> m_browser;
};

} // namespace vantrel::setwright
