#pragma once

#include "configuration/common/TfsServerList.h"
#include "configuration/program/shared/PatternConverterConfiguration.h"
#include "configuration/program/tfs/TFSSourceConnectionPage.h"

#include <memory>
#include <string>
#include <vector>

namespace vantrel::setwright {

// The plug-in for sessions of the TFS-to-TFS converter. All its sessions share one server list
// object, which the plug-in (not the destination page) loads and saves, before the pages; the
// source page chooses from the same list. Saving ends with a check of the mappings' sources.
class TFSConverterConfiguration : public PatternConverterConfiguration {
public:
    explicit TFSConverterConfiguration(std::vector<std::string> converterFolders = {});

    void SaveSession(pugi::xml_document& document, const std::string& sessionId) override;
    std::unique_ptr<configuration::ConverterConfiguration> CreateFreshCopy() const override;

    TFSSourceConnectionPage* SourcePage() const;

    // The warnings the mapping check shows for these (source, destination) pairs, in order.
    static std::vector<std::string>
    CheckMappingSources(const std::vector<std::pair<std::string, std::string>>& mappings);

    static constexpr const char* ServerRoot = "$/";
    static constexpr const char* RootElement = "$";

protected:
    configuration::ConfigurationPage* MakeConnectionPage() override;
    std::shared_ptr<configuration::SessionSettings> MakeSettings() override;
    std::shared_ptr<configuration::RepositoryBrowser> MakeSourceBrowser() override;
    std::shared_ptr<configuration::TfsServerList> ServerList() const override { return m_list; }

private:
    TFSConverterConfiguration(std::vector<std::string> converterFolders,
                              std::shared_ptr<configuration::TfsServerList> list);

    std::shared_ptr<configuration::TfsServerList> m_list;
    TFSSourceConnectionPage* m_source = nullptr;
};

} // namespace vantrel::setwright
