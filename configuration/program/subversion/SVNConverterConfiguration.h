#pragma once

#include "configuration/program/shared/FolderOnlyConverterConfiguration.h"

namespace vantrel::setwright {

// The plug-in for sessions of the Subversion converter.
class SVNConverterConfiguration : public FolderOnlyConverterConfiguration {
public:
    explicit SVNConverterConfiguration(std::vector<std::string> converterFolders = {})
        : FolderOnlyConverterConfiguration({"libvantrel_converter_subversion.so", "Subversion",
                                            "SVNProviderFactory", "vantrel_converter_subversion",
                                            "SubversionProvider"},
                                           {false, "", false}, std::move(converterFolders)) {}

    std::unique_ptr<configuration::ConverterConfiguration> CreateFreshCopy() const override {
        auto copy = std::make_unique<SVNConverterConfiguration>(ConverterFolders());
        CopyStateTo(*copy);
        return copy;
    }
};

} // namespace vantrel::setwright
