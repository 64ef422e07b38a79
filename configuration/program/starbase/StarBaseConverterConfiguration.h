#pragma once

#include "configuration/program/shared/FolderOnlyConverterConfiguration.h"

namespace vantrel::setwright {

// The plug-in for sessions of the StarBase converter.
class StarBaseConverterConfiguration : public FolderOnlyConverterConfiguration {
public:
    explicit StarBaseConverterConfiguration(std::vector<std::string> converterFolders = {})
        : FolderOnlyConverterConfiguration({"libvantrel_converter_starbase.so", "StarBase",
                                            "StarBaseProviderFactory", "vantrel_converter_starbase",
                                            "StarBaseProvider"},
                                           {true, "View", false}, std::move(converterFolders)) {}

    std::unique_ptr<configuration::ConverterConfiguration> CreateFreshCopy() const override {
        auto copy = std::make_unique<StarBaseConverterConfiguration>(ConverterFolders());
        CopyStateTo(*copy);
        return copy;
    }
};

} // namespace vantrel::setwright
