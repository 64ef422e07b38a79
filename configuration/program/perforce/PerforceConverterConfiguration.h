#pragma once

#include "configuration/program/shared/FolderOnlyConverterConfiguration.h"

namespace vantrel::setwright {

// The plug-in for sessions of the Perforce converter.
class PerforceConverterConfiguration : public FolderOnlyConverterConfiguration {
public:
    explicit PerforceConverterConfiguration(std::vector<std::string> converterFolders = {})
        : FolderOnlyConverterConfiguration({"libvantrel_converter_perforce.so", "Perforce",
                                            "PerforceProviderFactory", "vantrel_converter_perforce",
                                            "PerforceProvider"},
                                           {false, "Branch", false}, std::move(converterFolders)) {}

    std::unique_ptr<configuration::ConverterConfiguration> CreateFreshCopy() const override {
        auto copy = std::make_unique<PerforceConverterConfiguration>(ConverterFolders());
        CopyStateTo(*copy);
        return copy;
    }
};

} // namespace vantrel::setwright
