#pragma once

#include "configuration/program/shared/FolderOnlyConverterConfiguration.h"

namespace vantrel::setwright {

// The plug-in for sessions of the StarTeam converter.
class StarTeamConverterConfiguration : public FolderOnlyConverterConfiguration {
public:
    explicit StarTeamConverterConfiguration(std::vector<std::string> converterFolders = {})
        : FolderOnlyConverterConfiguration({"libvantrel_converter_starteam.so", "StarTeam",
                                            "StarTeamProviderFactory", "vantrel_converter_starteam",
                                            "StarTeamProvider"},
                                           {true, "View", false}, std::move(converterFolders)) {}

    std::unique_ptr<configuration::ConverterConfiguration> CreateFreshCopy() const override {
        auto copy = std::make_unique<StarTeamConverterConfiguration>(ConverterFolders());
        CopyStateTo(*copy);
        return copy;
    }
};

} // namespace vantrel::setwright
