#pragma once

#include "configuration/program/shared/FolderOnlyConverterConfiguration.h"

namespace vantrel::setwright {

// The plug-in for sessions of the CVS converter.
class CVSConverterConfiguration : public FolderOnlyConverterConfiguration {
public:
    explicit CVSConverterConfiguration(std::vector<std::string> converterFolders = {})
        : FolderOnlyConverterConfiguration({"libvantrel_converter_cvs.so", "CVS", "CVSProviderFactory",
                                            "vantrel_converter_cvs", "CvsProvider"},
                                           {true, "Branch", true}, std::move(converterFolders)) {}

    std::unique_ptr<configuration::ConverterConfiguration> CreateFreshCopy() const override {
        auto copy = std::make_unique<CVSConverterConfiguration>(ConverterFolders());
        CopyStateTo(*copy);
        return copy;
    }

    // Sessions written under the converter's older module name are CVS sessions too.
    bool IsSessionOfThisType(const pugi::xml_document& document,
                             const std::string& sessionId) const override {
        return SessionUsesProvider(document, sessionId, OlderProviderName) ||
               FolderOnlyConverterConfiguration::IsSessionOfThisType(document, sessionId);
    }

    static constexpr const char* OlderProviderName = "vantrel_cvs_converter";
};

} // namespace vantrel::setwright
