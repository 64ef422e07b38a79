#pragma once

#include "configuration/program/shared/PatternConverterConfiguration.h"

namespace vantrel::setwright {

class CVSConnectionPage;

// The plug-in for sessions of the CVS converter: the CVS root, the module (chosen from the
// repository's listing) and the two folders, the CVS settings, and the folder mappings with the
// branch and line-endings columns, browsed through the real cvs program.
class CVSConverterConfiguration : public PatternConverterConfiguration {
public:
    explicit CVSConverterConfiguration(std::vector<std::string> converterFolders = {});

    std::unique_ptr<configuration::ConverterConfiguration> CreateFreshCopy() const override;
    // Sessions written under the converter's older module name are CVS sessions too.
    bool IsSessionOfThisType(const pugi::xml_document& document, const std::string& sessionId) const override;
    CVSConnectionPage* SourcePage() const;

    static constexpr const char* OlderProviderName = "vantrel_cvs_converter";
    static constexpr const char* BranchColumnText = "Branch";

protected:
    configuration::ConfigurationPage* MakeConnectionPage() override;
    std::shared_ptr<configuration::SessionSettings> MakeSettings() override;
    std::shared_ptr<configuration::RepositoryBrowser> MakeSourceBrowser() override;
    bool ShowBranchColumn() const override { return true; }
    std::string BranchColumnTitle() const override { return BranchColumnText; }
    bool ShowLineEndings() const override { return true; }

private:
    CVSConnectionPage* m_source = nullptr;
};

} // namespace vantrel::setwright
